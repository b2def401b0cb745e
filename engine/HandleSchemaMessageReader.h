#pragma once

#include "engine/MessageLayoutReader.h"

#include <memory>

class SqliteStatement;

// The handle schema of system generations 6 to 8: SMS and iMessage conversations are handles,
// whose address is read once per conversation; a row's direction comes from its read and sent
// marks, its pictures from the attachment table.
class HandleSchemaMessageReader : public MessageLayoutReader {
public:
    explicit HandleSchemaMessageReader(const MessageReadContext& context);
    ~HandleSchemaMessageReader() override;

    QString countStatement(Service service) const override;
    bool open(MessageConversation& conversation, const QStringList& entry) override;
    std::optional<MessageRow> row(MessageConversation& conversation) override;
    void finish(MessageConversation& conversation) override;
    QList<MessagePicture> pictures(const MessageRow& row) override;
    void beginIMessages(bool any) override;
    void endIMessages() override;
    void releaseStatements() override;

private:
    bool openSms(MessageConversation& conversation, const QStringList& entry);
    bool openIMessage(MessageConversation& conversation, const QStringList& entry);
    // The statement a counting pass runs instead: the same rows, without their date texts.
    QString forConversation(const MessageConversation& conversation,
                            const QString& statement) const;

    std::unique_ptr<SqliteStatement> attachments_; // kept even when it did not prepare
    std::unique_ptr<SqliteStatement> attachmentIds_;
    std::unique_ptr<SqliteStatement> oneAttachment_;
};
