/*
 * Maps WhatsApp chat entries onto section 0 of PagedSelectionModel, which keeps keys and names as
 * parallel lists. setConversations splits the entries into those two lists, and chats zips them
 * back together. entryAt reads through the shown page, and exportJids turns the selected indexes
 * back into JIDs of the full list.
 */
#include "whatsapp/WhatsappChatListModel.h"

void WhatsappChatListModel::setConversations(const QList<ChatEntry>& chats) {
    QStringList jids;
    QStringList names;
    jids.reserve(chats.size());
    names.reserve(chats.size());
    for (const ChatEntry& chat : chats) {
        jids.append(chat.number);
        names.append(chat.name);
    }
    setSection(0, jids, names);
}

std::optional<WhatsappChatListModel::ChatEntry> WhatsappChatListModel::entryAt(int row) const {
    const Row shown = rowAt(0, row);
    // A negative row, or a blank row past the end of the search result, gives nothing.
    if (row < 0 || shown.blank) {
        return std::nullopt;
    }
    return ChatEntry{shown.key, shown.name};
}

QStringList WhatsappChatListModel::exportJids() const {
    QStringList jids;
    // The text passed in is what gets logged for a ticked JID that the full list lacks, which is
    // why such a JID is absent from the result.
    for (const qsizetype index : selectedIndexes(0, QStringLiteral("DAMN WAP INDEX -1"))) {
        jids.append(keys(0).at(index));
    }
    return jids;
}

QList<WhatsappChatListModel::ChatEntry> WhatsappChatListModel::chats(const QStringList& jids,
                                                                     const QStringList& names) {
    QList<ChatEntry> list;
    list.reserve(jids.size());
    // Pairs by position, so names must be at least as long as jids.
    for (qsizetype i = 0; i < jids.size(); ++i) {
        list.append(ChatEntry{jids.at(i), names.at(i)});
    }
    return list;
}
