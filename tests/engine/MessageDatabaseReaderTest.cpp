/*
 * Tests MessageDatabaseReader on the message database layouts of several system versions. 4.x and
 * 5.x read the older group schema, with 5.x adding iMessage rows and archived attachment lists;
 * 6.x to 8.x read the handle schema; other versions read nothing. A reader takes its Options and
 * MessageReadPolicy before open. Then countMessages, readSms and readIMessage, the last two
 * through the shared test helpers, return rows with text, dates, address, flag codes and pictures,
 * and the log shows which steps ran. The streaming and mixed policies must yield the same
 * messages, and MixedRecordCollection turns rows into keyed records.
 */
#include "engine/MessageDatabaseReader.h"

#include "engine/MixedRecordCollection.h"
#include "platform/foundation/Paths.h"
#include "tests/common/PinnedTimeZone.h"
#include "tests/engine/MessageDbTestSupport.h"

#include <QFile>

namespace {

using Reader = MessageDatabaseReader;

// The export options and the run's policy a reader is set up with.
struct ReadSetup {
    // Export options: exportImages controls picture lookup; dateSelector with fromDate and toDate
    // sets the date range.
    Reader::Options options;
    // Points at one of the two shared policy objects; streaming is the default.
    const MessageReadPolicy* policy = &MessageReadPolicy::streaming();

    // Compares addresses, so only the object returned by MessageReadPolicy::mixed() counts as the
    // mixed run.
    bool mixedRun() const { return policy == &MessageReadPolicy::mixed(); }
    // Settings are applied before open, in the same order OpenReader uses.
    void apply(Reader& reader) const {
        reader.setOptions(options);
        reader.setPolicy(*policy);
    }
};

struct OpenReader {
    OpenReader(const QString& version, const QString& sql, const ReadSetup& setup = {})
        : fixture(version, sql) {
        setup.apply(reader);
        // If the fixture failed to build, && skips open and opened stays false.
        opened = fixture.built && reader.open(fixture.dbPath);
    }
    MessageDbFixture fixture;
    Reader reader;
    bool opened = false;
};

// streaming() with images on is what the picture tests use.
ReadSetup streaming(bool images = false) {
    ReadSetup s;
    s.options.exportImages = images;
    return s;
}

ReadSetup mixed(bool images = false) {
    ReadSetup s = streaming(images);
    s.policy = &MessageReadPolicy::mixed();
    return s;
}

// A range ends one day after toDate, so callers pass the last wanted second minus 86400. For
// example, range(1300000000, 1300000100 - 86400) keeps rows up to 1300000100.
ReadSetup range(qint64 from, qint64 to,
                const MessageReadPolicy& policy = MessageReadPolicy::streaming()) {
    ReadSetup s;
    s.policy = &policy;
    s.options.dateSelector = true;
    s.options.fromDate = from;
    s.options.toDate = to;
    return s;
}

} // namespace

