#include "conversations/ConversationListModel.h"

#include "support/VelmoraLogger.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {
std::int64_t indexIn(const QStringList& list, const QString& address) {
    return list.indexOf(address);
}
} // namespace

void ConversationListModel::clearForLoad() {
    smsAddressList_.clear();
    iMessageAddressList_.clear();
    names_.clear();
    GIDs_.clear();
    account_ids_.clear();
    selectediMessage_.clear();
    selectedSMS_.clear();
}

void ConversationListModel::setLists(const ConversationLoader::Lists& lists) {
    smsAddressList_ = lists.smsAddressList;
    GIDs_ = lists.GIDs;
    iMessageAddressList_ = lists.iMessageAddressList;
    account_ids_ = lists.account_ids;
    names_ = lists.names;
    selectedSMS_.clear();
    selectediMessage_.clear();
    searchedSMSAddressList_ = smsAddressList_;
    searchediMessageAddressList_ = iMessageAddressList_;
    searchedNames_ = names_;
}

void ConversationListModel::search(const QString& text) {
    if (text.isEmpty()) {
        searchedSMSAddressList_ = smsAddressList_;
        searchediMessageAddressList_ = iMessageAddressList_;
        searchedNames_ = names_;
        return;
    }
    searchedNames_.clear();
    searchedSMSAddressList_.clear();
    searchediMessageAddressList_.clear();
    const auto matches = [&text](const QString& address, const QString& name) {
        return address.contains(text, Qt::CaseInsensitive) ||
               name.contains(text, Qt::CaseInsensitive);
    };
    for (qsizetype i = 0; i < smsAddressList_.size(); ++i) {
        const QString name = names_.value(i);
        if (matches(smsAddressList_.at(i), name)) {
            searchedSMSAddressList_.append(smsAddressList_.at(i));
            searchedNames_.append(name);
        }
    }
    const qsizetype smsCount = smsAddressList_.size();
    for (qsizetype j = 0; j < iMessageAddressList_.size(); ++j) {
        const QString name = names_.value(smsCount + j);
        if (matches(iMessageAddressList_.at(j), name)) {
            searchediMessageAddressList_.append(iMessageAddressList_.at(j));
            searchedNames_.append(name);
        }
    }
}

std::int64_t ConversationListModel::remaining(std::int64_t n) const {
    if (n <= baseIndex_) {
        return 0;
    }
    return std::min(n - baseIndex_, kPageSize);
}

int ConversationListModel::numberOfRowsInSection(int section) const {
    const std::int64_t smsCount = searchedSMSAddressList_.size();
    const std::int64_t iMessageCount = searchediMessageAddressList_.size();
    switch (section) {
    case SMSSection:
        return static_cast<int>(remaining(smsCount) + (iMessageCount == baseIndex_ ? 1 : 0));
    case IMessageSection:
        return static_cast<int>(remaining(iMessageCount) + 1);
    default:
        return 0;
    }
}

ConversationListModel::Row ConversationListModel::rowAt(int section, int row) const {
    const std::int64_t p = row + baseIndex_;
    const std::int64_t smsCount = searchedSMSAddressList_.size();
    Row result;
    if (p < 0) {
        return result;
    }
    if (section == SMSSection && p < smsCount) {
        result.address = searchedSMSAddressList_.at(p);
        result.name = searchedNames_.value(p);
        result.blank = false;
    } else if (section == IMessageSection && p < searchediMessageAddressList_.size()) {
        result.address = searchediMessageAddressList_.at(p);
        result.name = searchedNames_.value(smsCount + p);
        result.blank = false;
    }
    return result;
}

bool ConversationListModel::isConversationRow(int section, int row) const {
    return !rowAt(section, row).blank;
}

bool ConversationListModel::presentNextThreads() {
    if (baseIndex_ + kPageSize <= searchedSMSAddressList_.size() ||
        baseIndex_ + kPageSize <= searchediMessageAddressList_.size()) {
        baseIndex_ += kPageSize;
        return true;
    }
    return false;
}

bool ConversationListModel::presentPreviousThreads() {
    if (baseIndex_ - kPageSize >= 0) {
        baseIndex_ -= kPageSize;
        return true;
    }
    return false;
}

