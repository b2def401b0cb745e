#pragma once

#include "conversations/PagedSelectionModel.h"
#include "whatsapp/WhatsappDatabaseReader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The WhatsApp chat list without its widgets: one section of chats keyed by JID, paged 50 to a
// page, with the ticked JIDs in the order they were ticked.
class WhatsappChatListModel : public PagedSelectionModel {
public:
    using ChatEntry = WhatsappDatabaseReader::Chat;
    static constexpr std::int64_t kPageSize = 50;

    WhatsappChatListModel() : PagedSelectionModel(1, kPageSize) {}

    // Takes the chats of a load; the search shows them all and nothing is ticked.
    void setConversations(const QList<ChatEntry>& chats);

    // Rows of the current page.
    int numberOfRows() const { return static_cast<int>(rowsOnPage(0)); }
    // The entry at baseIndex + row of the search result, or nothing past its end.
    std::optional<ChatEntry> entryAt(int row) const;

    void addSelection(const QString& jid) { PagedSelectionModel::addSelection(0, jid); }
    std::int64_t indexOfSelection(const QString& jid) const {
        return PagedSelectionModel::indexOfSelection(0, jid);
    }
    std::int64_t originalIndexOfSelection(const QString& jid) const {
        return PagedSelectionModel::originalIndexOfSelection(0, jid);
    }
    void removeSelection(const QString& jid) { PagedSelectionModel::removeSelection(0, jid); }

    // The JIDs handed to the export, in tick order; a JID the full list lacks is logged and left
    // out.
    QStringList exportJids() const;

    QList<ChatEntry> conversationsList() const { return chats(keys(0), names(0)); }
    QList<ChatEntry> searchedConversationsList() const {
        return chats(shownKeys(0), shownNames(0));
    }
    const QStringList& selectedConversationsList() const { return selection(0); }

private:
    static QList<ChatEntry> chats(const QStringList& jids, const QStringList& names);
};
