/*
 * Holds the SMS and iMessage sections' keys, names and selections in PagedSelectionModel, with the
 * GIDs and account_ids lists kept beside them. setLists fills both sections from one load,
 * splitting the combined names by the SMS count. The counter methods combine the page position
 * with each section's shown size. identifierLists turns the selections back into the identifier
 * entries the export needs.
 */
#include "conversations/ConversationListModel.h"

#include "support/VelmoraLogger.h"

void ConversationListModel::clearForLoad() {
    PagedSelectionModel::clearForLoad();
    GIDs_.clear();
    account_ids_.clear();
}

void ConversationListModel::setLists(const ConversationLoader::Lists& lists) {
    const qsizetype smsCount = lists.smsAddressList.size();
    // With 3 SMS addresses and 2 iMessage addresses, names.mid(0, 3) goes to SMS and names.mid(3)
    // to iMessage.
    setSection(SMSSection, lists.smsAddressList, lists.names.mid(0, smsCount));
    setSection(IMessageSection, lists.iMessageAddressList, lists.names.mid(smsCount));
    GIDs_ = lists.GIDs;
    account_ids_ = lists.account_ids;
}

int ConversationListModel::numberOfRowsInSection(int section) const {
    const std::int64_t iMessageCount = searchediMessageAddressList().size();
    switch (section) {
    case SMSSection:
        // The SMS section gains one extra row only when the shown iMessage count equals
        // baseIndex(); the iMessage section always adds one.
        return static_cast<int>(rowsOnPage(SMSSection) + (iMessageCount == baseIndex() ? 1 : 0));
    case IMessageSection:
        return static_cast<int>(rowsOnPage(IMessageSection) + 1);
    default:
        return 0;
    }
}

// Starts from baseIndex(), adds the whole count of each section whose shown list is shorter than
// that base, then adds both pages' rows. Base 90, SMS 40, iMessage 200, page rows 0 and 90 → 90 +
// 40 + 0 + 90 = 220.
std::int64_t ConversationListModel::shownThreads() const {
    const std::int64_t base = baseIndex();
    std::int64_t shown = base;
    for (const std::int64_t count : {std::int64_t(searchedSMSAddressList().size()),
                                     std::int64_t(searchediMessageAddressList().size())}) {
        if (count < base) {
            shown += count;
        }
    }
    return shown + rowsOnPage(SMSSection) + rowsOnPage(IMessageSection);
}

std::int64_t ConversationListModel::totalThreads() const {
    return smsAddressList().size() + iMessageAddressList().size();
}

QString ConversationListModel::indicatorText() const {
    return QStringLiteral("Threads %1 of %2").arg(shownThreads()).arg(totalThreads());
}

ConversationListModel::IdentifierLists ConversationListModel::identifierLists() const {
    const QString miss = QStringLiteral("DAMN SMS -1");
    const auto collect = [&](int section, const QList<QStringList>& entries,
                             QList<QStringList>& out) {
        for (const qsizetype index : selectedIndexes(section, miss)) {
            // An index at or past the end of the identifier list is logged with miss and
            // contributes no entry.
            if (index >= entries.size()) {
                VelmoraLogger::log(miss, Severity::Dev);
                continue;
            }
            out.append(entries.at(index));
        }
    };
    IdentifierLists lists;
    collect(SMSSection, GIDs_, lists.sms);
    collect(IMessageSection, account_ids_, lists.iMessage);
    return lists;
}
