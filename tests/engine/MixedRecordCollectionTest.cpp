/*
 * Checks that MixedRecordCollection, which merges the records of several SMS and iMessage
 * conversations read through a MessageDatabaseReader, gives exactly what a reference path gives.
 * The reference collects every record under the mixed read policy and sorts stably by the numeric
 * simpledate. Fixtures build databases of several layouts from SQL scripts, and some tests insert
 * rows with equal, extreme, textual or missing dates. count() must agree with the number of
 * records next() hands out, and timeOf, the sort key, is checked alone against numeric and
 * non-numeric texts.
 */
#include "engine/MixedRecordCollection.h"

#include "tests/engine/MessageDbTestSupport.h"

#include <QFile>
#include <algorithm>
#include <sqlite3.h>

namespace {

using Reader = MessageDatabaseReader;
using Record = MixedRecordCollection::Record;

// Both the reference and the merge use these options, so picture fields are compared too.
Reader::Options mixedWithImages() {
    Reader::Options options;
    options.exportImages = true;
    return options;
}

// Passed as the name lookup to both paths. For example, an address A gives the name "Name of A".
QString nameOf(const QString& address) {
    return QStringLiteral("Name of ") + address;
}

// What collecting every record and sorting them stably by time gives.
QList<Record> sortedCollection(Reader& reader, const QList<QStringList>& gids,
                               const QList<QStringList>& guids) {
    QList<Record> all;
    // The mixed policy must be set before reading, so that rows are shaped as the merge shapes
    // them.
    reader.setPolicy(MessageReadPolicy::mixed());
    const auto collect = [&](const MessageRow& row) {
        all.append(
            MixedRecordCollection::recordsOf(row, nameOf(row.address), reader.pictures(row)));
    };
    // All SMS conversations are read before any iMessage one. This reading order is what decides
    // ties below.
    reader.readSmsConversations(gids, collect);
    reader.readIMessageConversations(guids, collect);
    // A stable sort keeps that reading order among records with equal times, and the merge must
    // reproduce it.
    std::stable_sort(all.begin(), all.end(), [](const Record& a, const Record& b) {
        return MixedRecordCollection::timeOf(a.value(QStringLiteral("simpledate"))) <
               MixedRecordCollection::timeOf(b.value(QStringLiteral("simpledate")));
    });
    return all;
}

QList<Record> merged(Reader& reader, const QList<QStringList>& gids,
                     const QList<QStringList>& guids, qint64* count) {
    MixedRecordCollection collection(reader, nameOf);
    *count = collection.count(gids, guids);
    QList<Record> out;
    while (auto record = collection.next()) {
        out.append(*record);
    }
    return out;
}

QStringList field(const QList<Record>& records, const char* key) {
    QStringList out;
    for (const Record& record : records) {
        out << record.value(QString::fromLatin1(key));
    }
    return out;
}

// One database layout: its version, the SQL script that builds it, and the SMS and iMessage
// conversation id groups passed to the readers.
struct Generation {
    const char* version;
    const char* sql;
    QList<QStringList> gids;
    QList<QStringList> guids;
};

QStringList ids(std::initializer_list<const char*> values) {
    QStringList out;
    for (const char* value : values) {
        out << QString::fromLatin1(value);
    }
    return out;
}

} // namespace

// The merge of the conversations' ordered rows gives exactly the records, counts, pictures and
// flag codes of a full collection sorted stably by time, on every layout.
TEST(MixedRecordCollection, MergeEqualsTheStablySortedCollectionOnEveryGeneration) {
    const Generation generations[] = {
        {"4.3.5", "sms4.sql", {ids({"7", "9"}), ids({"11"})}, {ids({"x"})}},
        {"5.1.1",
         "sms5.sql",
         {ids({"5"}), ids({"6"})},
         {ids({"anna@example.com"}), ids({"+393471234567"})}},
        {"6.1",
         "sms6.sql",
         {ids({"1"}), ids({"4"}), ids({"5"}), ids({"50"})},
         {ids({"2"}), ids({"3"}), ids({"6"})}},
        {"7.1", "sms7.sql", {ids({"1"})}, {ids({"2"}), ids({"3"})}},
        {"8.4", "sms8.sql", {ids({"1"})}, {ids({"2"}), ids({"3"})}},
    };
    for (const Generation& g : generations) {
        SCOPED_TRACE(g.version);
        MessageDbFixture fixture(QString::fromLatin1(g.version), QString::fromLatin1(g.sql));
        ASSERT_TRUE(fixture.built);
        // The reference reader is closed before the merge reader opens the same file, so the merge
        // starts from a fresh reader.
        Reader reference;
        reference.setOptions(mixedWithImages());
        ASSERT_TRUE(reference.open(fixture.dbPath));
        const QList<Record> expected = sortedCollection(reference, g.gids, g.guids);
        reference.close();

        Reader reader;
        reader.setOptions(mixedWithImages());
        ASSERT_TRUE(reader.open(fixture.dbPath));
        qint64 count = 0;
        const QList<Record> actual = merged(reader, g.gids, g.guids, &count);
        // A zero count would let an empty merge match an empty reference.
        EXPECT_GT(count, 0);
        EXPECT_EQ(count, expected.size());
        EXPECT_EQ(actual, expected);
    }
}