TEST(MessageDatabaseReader, OldSchemaConversationReadsAllGroupsInOneDateOrder) {
    OpenReader r(QStringLiteral("4.3.5"), QStringLiteral("sms4.sql"));
    ASSERT_TRUE(r.opened);
    // readSms takes a list of conversations, each a list of group ids. Here one conversation spans
    // groups 7 and 9 and is read as one date-ordered run.
    const auto rows = readSms(r.reader, {{QStringLiteral("7"), QStringLiteral("9")}});

    // Rows 5 (bad text), 6 (no address) and 8 (no date) fail the row tests.
    EXPECT_EQ(texts(rows),
              (QStringList{
                  QStringLiteral("Hello from group seven"),
                  QStringLiteral("Group nine, in between"), QStringLiteral("Reply in seven"),
                  QStringLiteral("Just outside the range"), QStringLiteral("MMS body\n\nPart text"),
                  QString(), QStringLiteral("Photo without parts"),
                  QStringLiteral("Broken part text"), QStringLiteral("Unknown part type")}));
    // Flag codes come back as decimal text.
    EXPECT_EQ(flags(rows),
              (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("2"),
                           QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2")}));
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_FALSE(rows[5].row.text.isNull()) << "a NULL SMS text becomes the empty text";
    // Only the first row of the whole conversation is marked first, even though the next row
    // belongs to another group.
    EXPECT_TRUE(rows[0].row.firstInConversation);
    EXPECT_FALSE(rows[1].row.firstInConversation);
    EXPECT_EQ(rows[0].row.date, QStringLiteral("2011-03-13 07:06:40"));
    // simpledate holds the raw seconds, and date is their formatted local-time text.
    EXPECT_EQ(rows[0].row.simpledate, QStringLiteral("1300000000"));
    EXPECT_EQ(rows[0].row.address, QStringLiteral("+15551230001"));
    EXPECT_EQ(rows[0].row.rowid, 1);

    // MMS: parts found (12, 21, 22) or a subject (20).
    EXPECT_FALSE(rows[0].row.mms);
    EXPECT_TRUE(rows[4].row.mms);
    // partGroupId is the group whose parts folder holds the MMS pictures.
    EXPECT_EQ(rows[4].row.partGroupId, 9);
    EXPECT_TRUE(rows[6].row.mms);
    EXPECT_EQ(rows[6].row.subject, QStringLiteral("Holiday"));
    // A subject alone makes the row an MMS; with no parts found, partGroupId is -1.
    EXPECT_EQ(rows[6].row.partGroupId, -1);
    EXPECT_TRUE(rows[7].row.mms);
    EXPECT_TRUE(rows[8].row.mms);
    // The null text of row 5 is reported in the log.
    EXPECT_TRUE(MessageDbFixture::logLines().contains(QStringLiteral("DEV:NIL TEXT")));
}

TEST(MessageDatabaseReader, OldSchemaDateFilterAppliesToEveryGroupAndEndsOneDayAfterRange) {
    // The range [1300000000, 1300000100 - 86400] keeps rows up to 1300000100 inclusive.
    OpenReader r(QStringLiteral("4.2"), QStringLiteral("sms4.sql"),
                 range(1300000000, 1300000100 - 86400));
    ASSERT_TRUE(r.opened);
    const auto rows = readSms(r.reader, {{QStringLiteral("7"), QStringLiteral("9")}});
    EXPECT_EQ(texts(rows), (QStringList{QStringLiteral("Hello from group seven"),
                                        QStringLiteral("Group nine, in between"),
                                        QStringLiteral("Reply in seven")}));
    // countMessages applies the date range but not the row tests, so it counts one more row than
    // is read.
    EXPECT_EQ(r.reader.countMessages({{QStringLiteral("7"), QStringLiteral("9")}}, {}), 4)
        << "counting keeps rows the row tests later drop (5)";
}

TEST(MessageDatabaseReader, LocalOffsetShiftsDateTextAndFilter) {
    OpenReader r(QStringLiteral("4.3"), QStringLiteral("sms4.sql"),
                 range(1300003600, 1300003700 - 86400));
    // The zone is pinned after the reader is built and opened, so the offset is applied when rows
    // are read.
    const PinnedTimeZone zone(QTimeZone(3600));
    ASSERT_TRUE(r.opened);
    const auto rows = readSms(r.reader, {{QStringLiteral("7")}});
    ASSERT_EQ(texts(rows), (QStringList{QStringLiteral("Hello from group seven"),
                                        QStringLiteral("Reply in seven")}));
    // The date text moves by the hour, from 07:06:40 to 08:06:40, while simpledate stays
    // unshifted.
    EXPECT_EQ(rows[0].row.date, QStringLiteral("2011-03-13 08:06:40"));
    EXPECT_EQ(rows[0].row.simpledate, QStringLiteral("1300000000"));
}

// Each date takes its own zone offset: a July message keeps its summer-time hour next to a
// December one, in the header and in the date range, and a sent MMS without an address of its
// own belongs to its group's correspondent with its text part.
TEST(MessageDatabaseReader, EveryDateTakesItsOwnOffsetAndTheSentMmsKeepsItsGroup) {
    const PinnedTimeZone zone("Europe/Berlin");
    OpenReader all(QStringLiteral("5.1"), QStringLiteral("device_old.sql"));
    ASSERT_TRUE(all.opened);
    const auto rows = readSms(all.reader, {{QStringLiteral("1")}});
    ASSERT_EQ(rows.size(), 3u);
    // July and December rows are each formatted with their own offset.
    EXPECT_EQ(rows[0].row.date, QStringLiteral("2012-07-15 14:00:00"));
    EXPECT_EQ(rows[1].row.date, QStringLiteral("2012-12-15 13:00:00"));
    EXPECT_EQ(rows[2].row.address, QStringLiteral("+19195790479"));
    // An MMS joins its body and its text part with a blank line; here the body is empty.
    EXPECT_EQ(rows[2].row.text, QStringLiteral("\n\nSent MMS text part"));
    EXPECT_TRUE(rows[2].row.mms);

    // Ranges on 15 July (local seconds; a range ends one day after its end date). The message is
    // at 14:00 summer time; read with the winter offset it would be 13:00 and fall the other way.
    const qint64 july15 = 1342310400; // 2012-07-15 00:00
    OpenReader day(QStringLiteral("5.1"), QStringLiteral("device_old.sql"),
                   range(july15 + 13 * 3600 + 1800, july15 + 14 * 3600 + 1800 - 86400));
    ASSERT_TRUE(day.opened);
    EXPECT_EQ(texts(readSms(day.reader, {{QStringLiteral("1")}})),
              QStringList{QStringLiteral("Old layout summer message")});
    OpenReader before(QStringLiteral("5.1"), QStringLiteral("device_old.sql"),
                      range(july15, july15 + 13 * 3600 + 1800 - 86400));
    ASSERT_TRUE(before.opened);
    EXPECT_TRUE(readSms(before.reader, {{QStringLiteral("1")}}).empty())
        << "14:00 local is after a range that ends at 13:30";
}

TEST(MessageDatabaseReader, MmsPicturesAreFolderEntriesStartingWithRowIdAndEndingInJpg) {
    OpenReader r(QStringLiteral("4.3"), QStringLiteral("sms4.sql"), streaming(true));
    ASSERT_TRUE(r.opened);
    const auto rows = readSms(r.reader, {{QStringLiteral("7"), QStringLiteral("9")}});
    ASSERT_EQ(rows.size(), 9u);
    const QString folder = QStringLiteral("/var/mobile/Library/SMS/Parts/9/12");
    // Folder entries count when their names begin with the row id as text and end in .jpg:
    // "124-2.jpg" also begins with "12".
    EXPECT_EQ(phonePaths(rows[4].pictures), (QStringList{folder + QStringLiteral("/12-1.jpg"),
                                                         folder + QStringLiteral("/124-2.jpg")}));
    // localPath is the phone path mapped into the sandbox.
    EXPECT_EQ(rows[4].pictures.value(0).localPath,
              r.fixture.sandbox->phonePath(folder + QStringLiteral("/12-1.jpg")));
    EXPECT_TRUE(QFile::exists(rows[4].pictures.value(1).localPath));
    // The subject-only MMS has no parts folder, so it has no pictures.
    EXPECT_TRUE(rows[6].pictures.isEmpty());
    EXPECT_TRUE(rows[0].pictures.isEmpty());
    // An MMS whose parts folder is empty or missing logs this line.
    EXPECT_TRUE(MessageDbFixture::logLines().contains(QStringLiteral("DEV:NO FILES IN PATH")));
}

TEST(MessageDatabaseReader, MmsPartsFolderName) {
    // The first number is written in hex as 32 bits, so -1 gives ffffffff and 26 gives 1a. The
    // second number 20 becomes 04, while 12 stays 12.
    EXPECT_EQ(Reader::mmsPartsFolder(-1, 20),
              QStringLiteral("/var/mobile/Library/SMS/Parts/ffffffff/04"));
    EXPECT_EQ(Reader::mmsPartsFolder(26, 12),
              QStringLiteral("/var/mobile/Library/SMS/Parts/1a/12"));
    // A leading ~ expands to /var/mobile; absolute paths stay as they are.
    EXPECT_EQ(Reader::attachmentPath(QStringLiteral("~/a/b.jpg")),
              QStringLiteral("/var/mobile/a/b.jpg"));
    EXPECT_EQ(Reader::attachmentPath(QStringLiteral("/x/y.jpg")), QStringLiteral("/x/y.jpg"));
}

TEST(MessageDatabaseReader, ExportImagesOffLooksForNoPicture) {
    OpenReader r(QStringLiteral("4.3"), QStringLiteral("sms4.sql"), streaming(false));
    ASSERT_TRUE(r.opened);
    // Group 9 holds MMS rows, and still no picture lookup happens.
    const auto rows = readSms(r.reader, {{QStringLiteral("9")}});
    for (const ReadRow& row : rows) {
        EXPECT_TRUE(row.pictures.isEmpty());
    }
    // The MMS line is never logged, because the picture lookup is skipped entirely.
    EXPECT_FALSE(MessageDbFixture::logLines().contains(QStringLiteral("DEV:IT's MMS!")));
}

TEST(MessageDatabaseReader, Generation4CountsSmsOnlyAndReadsNoIMessage) {
    OpenReader r(QStringLiteral("4.3"), QStringLiteral("sms4.sql"));
    ASSERT_TRUE(r.opened);
    const QList<QStringList> gids{{QStringLiteral("7"), QStringLiteral("9")},
                                  {QStringLiteral("11")}};
    // On 4.x the iMessage identifiers add nothing, so 14 is the SMS count of both conversations.
    EXPECT_EQ(r.reader.countMessages(gids, {{QStringLiteral("anna@example.com")}}), 14);
    EXPECT_TRUE(readIMessage(r.reader, {{QStringLiteral("anna@example.com")}}).empty());
    const QStringList log = MessageDbFixture::logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("DEV:WE SHOULD EXTRACT 14 MESSAGES")));
    // Joining the log lines finds the error text anywhere within a line.
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("COUNTER ERROR")));
}

