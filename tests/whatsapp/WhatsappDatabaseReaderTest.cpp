/*
 * Tests the WhatsApp chat-store reader against the fixture store that a WhatsappPhone places, or
 * against a store built from SQL. They cover listing chats, turning a JID into a chat key, reading
 * and counting messages with and without a local-day date range, member and partner names, media
 * paths and what every query gives after a failed open. Each test opens its own reader. The
 * describe helper flattens every message that readMessages hands its callback into one string, so
 * whole ordered sequences compare at once. PinnedTimeZone fixes the local offset wherever the
 * range or the shown dates depend on it.
 */
#include "whatsapp/WhatsappDatabaseReader.h"

#include "tests/common/PinnedTimeZone.h"
#include "tests/whatsapp/WhatsappTestSupport.h"

#include <gtest/gtest.h>

using wap::Layout;
using wap::WhatsappPhone;

namespace {
// Each row reads flag|date|sender|text|mediaKey|pushName, with "-" when no push name is set. Rows
// keep the order of the callbacks, so an equality check also checks the order. The default range
// {} means no range.
QStringList describe(WhatsappDatabaseReader& reader, int key,
                     const WhatsappDatabaseReader::DateRange& range = {}) {
    QStringList rows;
    reader.readMessages(key, range, [&](const WhatsappDatabaseReader::Message& m) {
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(m.flag, m.date, m.sender, m.text, m.mediaKey,
                         m.pushName.value_or(QStringLiteral("-")));
    });
    return rows;
}
} // namespace

// The third chat has a JID without an '@' and a NULL name, and it still comes back, with an empty
// name after the '|'.
TEST(WhatsappDatabaseReader, ListsChatsWithAJidAndEmptyNamesForNull) {
    WhatsappPhone phone;
    WhatsappDatabaseReader reader;
    ASSERT_TRUE(reader.open(phone.placeStore(Layout::DataDocuments)));
    QStringList chats;
    for (const auto& chat : reader.chats()) {
        chats << chat.number + u'|' + chat.name;
    }
    EXPECT_EQ(chats,
              (QStringList{QStringLiteral("111@s.whatsapp.net|Anna"),
                           QStringLiteral("222-333@g.us|Book club"), QStringLiteral("noat|")}));
}

TEST(WhatsappDatabaseReader, ReadsMessagesInDateOrderAndSkipsRowsItCannotShow) {
    WhatsappPhone phone;
    WhatsappDatabaseReader reader;
    ASSERT_TRUE(reader.open(phone.placeStore(Layout::DataDocuments)));
    // Key 1 is Anna's chat. An unknown JID gives 0, the value every lookup below treats as "no
    // chat".
    const int anna = reader.chatKey(QStringLiteral("111@s.whatsapp.net"));
    ASSERT_EQ(anna, 1);
    EXPECT_EQ(reader.chatKey(QStringLiteral("999@s.whatsapp.net")), 0);
    // No date, a received row without sender and a text that is not UTF-8 are left out; a NULL
    // text is one blank, one's own rows come from "Me".
    EXPECT_EQ(describe(reader, anna),
              (QStringList{
                  QStringLiteral("2|2014-01-01 00:00:00|111@s.whatsapp.net|Hello from Anna||Annie"),
                  QStringLiteral("3|2014-01-01 00:01:00|Me|Hi Anna, own reply||-"),
                  QStringLiteral("3|2014-01-01 00:02:00|Me|A picture for you|1|-"),
                  QStringLiteral("2|2014-01-02 00:00:00|111@s.whatsapp.net| ||-")}));
    // The count is of rows, skipped ones included.
    EXPECT_EQ(reader.countMessages(anna, {}), 7);
}

