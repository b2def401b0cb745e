#pragma once

#include "whatsapp/WhatsappDatabaseReader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The WhatsApp chat list without its widgets: every chat, the chats the search shows (paged 50
// to a page) and the ticked JIDs in the order they were ticked.
class WhatsappChatListModel {
public:
    using ChatEntry = WhatsappDatabaseReader::Chat;
    static constexpr std::int64_t kPageSize = 50;

    // Takes the chats of a load; the search shows them all and nothing is ticked.
    void setConversations(const QList<ChatEntry>& chats);

    // Rows of the current page.
    int numberOfRows() const;
    // The entry at baseIndex + row of the search result, or nothing past its end.
    const ChatEntry* entryAt(int row) const;

    bool presentNextThreads();
    bool presentPreviousThreads();

    // The chats whose JID or name contains text, ignoring case; an empty text shows all. The page
    // stays where it was.
    void search(const QString& text);

    void addSelection(const QString& jid);
    std::int64_t indexOfSelection(const QString& jid) const;
    std::int64_t originalIndexOfSelection(const QString& jid) const;
    void removeSelection(const QString& jid);
    // Ticks every chat of the search result that is not ticked yet, in list order.
    void selectAllShown();
    void clearSelection() { selectedConversationsList_.clear(); }

    // The JIDs handed to the export, in tick order; a JID the full list lacks is logged and left
    // out.
    QStringList exportJids() const;

    const QList<ChatEntry>& conversationsList() const { return conversationsList_; }
    const QList<ChatEntry>& searchedConversationsList() const { return searchedConversationsList_; }
    const QStringList& selectedConversationsList() const { return selectedConversationsList_; }
    std::int64_t baseIndex() const { return baseIndex_; }
    void setBaseIndex(std::int64_t baseIndex) { baseIndex_ = baseIndex; }

private:
    QList<ChatEntry> conversationsList_;
    QList<ChatEntry> searchedConversationsList_;
    QStringList selectedConversationsList_;
    std::int64_t baseIndex_ = 0;
};