TEST(MessageDatabaseReader, GroupChatRowsCarryEachSendersAddress) {
    OpenReader r(QStringLiteral("4.3"), QStringLiteral("sms4.sql"));
    ASSERT_TRUE(r.opened);
    const auto rows = readSms(r.reader, {{QStringLiteral("11")}});
    ASSERT_EQ(rows.size(), 3u);
    // Each row of a group chat keeps its own sender's address, not the conversation's.
    EXPECT_EQ(rows[0].row.address, QStringLiteral("+15551230002"));
    EXPECT_EQ(rows[1].row.address, QStringLiteral("+15551230003"));
    EXPECT_EQ(rows[2].row.flag, QStringLiteral("3"));
}

TEST(MessageDatabaseReader, Generation5IMessageRowsAndAttachmentLists) {
    OpenReader r(QStringLiteral("5.1.1"), QStringLiteral("sms5.sql"), streaming(true));
    ASSERT_TRUE(r.opened);
    const auto rows = readIMessage(r.reader, {{QStringLiteral("anna@example.com")}});
    // 41 (no text) and 47 (bad text) are not exported.
    EXPECT_EQ(texts(rows),
              (QStringList{QStringLiteral("Before the range"), QStringLiteral("Two attachments"),
                           QStringLiteral("Damaged list"), QStringLiteral("Mutable list"),
                           QStringLiteral("Escaping path"), QStringLiteral("A lone string")}));
    ASSERT_EQ(rows.size(), 6u);
    // The reader chose different flag codes for rows 1 and 2.
    EXPECT_EQ(rows[1].row.flag, QStringLiteral("36869"));
    EXPECT_EQ(rows[2].row.flag, QStringLiteral("12289"));
    // The reader adds 978307200 to the stored iMessage date to get simpledate.
    EXPECT_EQ(rows[1].row.simpledate, QString::number(322000000LL + 978307200LL));
    EXPECT_EQ(rows[1].row.date, QStringLiteral("2011-03-16 20:26:40"));
    EXPECT_EQ(rows[1].row.address, QStringLiteral("anna@example.com"));

    EXPECT_EQ(
        phonePaths(rows[1].pictures),
        QStringList{QStringLiteral("/var/mobile/Library/SMS/Attachments/ab/01/IMG_0001.jpg")});
    EXPECT_TRUE(QFile::exists(rows[1].pictures.value(0).localPath));
    // The damaged list gives no pictures and one CRITICAL log line, and the row itself is still
    // exported.
    EXPECT_TRUE(rows[2].pictures.isEmpty());
    EXPECT_EQ(
        phonePaths(rows[3].pictures),
        QStringList{QStringLiteral("/var/mobile/Library/SMS/Attachments/cd/02/IMG_0002.jpg")});
    ASSERT_EQ(rows[4].pictures.size(), 1);
    // The picture is kept, but its localPath stays empty because the path resolves outside the
    // sandbox root.
    EXPECT_TRUE(rows[4].pictures[0].localPath.isEmpty()) << "a path leaving the root is missing";
    // An archive holding a lone string is not a list and logs no error.
    EXPECT_TRUE(rows[5].pictures.isEmpty());

    const QStringList log = MessageDbFixture::logLines();
    EXPECT_EQ(log.filter(QStringLiteral("CRITICAL:")).size(), 1) << "only the damaged list";
    EXPECT_TRUE(log.contains(QStringLiteral("DEV:IOS 5 IMESSAG")));
}

TEST(MessageDatabaseReader, Generation5DecodesListsEvenWithExportImagesOff) {
    OpenReader r(QStringLiteral("5.0"), QStringLiteral("sms5.sql"), mixed(false));
    ASSERT_TRUE(r.opened);
    const auto rows = readIMessage(r.reader, {{QStringLiteral("anna@example.com")}});
    EXPECT_EQ(rows.size(), 6u);
    for (const ReadRow& row : rows) {
        EXPECT_TRUE(row.pictures.isEmpty());
    }
    const QStringList log = MessageDbFixture::logLines();
    // Lists are decoded even without picture export: the damaged list still logs CRITICAL once,
    // and each of the six rows logs the f_data line.
    EXPECT_EQ(log.filter(QStringLiteral("CRITICAL:")).size(), 1);
    EXPECT_EQ(log.filter(QStringLiteral("DEV:f_data not nil")).size(), 6);
    EXPECT_TRUE(log.contains(QStringLiteral("iMessage export end")));
}

TEST(MessageDatabaseReader, Generation5SmsAndIMessageCounts) {
    OpenReader r(QStringLiteral("5.1"), QStringLiteral("sms5.sql"),
                 range(1300307200 - 60, 1300307200 + 240 - 86400));
    ASSERT_TRUE(r.opened);
    // SMS group 5 has no row in this range; anna has 40 to 44 (41 counted though not exported).
    EXPECT_EQ(
        r.reader.countMessages({{QStringLiteral("5")}}, {{QStringLiteral("anna@example.com")}}), 5);
    const auto rows = readIMessage(r.reader, {{QStringLiteral("anna@example.com")}});
    // One fewer than counted, because row 41 has no text.
    EXPECT_EQ(rows.size(), 4u);
}

