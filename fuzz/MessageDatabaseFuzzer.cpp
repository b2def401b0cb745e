#include "FuzzDatabaseBuilder.h"
#include "conversations/ConversationLoader.h"
#include "engine/MessageDatabaseReader.h"
#include "engine/SystemGenerationProbe.h"
#include "support/VelmoraLogger.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstddef>
#include <cstdint>

// The input is SQL that builds a message database (the fixtures' SQL is the seed corpus), so the
// fuzzer mutates schemas and rows alike. The database is read as one system generation reads
// it: the conversation list, then the export of every listed conversation with pictures. A
// first line "-- 6.1" (or any comment whose first number is a version, as the fixtures'
// "-- Message database of system generation 6") names the generation, so a mutation can move
// an input to another one; without it the generation comes from the database's layout, as the
// application takes it when SystemVersion.plist is missing. One reading per input instead of one
// per generation keeps the fuzzer fast enough to reach far in a short run.

namespace {

QByteArray versionNamedBy(const std::uint8_t* data, std::size_t size) {
    const QByteArray head(reinterpret_cast<const char*>(data),
                          static_cast<qsizetype>(std::min<std::size_t>(size, 200)));
    static const QRegularExpression kTag(QStringLiteral("^--[^\\n0-9]*([0-9]+(\\.[0-9]+)*)"));
    const QRegularExpressionMatch match = kTag.match(QString::fromLatin1(head));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

void readAsGeneration(const QString& path, const QByteArray& version) {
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
    const auto onRow = [&reader](const MessageRow& row) {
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
    QByteArray version = versionNamedBy(data, size);
    if (version.isEmpty()) {
        version = SystemGenerationProbe::generationOf(path).toLatin1();
    }
    if (!version.isEmpty()) {
        readAsGeneration(path, version);
    }
    return 0;
}
