#include "engine/SupportedSystem.h"

#include "engine/SystemGenerationProbe.h"
#include "tests/common/TestSandbox.h"

#include <QFile>
#include <gtest/gtest.h>

// The layout tells the generation of the systems read here, and tells a later system's layout
// apart (nanosecond dates, later columns) rather than taking it as generation 7; one damaged
// far date among ordinary rows is no sign of a later system.
TEST(SupportedSystem, TheLayoutProbeTellsLaterLayoutsApart) {
    TestSandbox sandbox;
    const QString farRow = sandbox.root() + QStringLiteral("/sms7-far-row.sql");
    {
        QFile sms7(TestSandbox::fixture(QStringLiteral("sms7.sql")));
        QFile combined(farRow);
        ASSERT_TRUE(sms7.open(QIODevice::ReadOnly) && combined.open(QIODevice::WriteOnly));
        combined.write(sms7.readAll() +
                       "INSERT INTO message (ROWID, guid, text, handle_id, date) VALUES "
                       "(7, 'G7-7', 'Damaged date', 1, 9223372036854775807);\n");
    }
    const struct {
        QString sql;
        const char* generation;
        const char* laterSign;
    } cases[] = {
        {QStringLiteral("sms4.sql"), "4", ""},
        {QStringLiteral("sms5.sql"), "5", ""},
        {QStringLiteral("sms6.sql"), "7", ""},
        {QStringLiteral("sms8.sql"), "7", ""},
        {farRow, "7", ""},
        {QStringLiteral("sms10.sql"), "", "column message.associated_message_guid"},
        {QStringLiteral("sms11.sql"), "", "dates in nanoseconds since 2001"},
        {QString(), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const QString path = sandbox.root() + QStringLiteral("/probe-%1.db").arg(qHash(c.sql));
        if (!c.sql.isEmpty()) {
            ASSERT_TRUE(TestSandbox::buildDatabase(c.sql, path));
        }
        const SystemGenerationProbe::Result result = SystemGenerationProbe::probe(path);
        EXPECT_EQ(result.generation, QString::fromLatin1(c.generation));
        EXPECT_EQ(result.laterSign, QString::fromLatin1(c.laterSign));
    }
}

// iPhone OS 4 to 8 by the major number; an unknown version is not refused for itself.
TEST(SupportedSystem, ReadsVersionsFourToEight) {
    for (const char* read : {"", "4.3.5", "5.1.1", "6.1", "7.1.2", "8.4.1", "8"}) {
        EXPECT_TRUE(SupportedSystem::readsVersion(QString::fromLatin1(read))) << read;
    }
    for (const char* later : {"3.1.3", "9.3.5", "10.3", "11.2.1", "13.3.1", "15.4.1", "45.0"}) {
        EXPECT_FALSE(SupportedSystem::readsVersion(QString::fromLatin1(later))) << later;
    }
}