TEST(MessageDatabaseReader, Generation5MmsWithSubjectAndTextPart) {
    OpenReader r(QStringLiteral("5.1"), QStringLiteral("sms5.sql"), streaming(true));
    ASSERT_TRUE(r.opened);
    const auto rows = readSms(r.reader, {{QStringLiteral("6")}});
    ASSERT_EQ(rows.size(), 2u);
    // Body and text part are joined by a blank line.
    EXPECT_EQ(rows[1].row.text, QStringLiteral("Hello group\n\nSee the photo"));
    EXPECT_EQ(rows[1].row.subject, QStringLiteral("Party"));
    EXPECT_TRUE(rows[1].row.mms);
    // An MMS whose parts folder is missing gets no pictures and is still read.
    EXPECT_TRUE(rows[1].pictures.isEmpty()) << "folder Parts/6/11 does not exist";
}

TEST(MessageDatabaseReader, HandleSchemaSmsFlagCodes) {
    OpenReader r(QStringLiteral("6.1.3"), QStringLiteral("sms6.sql"), streaming(true));
    ASSERT_TRUE(r.opened);
    const auto rows = readSms(r.reader, {{QStringLiteral("1")}});
    EXPECT_EQ(texts(rows),
              (QStringList{QStringLiteral("SMS received"), QStringLiteral("SMS sent"), QString(),
                           QStringLiteral("Picture message"), QStringLiteral("Read and sent"),
                           QStringLiteral("Attachment without subject")}));
    EXPECT_EQ(flags(rows),
              (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2"),
                           QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2")}));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].row.address, QStringLiteral("+15551230001"));
    // The handle schema dates come out in the same text form as the old schema's.
    EXPECT_EQ(rows[0].row.date, QStringLiteral("2013-09-04 15:06:40"));
    EXPECT_EQ(rows[0].row.simpledate, QStringLiteral("1378307200"));
    EXPECT_TRUE(rows[3].row.mms);
    EXPECT_FALSE(rows[0].row.mms);
    // Only image attachments with a file name and type count.
    EXPECT_EQ(
        phonePaths(rows[3].pictures),
        QStringList{QStringLiteral("/var/mobile/Library/SMS/Attachments/0a/10/A-1/IMG_0101.jpg")});
    // The streaming run looks for pictures on the subject-less row 5 as well.
    EXPECT_EQ(rows[5].pictures.size(), 1) << "the streaming run looks at every SMS row";

    const QStringList log = MessageDbFixture::logLines();
    // The group id is bound as a statement parameter, as this log line shows.
    EXPECT_TRUE(log.contains(QStringLiteral("DEV:Binding GID 1")));
    EXPECT_TRUE(log.contains(QStringLiteral("DEV:SQL STATUS AFTER SMS 101")));
}

TEST(MessageDatabaseReader, MixedRunLooksForSmsPicturesOnlyWithSubject) {
    OpenReader r(QStringLiteral("6.1"), QStringLiteral("sms6.sql"), mixed(true));
    ASSERT_TRUE(r.opened);
    const auto rows = readSms(r.reader, {{QStringLiteral("1")}});
    ASSERT_EQ(rows.size(), 6u);
    // The mixed run finds the picture of the row with a subject but skips row 5, which has none.
    EXPECT_EQ(rows[3].pictures.size(), 1);
    EXPECT_TRUE(rows[5].pictures.isEmpty());
}

TEST(MessageDatabaseReader, HandleSchemaIMessageConversationsWithCodesAndPictures) {
    OpenReader r(QStringLiteral("6.1"), QStringLiteral("sms6.sql"), streaming(true));
    ASSERT_TRUE(r.opened);
    // Two conversations; the first row of the second is marked first.
    const auto rows = readIMessage(r.reader, {{QStringLiteral("2")}, {QStringLiteral("3")}});
    EXPECT_EQ(texts(rows),
              (QStringList{QStringLiteral("iMessage in"), QStringLiteral("iMessage out"),
                           QStringLiteral("iMessage unmarked"),
                           QStringLiteral("First to Anna, unmarked")}));
    // Rows with neither mark and is_from_me unset get the same code as the incoming row.
    EXPECT_EQ(flags(rows), (QStringList{QStringLiteral("12289"), QStringLiteral("36869"),
                                        QStringLiteral("12289"), QStringLiteral("12289")}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[3].row.firstInConversation);
    EXPECT_EQ(rows[3].row.address, QStringLiteral("anna@example.com"));
    // A PNG by absolute path and a relative path, which resolves to nothing.
    ASSERT_EQ(rows[0].pictures.size(), 2);
    EXPECT_TRUE(QFile::exists(rows[0].pictures[0].localPath));
    // The relative path keeps its picture entry but gets no localPath.
    EXPECT_TRUE(rows[0].pictures[1].localPath.isEmpty());

    const QStringList log = MessageDbFixture::logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("DEV:image/png")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "DEV:Found image /var/mobile/Library/SMS/Attachments/0d/13/A-4/IMG_0201.png")));
    EXPECT_TRUE(log.contains(QStringLiteral("iMessage export end")));
}

// A row with neither the read nor the sent mark (an unread received message, a sent one that
// failed) is decided by is_from_me, also right after a conversation that ended with a sent row.
TEST(MessageDatabaseReader, RowWithNeitherMarkTakesItsDirectionFromIsFromMe) {
    // Both policies must read the same flags; SCOPED_TRACE names the run in failures.
    for (const ReadSetup& setup : {streaming(), mixed()}) {
        SCOPED_TRACE(setup.mixedRun() ? "mixed" : "streaming");
        MessageDbFixture fixture(QStringLiteral("7.1"), QStringLiteral("sms6.sql"));
        // The new rows have is_read 0. 801 is sent, 802 is unread and incoming, 803 and 302 have
        // is_from_me 1 but no sent mark. Deleting ROWID 203 leaves Anna's conversation ending in a
        // sent row, so 302 directly follows it.
        ASSERT_TRUE(fixture.execute(
            "DELETE FROM message WHERE handle_id IN (4, 5) OR ROWID = 203;"
            "INSERT INTO message (ROWID, guid, text, handle_id, service, date, is_from_me,"
            " is_read, is_sent) VALUES"
            " (801, 'D-1', 'sent to four', 4, 'SMS', 400010000, 1, 0, 1),"
            " (802, 'D-2', 'unread from five', 5, 'SMS', 400010100, 0, 0, 0),"
            " (803, 'D-3', 'failed to five', 5, 'SMS', 400010200, 1, 0, 0),"
            " (302, 'D-4', 'failed to Anna', 3, 'iMessage', 400002100, 1, 0, 0);"));
        Reader reader;
        setup.apply(reader);
        ASSERT_TRUE(reader.open(fixture.dbPath));
        const auto sms = readSms(reader, {{QStringLiteral("4")}, {QStringLiteral("5")}});
        // 803 with is_from_me 1 takes the sent code 3 like 801; 802 takes 2.
        EXPECT_EQ(flags(sms),
                  (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("3")}));
        const auto iMessage = readIMessage(reader, {{QStringLiteral("2")}, {QStringLiteral("3")}});
        EXPECT_EQ(texts(iMessage),
                  (QStringList{QStringLiteral("iMessage in"), QStringLiteral("iMessage out"),
                               QStringLiteral("First to Anna, unmarked"),
                               QStringLiteral("failed to Anna")}));
        // The failed iMessage 302 takes the same code as the outgoing row.
        EXPECT_EQ(flags(iMessage), (QStringList{QStringLiteral("12289"), QStringLiteral("36869"),
                                                QStringLiteral("12289"), QStringLiteral("36869")}));
    }
}