// Each case counts how many of the chat's four drawn rows fall inside a one-day range under a
// pinned zone.
TEST(WhatsappDatabaseReader, DateRangeKeepsLocalDaysFromStartToEndOfTheLastDay) {
    WhatsappPhone phone;
    WhatsappDatabaseReader reader;
    ASSERT_TRUE(reader.open(phone.placeStore(Layout::DataDocuments)));
    const qint64 jan1 = 1388534400; // 2014-01-01 00:00 UTC
    struct Case {
        qint64 from, to;
        const char* zone;
        // The expected number of drawn rows, out of Anna's four displayable ones at 00:00, 00:01
        // and 00:02 on Jan 1 UTC and 00:00 on Jan 2 UTC.
        int rows;
    };
    // The range ends at the last day's start plus 86400 (inclusive); every message's time moves
    // by its zone's offset before the comparison.
    const Case cases[] = {
        {jan1, jan1, "UTC", 4},                       // Jan 2 00:00:00 is the inclusive end
        {jan1 + 1, jan1 + 1, "UTC", 3},               // the first message is before the start
        {jan1 - 86400, jan1 - 86400, "UTC", 1},       // only Jan 1 00:00:00 is at the end
        {jan1 - 86400, jan1 - 86400, "Etc/GMT+1", 3}, // an hour behind: three fit
        {jan1 + 3600, jan1 + 3600, "Etc/GMT-1", 4},
        {jan1 + 3601, jan1 + 3601, "Etc/GMT-1", 3},
    };
    // A worked case: under Etc/GMT-1 (UTC+1) with from = jan1+3600, the end is jan1+3600+86400 =
    // jan1+90000. The shifted times are jan1+3600, +3660, +3720 and jan1+86400+3600 = jan1+90000,
    // so all four fit. With from = jan1+3601 the first row drops and three remain.
    for (const Case& c : cases) {
        PinnedTimeZone zone(c.zone);
        const WhatsappDatabaseReader::DateRange range{true, c.from, c.to};
        EXPECT_EQ(describe(reader, 1, range).size(), c.rows) << c.from << " " << c.zone;
    }
    // The count takes rows the drawing skips (no sender, not UTF-8).
    const WhatsappDatabaseReader::DateRange jan2{true, jan1 + 86400, jan1 + 86400};
    // The one row drawn on Jan 2 is the NULL-text message, shown as a single blank.
    EXPECT_EQ(describe(reader, 1, jan2).size(), 1);
    EXPECT_EQ(reader.countMessages(1, jan2), 3);
}

// Every part starts with a space. A name is followed by "(+" and the JID before its '@', and an
// unnamed group member gets only the bracket. A JID without an '@' is used whole, and key 0 gives
// a null string.
TEST(WhatsappDatabaseReader, MemberTextListsGroupMembersOrThePartner) {
    WhatsappPhone phone;
    WhatsappDatabaseReader reader;
    ASSERT_TRUE(reader.open(phone.placeStore(Layout::DataDocuments)));
    EXPECT_EQ(reader.memberText(1), QStringLiteral(" Anna(+111)"));
    EXPECT_EQ(reader.memberText(2), QStringLiteral(" Bea(+444) (+555)"));
    EXPECT_EQ(reader.memberText(3), QStringLiteral(" (+noat)"));
    EXPECT_EQ(reader.memberText(0), QString());
}

