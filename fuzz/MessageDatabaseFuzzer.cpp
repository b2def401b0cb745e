#include "FuzzDatabaseBuilder.h"
#include "conversations/ConversationLoader.h"
#include "export/MessageDatabaseReader.h"
#include "support/VelmoraLogger.h"

#include <cstddef>
#include <cstdint>

// The input is SQL that builds a message database (the fixtures' SQL is the seed corpus), so the
// fuzzer mutates schemas and rows alike. Each database is read as every system generation would
// read it: the conversation list, then the export of every listed conversation with pictures.

namespace {

void readAsGeneration(const QString& path, const char* version) {
    qputenv("PAPYRANT_SYSTEM_VERSION", version);
    const ConversationLoader::Lists lists = ConversationLoader().load(path);
    MessageDatabaseReader reader;
    MessageDatabaseReader::Options options;
    options.exportImages = true;
    reader.setOptions(options);
    if (!reader.open(path)) {
        return;
    }
    (void)reader.countMessages(lists.GIDs, lists.account_ids);
    const auto onRow = [&reader](const MessageDatabaseReader::MessageRow& row) {
        (void)reader.pictures(row);
    };
    reader.readSmsConversations(lists.GIDs, onRow);
    reader.readIMessageConversations(lists.account_ids, onRow);
    reader.close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzDatabaseBuilder::prepareSandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = FuzzDatabaseBuilder::buildInSandbox(data, size, QStringLiteral("sms.db"));
    if (path.isEmpty()) {
        return 0;
    }
    const VelmoraLogger::MutedScope quiet;
    for (const char* version : {"4.3", "5.1", "6.1", "7.1", "8.1"}) {
        readAsGeneration(path, version);
    }
    return 0;
}