TEST(MessageDatabaseReader, IdentifiersAreBoundNotWrittenIntoStatements) {
    OpenReader r(QStringLiteral("6.1"), QStringLiteral("sms6.sql"));
    ASSERT_TRUE(r.opened);
    // A deleted handle row gives no address and so no row; text that is not an id matches nothing.
    EXPECT_TRUE(readSms(r.reader, {{QStringLiteral("50")}}).empty());
    // Ids are bound as parameters, so text holding SQL matches no row and counts nothing.
    EXPECT_TRUE(readSms(r.reader, {{QStringLiteral("1 OR 1=1")}}).empty());
    EXPECT_TRUE(readIMessage(r.reader, {{QStringLiteral("2 OR 1=1")}}).empty());
    EXPECT_TRUE(readIMessage(r.reader, {{QStringLiteral("0) OR (1=1")}}).empty());
    EXPECT_EQ(r.reader.countMessages({{QStringLiteral("1 OR 1=1")}}, {}), 0);
}

TEST(MessageDatabaseReader, HandleSchemaDateFilterKeepsEndDayInclusive) {
    // 400000100 + 978307200 is the last second kept.
    const qint64 last = 400000100LL + 978307200LL;
    OpenReader r(QStringLiteral("8.4"), QStringLiteral("sms6.sql"),
                 range(last - 100, last - 86400));
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(texts(readSms(r.reader, {{QStringLiteral("1")}})),
              (QStringList{QStringLiteral("SMS received"), QStringLiteral("SMS sent")}));
    // One SMS row and one iMessage row fall inside the range.
    EXPECT_EQ(r.reader.countMessages({{QStringLiteral("1")}}, {{QStringLiteral("2")}}), 2);
}

// Dates no clock holds (the largest and smallest integers, a real past them) are unknown dates
// in every layout and both runs: their rows are left out, with or without a date range, and the
// others stay. A range may end past 2038, beyond 32-bit seconds.
TEST(MessageDatabaseReader, RowsDatedBeyondTheClockAreLeftOutAndTheOthersKept) {
    const PinnedTimeZone zone("Asia/Tokyo");
    // 2208988800 is above 2147483647, the largest signed 32-bit value, so the range end needs
    // 64-bit seconds.
    const qint64 year2040 = 2208988800;
    for (const char* version : {"4.3", "5.1", "7.1"}) {
        // Only the 7.1 case uses the handle schema, where iMessage conversations are named by
        // handle id instead of by address.
        const bool handleSchema = *version == '7';
        const QList<QStringList> sms{{QStringLiteral("1")}};
        const QList<QStringList> iMessage{
            {handleSchema ? QStringLiteral("2") : QStringLiteral("far@example.com")}};
        // 4.x reads no iMessage rows, so its expected list is empty.
        const QStringList iMessageTexts =
            *version == '4' ? QStringList() : QStringList{QStringLiteral("Blue near")};
        for (const ReadSetup& setup : {streaming(true), mixed(true), range(0, year2040),
                                       range(0, year2040, MessageReadPolicy::mixed())}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                             .arg(QString::fromLatin1(version))
                             .arg(QLatin1String(setup.mixedRun() ? "mixed" : "streaming"))
                             .arg(setup.options.dateSelector)
                             .toStdString());
            OpenReader r(QString::fromLatin1(version), QStringLiteral("sms_far_dates.sql"), setup);
            ASSERT_TRUE(r.opened);
            EXPECT_EQ(texts(readSms(r.reader, sms)), QStringList{QStringLiteral("Near")});
            EXPECT_EQ(texts(readIMessage(r.reader, iMessage)), iMessageTexts);
            // Counts are checked only with a range, where they must match the rows read: one SMS
            // plus the iMessage rows.
            if (setup.options.dateSelector) {
                EXPECT_EQ(r.reader.countMessages(sms, iMessage), 1 + iMessageTexts.size());
            }
        }
    }
}

// One layout's expectations: the version, the SQL script, the texts read and the phone path of the
// first iMessage picture.
struct GenerationCase {
    const char* version;
    const char* sql;
    QStringList smsTexts;
    QStringList iMessageTexts;
    QString picture;
};

class HandleSchemaGenerations : public ::testing::TestWithParam<GenerationCase> {};