TEST(WhatsappDatabaseReader, NamesMediaPathsAndJidParts) {
    WhatsappPhone phone;
    WhatsappDatabaseReader reader;
    ASSERT_TRUE(reader.open(phone.placeStore(Layout::DataDocuments)));
    // When a JID has no name, partnerName returns the JID itself, and "Me" passes through
    // unchanged.
    EXPECT_EQ(reader.partnerName(QStringLiteral("111@s.whatsapp.net")), QStringLiteral("Anna"));
    EXPECT_EQ(reader.partnerName(QStringLiteral("555@s.whatsapp.net")),
              QStringLiteral("555@s.whatsapp.net"));
    EXPECT_EQ(reader.partnerName(QStringLiteral("Me")), QStringLiteral("Me"));
    EXPECT_EQ(reader.partnerName(QStringLiteral("noat")), QStringLiteral("noat"))
        << "a NULL name keeps the JID";
    // The media key is the value readMessages puts in mediaKey; keys "3" and "77" give no path at
    // all.
    EXPECT_EQ(reader.mediaLocalPath(QStringLiteral("1")),
              QStringLiteral("Media/111@s.whatsapp.net/a/pic.png"));
    EXPECT_FALSE(reader.mediaLocalPath(QStringLiteral("3")).has_value());
    EXPECT_FALSE(reader.mediaLocalPath(QStringLiteral("77")).has_value());

    // beforeAt cuts at the first '@' and returns the whole string when there is none.
    EXPECT_EQ(WhatsappDatabaseReader::beforeAt(QStringLiteral("123@s.whatsapp.net")),
              QStringLiteral("123"));
    EXPECT_EQ(WhatsappDatabaseReader::beforeAt(QStringLiteral("a@b@c")), QStringLiteral("a"));
    EXPECT_EQ(WhatsappDatabaseReader::beforeAt(QStringLiteral("noat")), QStringLiteral("noat"));
}

TEST(WhatsappDatabaseReader, MissingOrForeignStoreGivesNothing) {
    WhatsappPhone phone;
    WhatsappDatabaseReader reader;
    // A missing file fails to open and leaves a non-empty error message. An empty path fails as
    // well.
    EXPECT_FALSE(reader.open(phone.sandbox->root() + QStringLiteral("/missing.sqlite")));
    EXPECT_FALSE(reader.openErrorMessage().isEmpty());
    EXPECT_FALSE(reader.open(QString()));
    EXPECT_TRUE(reader.chats().isEmpty());

    // A 4096-byte file of 'x' is not a SQLite database. The result of open is not checked, only
    // that every query then comes back empty, 0, false or with the JID as the name.
    const QString junk = phone.sandbox->root() + QStringLiteral("/junk.sqlite");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    reader.open(junk);
    EXPECT_TRUE(reader.chats().isEmpty());
    EXPECT_EQ(reader.chatKey(QStringLiteral("111@s.whatsapp.net")), 0);
    EXPECT_FALSE(reader.readMessages(1, {}, [](const auto&) {}));
    EXPECT_EQ(reader.partnerName(QStringLiteral("111@s.whatsapp.net")),
              QStringLiteral("111@s.whatsapp.net"));
}

// Dates no clock holds (the largest and smallest integers, a real past them) are unknown dates:
// those rows are left out, with or without a date range, and the others stay.
TEST(WhatsappDatabaseReader, RowsDatedBeyondTheClockAreLeftOutAndTheOthersKept) {
    // Tokyo is UTC+9 with no daylight saving, so the 00:00 UTC rows show as 09:00.
    const PinnedTimeZone zone("Asia/Tokyo");
    TestSandbox sandbox;
    const QString path = sandbox.root() + QStringLiteral("/ChatStorage.sqlite");
    ASSERT_TRUE(TestSandbox::buildDatabase(QStringLiteral("whatsapp_far_dates.sql"), path));
    WhatsappDatabaseReader reader;
    ASSERT_TRUE(reader.open(path));
    const QStringList near{QStringLiteral("2|2014-01-01 09:00:00|111@s.whatsapp.net|Near||-"),
                           QStringLiteral("3|2014-01-01 09:01:00|Me|Own near||-")};
    EXPECT_EQ(describe(reader, 1), near);
    // The range runs from epoch 0 to the day that starts at 2208988800. Unlike the undisplayable
    // rows in the fixture store, the far-dated rows are not counted either, so the count equals
    // the two drawn rows.
    const WhatsappDatabaseReader::DateRange until2040{true, 0, 2208988800};
    EXPECT_EQ(describe(reader, 1, until2040), near);
    EXPECT_EQ(reader.countMessages(1, until2040), 2);
}
