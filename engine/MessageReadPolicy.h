#pragma once

#include "support/VelmoraLogger.h"

// What a run asks of the message reader beyond the export options: which statements it runs, in
// what order, and the trail it leaves in the log. The streaming run and the mixed-mode collection
// read the same rows and differ only in what is here.
struct MessageReadPolicy {
    // A log line written at one step of reading, "%1" filled where the step has a value; without
    // a text nothing is written there.
    struct Line {
        const char* text = nullptr;
        LogSeverity severity = Severity::Dev;
    };

    // The log lines, by the step that writes them.
    struct Trail {
        Line mmsPartFound;     // each MMS part row of an old-schema SMS
        Line mmsPictureLookup; // before an MMS parts folder is listed
        // Handle-schema SMS: the conversation's statement ("%1"), each identifier as it is bound,
        // and the connection's last result code once the conversation is read.
        Line smsStatement;
        Line smsIdentifierBound;
        Line smsStatus;
        // iMessage conversations, before and after all of them, by layout; "found" only when
        // there is at least one.
        Line oldSchemaIMessagesBegin;
        Line oldSchemaIMessagesEnd;
        Line handleSchemaIMessagesBegin;
        Line handleSchemaIMessagesFound;
        Line handleSchemaIMessagesEnd;
        // Handle-schema iMessage conversations: opening one (the step, then the identifier), the
        // address read before its statement, and the last result code once it is read.
        Line iMessageStep;
        Line iMessageLoading;
        Line iMessageAddress;
        Line iMessageStatus;
        // Handle-schema iMessage pictures: each listed attachment's MIME type, each picture.
        Line iMessageAttachmentListed;
        Line iMessageImageFound;
        // Generation-5 attachment lists: before decoding, once decoded, once images are on.
        Line attachmentListDecoding;
        Line attachmentListDecoded;
        Line attachmentImagesEnabled;
    };

    // Handle schema: the statement that reads an SMS conversation's address, and whether a
    // conversation's address is read before its statement is built rather than once its
    // identifiers are bound.
    const char* smsAddressStatement = nullptr;
    bool addressBeforeStatement = false;
    // Handle-schema SMS pictures: looked for only on rows with a subject; listed attachment id by
    // attachment id rather than with one joined statement.
    bool smsPicturesNeedSubject = false;
    bool smsAttachmentsById = false;
    Trail trail;

    // The streaming run's: rows drawn as they are read.
    static const MessageReadPolicy& streaming();
    // The mixed-mode collection's: rows turned into message records.
    static const MessageReadPolicy& mixed();
};
