#include "FuzzDatabaseBuilder.h"
#include "support/VelmoraLogger.h"
#include "whatsapp/WhatsappDatabaseReader.h"

#include <cstddef>
#include <cstdint>

// The input is SQL that builds a WhatsApp store (the fixture's SQL is the seed). Each store is read
// the way the chat list and the export read it: every chat, its members, its messages in full and
// within a date range, each sender's name and each media item's path.

namespace {

void exportChat(WhatsappDatabaseReader& reader, const WhatsappDatabaseReader::Chat& chat) {
    const int key = reader.chatKey(chat.number);
    (void)reader.memberText(key);
    const auto onMessage = [&reader](const WhatsappDatabaseReader::Message& message) {
        (void)reader.partnerName(message.sender);
        if (!message.mediaKey.isEmpty()) {
            (void)reader.mediaLocalPath(message.mediaKey);
        }
    };
    for (const WhatsappDatabaseReader::DateRange range :
         {WhatsappDatabaseReader::DateRange{},
          WhatsappDatabaseReader::DateRange{true, 0, 1000000000}}) {
        (void)reader.countMessages(key, range);
        (void)reader.readMessages(key, range, onMessage);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzDatabaseBuilder::prepareSandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path =
        FuzzDatabaseBuilder::buildInSandbox(data, size, QStringLiteral("ChatStorage.sqlite"));
    if (path.isEmpty()) {
        return 0;
    }
    const VelmoraLogger::MutedScope quiet;
    WhatsappDatabaseReader reader;
    if (!reader.open(path)) {
        return 0;
    }
    for (const WhatsappDatabaseReader::Chat& chat : reader.chats()) {
        exportChat(reader, chat);
    }
    reader.close();
    return 0;
}