TEST(MixedRecordCollection, InterleavesConversationsAndKeepsCollectionOrderForEqualTimes) {
    MessageDbFixture fixture(QStringLiteral("6.1"), QStringLiteral("sms6.sql"));
    ASSERT_TRUE(fixture.built);
    // Minutes after 400010000: SMS with handle 4 at 0, 2 and 3, handle 5 at -1 (neither read nor
    // sent, not from me), iMessage with handle 3 at 1 and 3. Handle 4 ends with a sent row.
    const char* rows =
        "DELETE FROM message WHERE handle_id IN (3, 4, 5);"
        "INSERT INTO message (ROWID, guid, text, handle_id, service, date, is_read, is_sent)"
        " VALUES (601, 'X-1', 'sms at ten', 4, 'SMS', 400010000, 1, 0),"
        " (602, 'X-2', 'imessage at ten past one', 3, 'iMessage', 400010060, 1, 0),"
        " (603, 'X-3', 'sms at ten past two', 4, 'SMS', 400010120, 0, 1),"
        " (604, 'X-4', 'tie sms', 4, 'SMS', 400010180, 0, 1),"
        " (605, 'X-5', 'tie imessage', 3, 'iMessage', 400010180, 0, 1),"
        " (606, 'X-6', 'early and unmarked', 5, 'SMS', 400009940, 0, 0);";
    ASSERT_TRUE(fixture.execute(rows));

    Reader reader;
    reader.setOptions(mixedWithImages());
    ASSERT_TRUE(reader.open(fixture.dbPath));
    qint64 count = 0;
    // SMS conversations 4 and 5, and iMessage conversation 3.
    const QList<Record> records = merged(reader, {ids({"4"}), ids({"5"})}, {ids({"3"})}, &count);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(field(records, "message"),
              (QStringList{QStringLiteral("early and unmarked"), QStringLiteral("sms at ten"),
                           QStringLiteral("imessage at ten past one"),
                           QStringLiteral("sms at ten past two"), QStringLiteral("tie sms"),
                           QStringLiteral("tie imessage")}));
    // The unmarked row is a received one, whatever the conversation before it ended with.
    EXPECT_EQ(field(records, "flag"),
              (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("12289"),
                           QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("36869")}));
    // The first record's name comes from nameOf applied to its address.
    EXPECT_EQ(field(records, "name").first(), QStringLiteral("Name of +15551230003"));
}

// The count takes a shortcut for dates well inside the range of SQLite's date texts; at and past
// its ends the count still accepts exactly the rows the time line hands out.
TEST(MixedRecordCollection, CountMatchesTheRecordsForDatesAtTheEndsOfTheDateRange) {
    MessageDbFixture fixture(QStringLiteral("6.1"), QStringLiteral("sms6.sql"));
    ASSERT_TRUE(fixture.built);
    // Dates are seconds after 2001; 252423993599 is the last second of year 9999 in UTC, so
    // whether the rows around it have a local date text depends on the time zone.
    const char* rows =
        "DELETE FROM message WHERE handle_id IN (3, 4);"
        "INSERT INTO message (ROWID, guid, text, handle_id, service, date, is_read, is_sent)"
        " VALUES (701, 'E-1', 'ordinary', 4, 'SMS', 400010000, 1, 0),"
        " (702, 'E-2', 'last hours of 9999', 4, 'SMS', 252423950000, 1, 0),"
        " (703, 'E-3', 'just past 9999', 4, 'SMS', 252424000000, 1, 0),"
        " (704, 'E-4', 'far past 9999', 4, 'SMS', 900000000000, 1, 0),"
        " (705, 'E-5', 'before year -4713', 4, 'SMS', -212000000000, 1, 0),"
        " (706, 'E-6', 'text date', 3, 'iMessage', 'soon', 1, 0),"
        " (707, 'E-7', 'no date', 3, 'iMessage', NULL, 1, 0);";
    ASSERT_TRUE(fixture.execute(rows));

    // One SMS conversation, holding the date rows, and one iMessage conversation, holding the text
    // and NULL dates.
    const QList<QStringList> gids{ids({"4"})};
    const QList<QStringList> guids{ids({"3"})};
    Reader reference;
    reference.setOptions(mixedWithImages());
    ASSERT_TRUE(reference.open(fixture.dbPath));
    const QList<Record> expected = sortedCollection(reference, gids, guids);
    reference.close();
    Reader reader;
    reader.setOptions(mixedWithImages());
    ASSERT_TRUE(reader.open(fixture.dbPath));
    qint64 count = 0;
    const QList<Record> actual = merged(reader, gids, guids, &count);
    EXPECT_EQ(count, expected.size());
    EXPECT_EQ(actual, expected);
    const QStringList messages = field(actual, "message");
    // A text date such as 'soon' is kept, while a date far past year 9999 and a NULL date are
    // dropped. Rows near the ends are checked only through the count and the list comparison, as
    // their fate depends on the time zone.
    EXPECT_TRUE(messages.contains(QStringLiteral("ordinary")));
    EXPECT_TRUE(messages.contains(QStringLiteral("text date")));
    EXPECT_FALSE(messages.contains(QStringLiteral("far past 9999")));
    EXPECT_FALSE(messages.contains(QStringLiteral("no date")));
}

// Cases: leading zeros and outer blanks are ignored; "9007199254740993" becomes
// 9007199254740992.0, the nearest double, since 2^53 + 1 cannot be held exactly; "1e3" gives 1000;
// and any text that is not wholly a number, including the empty one, gives 0.
TEST(MixedRecordCollection, SortKeyIsTheTimeTextAsANumber) {
    const struct {
        const char* text;
        double time;
    } cases[] = {
        {"1378317200", 1378317200},
        {"007", 7},
        {"999999999999999", 999999999999999.0},
        {"9007199254740993", 9007199254740992.0},
        {" 12 ", 12},
        {"-5", -5},
        {"1.5", 1.5},
        {"1e3", 1000},
        {"", 0},
        {"12a", 0},
        {"soon", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MixedRecordCollection::timeOf(QString::fromLatin1(c.text)), c.time);
    }
}
