#include "whatsapp/WhatsappChatListModel.h"

#include "support/VelmoraLogger.h"

#include <QSet>
#include <algorithm>

void WhatsappChatListModel::setConversations(const QList<ChatEntry>& chats) {
    conversationsList_ = chats;
    searchedConversationsList_ = chats;
    selectedConversationsList_.clear();
}

int WhatsappChatListModel::numberOfRows() const {
    const std::int64_t n = searchedConversationsList_.size();
    if (n <= baseIndex_) {
        return 0;
    }
    return static_cast<int>(std::min(kPageSize, n - baseIndex_));
}

const WhatsappChatListModel::ChatEntry* WhatsappChatListModel::entryAt(int row) const {
    const std::int64_t index = baseIndex_ + row;
    if (row < 0 || index >= searchedConversationsList_.size()) {
        return nullptr;
    }
    return &searchedConversationsList_.at(index);
}

bool WhatsappChatListModel::presentNextThreads() {
    if (baseIndex_ + kPageSize <= searchedConversationsList_.size()) {
        baseIndex_ += kPageSize;
        return true;
    }
    return false;
}

bool WhatsappChatListModel::presentPreviousThreads() {
    if (baseIndex_ - kPageSize >= 0) {
        baseIndex_ -= kPageSize;
        return true;
    }
    return false;
}

void WhatsappChatListModel::search(const QString& text) {
    if (text.isEmpty()) {
        searchedConversationsList_ = conversationsList_;
        return;
    }
    searchedConversationsList_.clear();
    for (const ChatEntry& entry : conversationsList_) {
        if (entry.number.contains(text, Qt::CaseInsensitive) ||
            entry.name.contains(text, Qt::CaseInsensitive)) {
            searchedConversationsList_.append(entry);
        }
    }
}

void WhatsappChatListModel::addSelection(const QString& jid) {
    selectedConversationsList_.append(jid);
}

std::int64_t WhatsappChatListModel::indexOfSelection(const QString& jid) const {
    return selectedConversationsList_.indexOf(jid);
}

std::int64_t WhatsappChatListModel::originalIndexOfSelection(const QString& jid) const {
    for (qsizetype i = 0; i < conversationsList_.size(); ++i) {
        if (conversationsList_.at(i).number == jid) {
            return i;
        }
    }
    return -1;
}

void WhatsappChatListModel::removeSelection(const QString& jid) {
    const std::int64_t index = indexOfSelection(jid);
    if (index >= 0) {
        selectedConversationsList_.removeAt(index);
    }
}

void WhatsappChatListModel::selectAllShown() {
    // A set stands in for the linear lookups; the result is the same.
    QSet<QString> selected(selectedConversationsList_.cbegin(), selectedConversationsList_.cend());
    for (const ChatEntry& entry : searchedConversationsList_) {
        if (!selected.contains(entry.number)) {
            selectedConversationsList_.append(entry.number);
            selected.insert(entry.number);
        }
    }
}

QStringList WhatsappChatListModel::exportJids() const {
    QStringList jids;
    for (const QString& jid : selectedConversationsList_) {
        const std::int64_t index = originalIndexOfSelection(jid);
        if (index < 0) {
            VelmoraLogger::log(QStringLiteral("DAMN WAP INDEX -1"), Severity::Dev);
            continue;
        }
        jids.append(conversationsList_.at(index).number);
    }
    return jids;
}
