/*
 * Builds the two fixed reader policies, streaming and mixed, each once on first request, and hands
 * out references to them. Any Trail line a builder leaves unset keeps a null text, so nothing is
 * logged at that step.
 */
#include "engine/MessageReadPolicy.h"

namespace {

using Line = MessageReadPolicy::Line;

// The text pointer is stored as given, so it must outlive the policy; the string literals passed
// here do.
constexpr Line dev(const char* text) {
    return Line{text, Severity::Dev};
}

constexpr Line info(const char* text) {
    return Line{text, Severity::Info};
}

// Only this policy logs the MMS part, SMS statement and result-code steps.
MessageReadPolicy makeStreaming() {
    MessageReadPolicy p;
    p.smsAddressStatement = "SELECT id from handle WHERE ROWID=?";
    p.addressBeforeStatement = false;
    p.smsPicturesNeedSubject = false;
    p.smsAttachmentsById = false;
    MessageReadPolicy::Trail& t = p.trail;
    t.mmsPartFound = dev("Found MMS");
    t.mmsPictureLookup = dev("IT's MMS!");
    t.smsStatement = dev("%1");
    t.smsIdentifierBound = dev("Binding GID %1");
    t.smsStatus = dev("SQL STATUS AFTER SMS %1");
    t.oldSchemaIMessagesBegin = dev("IOS 5 IMESSAG");
    t.handleSchemaIMessagesBegin = dev("IMESSAGE STEP 1");
    t.handleSchemaIMessagesFound = dev("IMESSAGE STEP 2");
    t.handleSchemaIMessagesEnd = info("iMessage export end");
    t.iMessageStep = dev("IMESSAGE STEP 3");
    t.iMessageLoading = dev("Loading messages for GUID:%1");
    t.iMessageStatus = dev("Imessage SQL STATUS %1");
    t.iMessageAttachmentListed = dev("%1");
    t.iMessageImageFound = dev("Found image %1");
    t.attachmentListDecoded = dev("GOT k");
    t.attachmentImagesEnabled = dev("Export images enabled");
    return p;
}

// It reads the address before building the statement and lists SMS attachments one id at a time.
MessageReadPolicy makeMixed() {
    MessageReadPolicy p;
    p.smsAddressStatement = "SELECT id from handle WHERE rowid = ?";
    p.addressBeforeStatement = true;
    p.smsPicturesNeedSubject = true;
    p.smsAttachmentsById = true;
    MessageReadPolicy::Trail& t = p.trail;
    t.oldSchemaIMessagesEnd = info("iMessage export end");
    t.handleSchemaIMessagesEnd = info("iMessage export end");
    t.iMessageLoading = info("OS 6 loading messages for GUID:%1");
    t.iMessageAddress = dev("OLD EXTRACTOR ADDRESS %1");
    t.attachmentListDecoding = dev("f_data not nil");
    return p;
}

} // namespace

// The function-local static is built once, even when threads race, and lives until exit, so the
// returned reference stays valid.
const MessageReadPolicy& MessageReadPolicy::streaming() {
    static const MessageReadPolicy policy = makeStreaming();
    return policy;
}

const MessageReadPolicy& MessageReadPolicy::mixed() {
    static const MessageReadPolicy policy = makeMixed();
    return policy;
}