std::int64_t ConversationListModel::shownThreads() const {
    const std::int64_t smsCount = searchedSMSAddressList_.size();
    const std::int64_t iMessageCount = searchediMessageAddressList_.size();
    std::int64_t shown = baseIndex_;
    if (smsCount < baseIndex_) {
        shown += smsCount;
    }
    if (iMessageCount < baseIndex_) {
        shown += iMessageCount;
    }
    if (smsCount > baseIndex_) {
        shown += std::min(smsCount - baseIndex_, kPageSize);
    }
    if (iMessageCount > baseIndex_) {
        shown += std::min(iMessageCount - baseIndex_, kPageSize);
    }
    return shown;
}

std::int64_t ConversationListModel::totalThreads() const {
    return smsAddressList_.size() + iMessageAddressList_.size();
}

QString ConversationListModel::indicatorText() const {
    return QStringLiteral("Threads %1 of %2").arg(shownThreads()).arg(totalThreads());
}

void ConversationListModel::addSMSSelection(const QString& address) {
    selectedSMS_.append(address);
}

void ConversationListModel::addiMessageSelection(const QString& address) {
    selectediMessage_.append(address);
}

std::int64_t ConversationListModel::indexOfSMSSelection(const QString& address) const {
    return indexIn(selectedSMS_, address);
}

std::int64_t ConversationListModel::indexOfiMessageSelection(const QString& address) const {
    return indexIn(selectediMessage_, address);
}

std::int64_t ConversationListModel::originalIndexOfSMSSelection(const QString& address) const {
    return indexIn(smsAddressList_, address);
}

std::int64_t ConversationListModel::originalIndexOfiMessageSelection(const QString& address) const {
    return indexIn(iMessageAddressList_, address);
}

void ConversationListModel::addSelection(int section, const QString& address) {
    if (section == SMSSection) {
        addSMSSelection(address);
    } else if (section == IMessageSection) {
        addiMessageSelection(address);
    }
}

std::int64_t ConversationListModel::indexOfSelection(int section, const QString& address) const {
    if (section == SMSSection) {
        return indexOfSMSSelection(address);
    }
    if (section == IMessageSection) {
        return indexOfiMessageSelection(address);
    }
    return -1;
}

void ConversationListModel::removeSelectionAt(int section, std::int64_t index) {
    QStringList& selection = section == SMSSection ? selectedSMS_ : selectediMessage_;
    if (section != SMSSection && section != IMessageSection) {
        return;
    }
    if (index >= 0 && index < selection.size()) {
        selection.removeAt(index);
    }
}

void ConversationListModel::selectAllShown() {
    // A set stands in for the linear selection lookups; the result is the same.
    const auto addMissing = [](QStringList& selection, const QStringList& shown) {
        QSet<QString> selected(selection.cbegin(), selection.cend());
        for (const QString& address : shown) {
            if (!selected.contains(address)) {
                selection.append(address);
                selected.insert(address);
            }
        }
    };
    addMissing(selectedSMS_, searchedSMSAddressList_);
    addMissing(selectediMessage_, searchediMessageAddressList_);
}

void ConversationListModel::clearSelection() {
    selectedSMS_.clear();
    selectediMessage_.clear();
}

ConversationListModel::IdentifierLists ConversationListModel::identifierLists() const {
    // The first index of every address, so that a large selection is not a quadratic scan.
    const auto firstIndexes = [](const QStringList& list) {
        QHash<QString, qsizetype> first;
        first.reserve(list.size());
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            first.insert(list.at(i), i);
        }
        return first;
    };
    const auto collect = [](const QStringList& selection, const QHash<QString, qsizetype>& first,
                            const QList<QStringList>& entries, QList<QStringList>& out) {
        for (const QString& address : selection) {
            const qsizetype index = first.value(address, -1);
            if (index < 0 || index >= entries.size()) {
                VelmoraLogger::log(QStringLiteral("DAMN SMS -1"), Severity::Dev);
                continue;
            }
            out.append(entries.at(index));
        }
    };
    IdentifierLists lists;
    collect(selectedSMS_, firstIndexes(smsAddressList_), GIDs_, lists.sms);
    collect(selectediMessage_, firstIndexes(iMessageAddressList_), account_ids_, lists.iMessage);
    return lists;
}
