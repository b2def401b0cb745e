#pragma once

#include "engine/MessageLayoutReader.h"

#include <memory>

class SqliteStatement;

// The old schema of system generations 4 and 5: SMS conversations are groups, read with their
// MMS text parts and the pictures of their parts folder; generation 5's iMessage chats carry
// their address, flags and attachment list in the message row.
class OldSchemaMessageReader : public MessageLayoutReader {
public:
    explicit OldSchemaMessageReader(const MessageReadContext& context);
    ~OldSchemaMessageReader() override;

    QString countStatement(Service service) const override;
    bool open(MessageConversation& conversation, const QStringList& entry) override;
    std::optional<MessageRow> row(MessageConversation& conversation) override;
    void finish(MessageConversation& conversation) override;
    QList<MessagePicture> pictures(const MessageRow& row) override;
    void beginIMessages(bool any) override;
    void endIMessages() override;
    void releaseStatements() override;

    // The MMS parts folder of a message: "/var/mobile/Library/SMS/Parts/%x/%02d".
    static QString mmsPartsFolder(int partGroupId, int rowid);

private:
    std::optional<MessageRow> smsRow(SqliteStatement& st);
    std::optional<MessageRow> iMessageRow(SqliteStatement& st);
    void readMmsParts(MessageRow& row);
    QList<MessagePicture> mmsPictures(const MessageRow& row);
    QList<MessagePicture> attachmentListPictures(const MessageRow& row);

    std::unique_ptr<SqliteStatement> mmsParts_;
    std::unique_ptr<SqliteStatement> madridFiles_;
};