TEST_P(HandleSchemaGenerations, ReadSmsIMessageAndPictures) {
    const GenerationCase& c = GetParam();
    OpenReader r(QString::fromLatin1(c.version), QString::fromLatin1(c.sql), streaming(true));
    ASSERT_TRUE(r.opened);
    // Three SMS rows in handle 1 plus two iMessage rows in handle 2.
    EXPECT_EQ(r.reader.countMessages({{QStringLiteral("1")}}, {{QStringLiteral("2")}}), 5);
    const auto sms = readSms(r.reader, {{QStringLiteral("1")}});
    const auto imsg = readIMessage(r.reader, {{QStringLiteral("2")}});
    EXPECT_EQ(texts(sms), c.smsTexts);
    EXPECT_EQ(texts(imsg), c.iMessageTexts);
    ASSERT_EQ(sms.size(), 3u);
    ASSERT_EQ(imsg.size(), 2u);
    EXPECT_EQ(flags(sms),
              (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2")}));
    EXPECT_EQ(flags(imsg), (QStringList{QStringLiteral("12289"), QStringLiteral("36869")}));
    // The third SMS row is the MMS with one existing picture.
    ASSERT_EQ(sms[2].pictures.size(), 1);
    EXPECT_TRUE(QFile::exists(sms[2].pictures[0].localPath));
    ASSERT_EQ(imsg[0].pictures.size(), 1);
    EXPECT_EQ(imsg[0].pictures[0].phonePath, c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    MessageDatabaseReader, HandleSchemaGenerations,
    ::testing::Values(
        GenerationCase{
            "7.1.2",
            "sms7.sql",
            {QStringLiteral("Text from the SMS side"), QStringLiteral("Answer by SMS"),
             QStringLiteral("Photo by MMS")},
            {QStringLiteral("Blue bubble in"), QStringLiteral("Blue bubble out")},
            QStringLiteral("/var/mobile/Library/SMS/Attachments/27/07/AT7-2/IMG_7002.png")},
        GenerationCase{
            "8.0",
            "sms8.sql",
            {QStringLiteral("Text from the SMS side"), QStringLiteral("Answer by SMS"),
             QStringLiteral("Photo by MMS")},
            {QStringLiteral("Blue bubble in"), QStringLiteral("Blue bubble out")},
            QStringLiteral("/var/mobile/Library/SMS/Attachments/28/08/AT8-2/IMG_8002.png")}),
    [](const ::testing::TestParamInfo<GenerationCase>& info) {
        // The first character of the version names the case, giving Generation7 and Generation8.
        return std::string("Generation") + info.param.version[0];
    });

TEST(MessageDatabaseReader, UnknownGenerationReadsAndCountsNothing) {
    for (const QString& version :
         {QStringLiteral("9.0"), QStringLiteral("3.1"), QStringLiteral("x")}) {
        OpenReader r(version, QStringLiteral("sms6.sql"));
        // The database opens, but an unknown version selects no layout.
        ASSERT_TRUE(r.opened);
        EXPECT_EQ(r.reader.countMessages({{QStringLiteral("1")}}, {{QStringLiteral("2")}}), 0);
        EXPECT_TRUE(readSms(r.reader, {{QStringLiteral("1")}}).empty());
        EXPECT_TRUE(readIMessage(r.reader, {{QStringLiteral("2")}}).empty());
    }
}

TEST(MessageDatabaseReader, BrokenDatabasesGiveNoRowsAndNoCrash) {
    TestSandbox sandbox(QStringLiteral("6.1"));
    Reader reader;
    // A missing file and an empty path both fail to open; the reader then still answers with zero
    // and no rows.
    EXPECT_FALSE(reader.open(sandbox.root() + QStringLiteral("/missing.db")));
    EXPECT_FALSE(reader.open(QString()));
    EXPECT_EQ(reader.countMessages({{QStringLiteral("1")}}, {{QStringLiteral("2")}}), 0);
    EXPECT_TRUE(readSms(reader, {{QStringLiteral("1")}}).empty());

    const QString garbage = sandbox.root() + QStringLiteral("/garbage.db");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // The checks run only if open accepts the file; either outcome passes, but reading the file
    // must then fail with a counter error.
    if (reader.open(garbage)) {
        EXPECT_EQ(reader.countMessages({{QStringLiteral("1")}}, {}), 0);
        EXPECT_TRUE(readSms(reader, {{QStringLiteral("1")}}).empty());
        EXPECT_TRUE(readIMessage(reader, {{QStringLiteral("2")}}).empty());
        EXPECT_FALSE(
            MessageDbFixture::logLines().filter(QStringLiteral("SEVERE:COUNTER ERROR")).isEmpty());
    }
}

TEST(MessageDatabaseReader, MissingTablesGiveNoRows) {
    // An old-schema file read as the handle schema, and the reverse.
    OpenReader handle(QStringLiteral("6.1"), QStringLiteral("sms4.sql"), streaming(true));
    ASSERT_TRUE(handle.opened);
    EXPECT_TRUE(readSms(handle.reader, {{QStringLiteral("7")}}).empty());
    EXPECT_TRUE(readIMessage(handle.reader, {{QStringLiteral("7")}}).empty());

    OpenReader old(QStringLiteral("5.1"), QStringLiteral("sms6.sql"), streaming(true));
    ASSERT_TRUE(old.opened);
    EXPECT_TRUE(readSms(old.reader, {{QStringLiteral("1")}}).empty());
    EXPECT_TRUE(readIMessage(old.reader, {{QStringLiteral("1")}}).empty());
    // Generation 4 without the madrid tables: the list of an iOS-4 file is not consulted.
    OpenReader four(QStringLiteral("5.0"), QStringLiteral("sms4.sql"), streaming(true));
    ASSERT_TRUE(four.opened);
    // 5.0 reads the SMS part of an older file, and its missing iMessage tables yield no iMessage
    // rows.
    EXPECT_EQ(readSms(four.reader, {{QStringLiteral("9")}}).size(), 3u);
    EXPECT_TRUE(readIMessage(four.reader, {{QStringLiteral("anna@example.com")}}).empty());
}

// The two runs' policies change the trail and where pictures are looked for, never which rows
// are messages or what they say, in any layout.
TEST(MessageDatabaseReader, BothRunsReadTheSameMessagesInEveryGeneration) {
    struct Case {
        const char* version;
        const char* sql;
        QList<QStringList> gids;
        QList<QStringList> guids;
    };
    const QList<Case> cases{
        {"4.3",
         "sms4.sql",
         {{QStringLiteral("7"), QStringLiteral("9")}, {QStringLiteral("11")}},
         {}},
        {"5.1", "sms5.sql", {{QStringLiteral("5")}}, {{QStringLiteral("anna@example.com")}}},
        {"6.1",
         "sms6.sql",
         {{QStringLiteral("1")}, {QStringLiteral("4")}},
         {{QStringLiteral("2")}, {QStringLiteral("3")}}},
        {"7.1.2", "sms7.sql", {{QStringLiteral("1")}}, {{QStringLiteral("2")}}},
        {"8.0", "sms8.sql", {{QStringLiteral("1")}}, {{QStringLiteral("2")}}},
    };
    // Joins the fields both runs must agree on into one string per row; pictures are left out
    // because the policies differ there.
    const auto described = [](const std::vector<ReadRow>& rows) {
        QStringList out;
        for (const ReadRow& r : rows) {
            out.append(QStringList{r.row.text, r.row.date, r.row.address, r.row.simpledate,
                                   r.row.flag, r.row.subject,
                                   QString::number(r.row.firstInConversation)}
                           .join(u'|'));
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        QList<QStringList> read[2];
        for (int run = 0; run < 2; ++run) {
            OpenReader r(QString::fromLatin1(c.version), QString::fromLatin1(c.sql),
                         run == 0 ? streaming() : mixed());
            ASSERT_TRUE(r.opened);
            read[run] = {described(readSms(r.reader, c.gids)),
                         described(readIMessage(r.reader, c.guids))};
        }
        // Guards against two empty results passing the equality check.
        EXPECT_FALSE(read[0][0].isEmpty());
        EXPECT_EQ(read[0], read[1]);
    }
}

TEST(MessageDatabaseReader, EmptyIdentifierEntryReadsNothing) {
    OpenReader r(QStringLiteral("5.1"), QStringLiteral("sms5.sql"));
    ASSERT_TRUE(r.opened);
    // A conversation with no ids reads nothing and counts nothing.
    EXPECT_TRUE(readSms(r.reader, {QStringList()}).empty());
    EXPECT_TRUE(readIMessage(r.reader, {QStringList()}).empty());
    EXPECT_EQ(r.reader.countMessages({QStringList()}, {QStringList()}), 0);
}

TEST(MessageDatabaseReader, MessageAndPictureRecordsByKind) {
    OpenReader r(QStringLiteral("6.1"), QStringLiteral("sms6.sql"), mixed(true));
    ASSERT_TRUE(r.opened);
    const auto sms = readSms(r.reader, {{QStringLiteral("1")}});
    ASSERT_EQ(sms.size(), 6u);
    // Builds the picture list by hand, with an empty first field and the given path.
    const auto recordsOf = [](const MessageRow& row, const QString& name, const char* picture) {
        QList<MessagePicture> pictures;
        if (picture) {
            pictures.append({QString(), QString::fromLatin1(picture)});
        }
        return MixedRecordCollection::recordsOf(row, name, pictures);
    };
    // Without pictures, recordsOf gives a single record.
    const auto smsRecord = recordsOf(sms[3].row, QStringLiteral("Alice"), nullptr).at(0);
    EXPECT_EQ(smsRecord.value(QStringLiteral("message")), QStringLiteral("Picture message"));
    EXPECT_EQ(smsRecord.value(QStringLiteral("name")), QStringLiteral("Alice"));
    EXPECT_EQ(smsRecord.value(QStringLiteral("mms")), QStringLiteral("1"));
    EXPECT_EQ(smsRecord.value(QStringLiteral("subject")), QStringLiteral("Photos"));
    EXPECT_EQ(smsRecord.value(QStringLiteral("rowid")), QStringLiteral("104"));
    EXPECT_EQ(smsRecord.value(QStringLiteral("flag")), QStringLiteral("2"));
    // A text record never carries the attachment key.
    EXPECT_FALSE(smsRecord.contains(QStringLiteral("attachment")));
    // Plain SMS records omit the mms and subject keys altogether.
    EXPECT_FALSE(recordsOf(sms[0].row, QString(), nullptr).at(0).contains(QStringLiteral("mms")));
    EXPECT_FALSE(
        recordsOf(sms[0].row, QString(), nullptr).at(0).contains(QStringLiteral("subject")));

    // For SMS, the picture record follows the text record.
    const auto smsRecords = recordsOf(sms[3].row, QStringLiteral("Alice"), "/p.jpg");
    ASSERT_EQ(smsRecords.size(), 2);
    EXPECT_EQ(smsRecords[0], smsRecord);
    const auto smsPicture = smsRecords[1];
    // The picture record has an empty message, keeps the row's id and subject, and holds the path
    // under attachment.
    EXPECT_EQ(smsPicture.value(QStringLiteral("message")), QString());
    EXPECT_TRUE(smsPicture.contains(QStringLiteral("message")));
    EXPECT_EQ(smsPicture.value(QStringLiteral("attachment")), QStringLiteral("/p.jpg"));
    EXPECT_EQ(smsPicture.value(QStringLiteral("rowid")), QStringLiteral("104"));
    EXPECT_EQ(smsPicture.value(QStringLiteral("subject")), QStringLiteral("Photos"));

    const auto imsg = readIMessage(r.reader, {{QStringLiteral("2")}});
    ASSERT_FALSE(imsg.empty());
    const auto imRecord = recordsOf(imsg[0].row, QStringLiteral("Bob"), nullptr).at(0);
    // iMessage records carry neither rowid nor mms.
    EXPECT_FALSE(imRecord.contains(QStringLiteral("rowid")));
    EXPECT_FALSE(imRecord.contains(QStringLiteral("mms")));
    // For iMessage, the picture record comes first and the text record second.
    const auto imRecords = recordsOf(imsg[0].row, QStringLiteral("Bob"), "/q.png");
    ASSERT_EQ(imRecords.size(), 2);
    EXPECT_EQ(imRecords[1], imRecord);
    const auto imPicture = imRecords[0];
    // QMap keeps its keys sorted, so the key list is alphabetical.
    EXPECT_EQ(
        imPicture.keys(),
        (QStringList{QStringLiteral("address"), QStringLiteral("attachment"),
                     QStringLiteral("date"), QStringLiteral("flag"), QStringLiteral("message"),
                     QStringLiteral("name"), QStringLiteral("simpledate")}));
    EXPECT_EQ(imPicture.value(QStringLiteral("flag")), QStringLiteral("12289"));

    const QStringList log = MessageDbFixture::logLines();
    // The mixed run logs the SMS address with this line prefix.
    EXPECT_TRUE(log.contains(QStringLiteral("DEV:OLD EXTRACTOR ADDRESS +15551230")));
}

TEST(MessageDatabaseReader, SampleDatabaseHoldsNonLatinTextsAndPictures) {
    // The simulator sandbox makes Reader::databasePath point at the sample database.
    TestSandbox sandbox(QStringLiteral("6.1"), QStringLiteral("iPhone Simulator"));
    // The sample's pictures live beside it, laid out as below /var/mobile.
    MessageDbFixture::copyTree(Paths::bundlePath() + QStringLiteral("/resources/sms6-pictures"),
                               sandbox.phonePath(QStringLiteral("/var/mobile")));
    Reader reader;
    streaming(true).apply(reader);
    ASSERT_TRUE(reader.open(Reader::databasePath()));
    const QList<QStringList> gids{{QStringLiteral("1")},
                                  {QStringLiteral("3")},
                                  {QStringLiteral("5")},
                                  {QStringLiteral("8")},
                                  {QStringLiteral("9")}};
    const QList<QStringList> guids{{QStringLiteral("2")},
                                   {QStringLiteral("4")},
                                   {QStringLiteral("6")},
                                   {QStringLiteral("7")},
                                   {QStringLiteral("10")}};
    // Counting and reading must agree on the sample's 34 messages.
    EXPECT_EQ(reader.countMessages(gids, guids), 34);
    const auto sms = readSms(reader, gids);
    const auto imsg = readIMessage(reader, guids);
    EXPECT_EQ(sms.size() + imsg.size(), 34u);
    const QString all = (texts(sms) + texts(imsg)).join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("\u0645\u0631\u062D\u0628\u0627")));       // Arabic
    EXPECT_TRUE(all.contains(QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442"))); // Cyrillic
    EXPECT_TRUE(all.contains(QStringLiteral("\u6765\u9031")));                         // Japanese
    int pictures = 0;
    for (const auto* rows : {&sms, &imsg}) {
        for (const ReadRow& row : *rows) {
            for (const auto& picture : row.pictures) {
                EXPECT_TRUE(QFile::exists(picture.localPath)) << picture.phonePath.toStdString();
                ++pictures;
            }
        }
    }
    // Three pictures in all, and every one of them exists in the sandbox.
    EXPECT_EQ(pictures, 3);
}

TEST(MessageDatabaseReader, MixedRecordsPutSmsPicturesAfterAndIMessagePicturesBefore) {
    OpenReader r(QStringLiteral("4.3"), QStringLiteral("sms4.sql"), mixed(true));
    ASSERT_TRUE(r.opened);
    QList<QMap<QString, QString>> sms;
    // pictures(row) is called inside the callback, while the row is being read.
    r.reader.readSmsConversations({{QStringLiteral("9")}}, [&](const MessageRow& row) {
        sms +=
            MixedRecordCollection::recordsOf(row, QStringLiteral("Name"), r.reader.pictures(row));
    });
    // Rows 4, 7 and the MMS 12 with its two pictures.
    ASSERT_EQ(sms.size(), 5);
    EXPECT_EQ(sms[2].value(QStringLiteral("message")), QStringLiteral("MMS body\n\nPart text"));
    for (int i : {3, 4}) {
        EXPECT_EQ(sms[i].value(QStringLiteral("mms")), QStringLiteral("1"));
        EXPECT_EQ(sms[i].value(QStringLiteral("rowid")), QStringLiteral("12"));
        EXPECT_TRUE(QFile::exists(sms[i].value(QStringLiteral("attachment"))));
    }

    OpenReader g6(QStringLiteral("6.1"), QStringLiteral("sms6.sql"), mixed(true));
    ASSERT_TRUE(g6.opened);
    QList<QMap<QString, QString>> imsg;
    g6.reader.readIMessageConversations({{QStringLiteral("2")}}, [&](const MessageRow& row) {
        imsg +=
            MixedRecordCollection::recordsOf(row, QStringLiteral("Bob"), g6.reader.pictures(row));
    });
    ASSERT_EQ(imsg.size(), 5);
    // The two picture records come before "iMessage in" and share its simpledate.
    EXPECT_TRUE(imsg[0].contains(QStringLiteral("attachment")));
    EXPECT_TRUE(imsg[1].contains(QStringLiteral("attachment")));
    EXPECT_EQ(imsg[2].value(QStringLiteral("message")), QStringLiteral("iMessage in"));
    EXPECT_EQ(imsg[0].value(QStringLiteral("simpledate")),
              imsg[2].value(QStringLiteral("simpledate")));
    EXPECT_EQ(imsg[0].value(QStringLiteral("name")), QStringLiteral("Bob"));
}

TEST(MessageDatabaseReader, StreamingRunLogsHandleStatementAndIMessageSteps) {
    const qint64 from = 400000000LL + 978307200LL;
    OpenReader r(QStringLiteral("6.1"), QStringLiteral("sms6.sql"),
                 range(from, from + 3060 - 86400));
    ASSERT_TRUE(r.opened);
    const auto sms = readSms(r.reader, {{QStringLiteral("1"), QStringLiteral("4")}});
    // One conversation of two handles, bound as two placeholders in the statement.
    EXPECT_EQ(sms.size(), 7u) << "rows of both handles inside the range";
    // An empty iMessage list logs step 1, then the end line, and nothing between them.
    EXPECT_TRUE(readIMessage(r.reader, {}).empty());
    const QStringList log = MessageDbFixture::logLines();
    EXPECT_TRUE(log.contains(
        QStringLiteral("DEV:SELECT text,datetime(localseconds(date+978307200),'unixepoch'),"
                       "is_read,is_sent,date+978307200,rowid,subject,is_from_me FROM message WHERE "
                       "localseconds(date+978307200) >= 1378307200 AND "
                       "localseconds(date+978307200) <= 1378310260 AND (message.handle_id = "
                       "? OR handle_id = ?) ORDER BY date ASC")));
    EXPECT_TRUE(log.contains(QStringLiteral("DEV:Date selector is on")));
    EXPECT_TRUE(log.contains(QStringLiteral("Loading messages for gid:1")));
    const qsizetype step1 = log.indexOf(QStringLiteral("DEV:IMESSAGE STEP 1"));
    ASSERT_GE(step1, 0);
    EXPECT_FALSE(log.contains(QStringLiteral("DEV:IMESSAGE STEP 2")));
    EXPECT_EQ(log.indexOf(QStringLiteral("iMessage export end")), step1 + 1);
}

TEST(MessageDatabaseReader, RecursiveViewsInPlaceOfTablesEndAtOnce) {
    // Tables swapped for views that refer to themselves make every query fail at once, so each
    // call ends with no rows.
    for (const QString& version : {QStringLiteral("6.1"), QStringLiteral("7.0")}) {
        OpenReader r(version, QStringLiteral("recursive_views.sql"));
        ASSERT_TRUE(r.opened);
        EXPECT_EQ(r.reader.countMessages({{QStringLiteral("x1")}}, {{QStringLiteral("x1")}}), 0);
        EXPECT_TRUE(readSms(r.reader, {{QStringLiteral("x1")}}).empty());
        EXPECT_TRUE(readIMessage(r.reader, {{QStringLiteral("x1")}}).empty());
    }
}
