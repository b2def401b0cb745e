/*
 * Tests TypedStreamReader::unarchiveObject against hand-written hex archives and against archives
 * built by the TypedStreamWriter fixture, including its mutable-class and big-endian options.
 * Decoded values come back as QVariant trees of lists, maps, strings, numbers and dates.
 * Malformed, truncated, oversized or deeply nested input must yield an empty optional. The last
 * test checks that a Python fixture script emits the same bytes as the worked example and as the
 * writer's mutable variant, so fixtures made either way agree.
 */
#include "platform/foundation/TypedStreamReader.h"

#include "tests/foundation/TypedStreamWriter.h"

#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {
const QString kGuid1 = QStringLiteral("E1F2A3B4-1111-4C5D-8E9F-0A1B2C3D4E5F");
const QString kGuid2 = QStringLiteral("0F1E2D3C-2222-4B5A-9C8D-7E6F5A4B3C2D");

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the literals
// below only group bytes for reading.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// The 147-byte archive of an NSArray holding two NSString GUIDs, as NSArchiver writes it.
QByteArray workedExample() {
    return hex("040B73747265616D747970656481E803"
               "840140"
               "84"
               "8484074E534172726179 00"
               "8484084E534F626A656374 00"
               "85"
               "840169"
               "02"
               "92"
               "84"
               "8484084E53537472696E67 01"
               "94"
               "84012B"
               "24") +
           kGuid1.toLatin1() + hex("86 92 84 96 97 24") + kGuid2.toLatin1() + hex("86 86");
}

// Shared prefix for the hand-built archives below, so each case only spells out what follows it.
const QByteArray kHeader = hex("040B73747265616D747970656481E803");
} // namespace

TEST(TypedStreamReader, DecodesTheWorkedExampleArrayOfGuids) {
    const QByteArray blob = workedExample();
    ASSERT_EQ(blob.size(), 147);
    const auto decoded = TypedStreamReader::unarchiveObject(blob);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, QVariant(QVariantList{kGuid1, kGuid2}));
    // The fixture writer produces the same bytes, so fixtures built with it are faithful.
    EXPECT_EQ(TypedStreamWriter::archive(QVariantList{kGuid1, kGuid2}).toHex(), blob.toHex());
}

TEST(TypedStreamReader, DecodesTheMutableArrayOfMutableStringsVariant) {
    // Options {true, false} selects the mutable classes in little-endian order; the offsets below
    // check the writer's byte layout, not only its decoded value.
    const QByteArray blob = TypedStreamWriter::archive(QVariantList{kGuid1, kGuid2}, {true, false});
    // Count and first GUID sit where the phone's received-message lists have them.
    EXPECT_EQ(blob[65], char(2));
    EXPECT_EQ(blob.mid(104, 36), kGuid1.toLatin1());
    EXPECT_TRUE(blob.contains(hex("8484084E53537472696E6701 95")));
    EXPECT_EQ(TypedStreamReader::unarchiveObject(blob), QVariant(QVariantList{kGuid1, kGuid2}));
}

TEST(TypedStreamReader, RoundTripsNestedValuesInBothByteOrders) {
    // The numbers hit every integer width the writer emits. -111 falls just below the one-byte
    // range of -110 to 127 and takes two bytes, like 130; 100000 needs four bytes and 2^40 needs
    // eight; 2.5 goes through the double path. The long string needs a two-byte length, and the
    // non-ASCII text makes its UTF-8 byte count differ from its character count.
    const QVariantMap root{
        {QStringLiteral("text"), QStringLiteral("Grüße 😀")},
        {QStringLiteral("numbers"), QVariantList{qlonglong(0), qlonglong(-111), qlonglong(130),
                                                 qlonglong(100000), qlonglong(1) << 40, 2.5}},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("nothing"), QVariantList{QVariant(), QStringLiteral("")}},
        {QStringLiteral("long"), QString(2359, u'x')},
    };
    // All four combinations of byte order and class choice must decode to the same map.
    for (const bool bigEndian : {false, true}) {
        for (const bool mutableClasses : {false, true}) {
            const QByteArray blob = TypedStreamWriter::archive(root, {mutableClasses, bigEndian});
            EXPECT_EQ(TypedStreamReader::unarchiveObject(blob), QVariant(root))
                << "big endian " << bigEndian << ", mutable " << mutableClasses;
        }
    }
}

TEST(TypedStreamReader, AcceptsBothFloatFormsAndReadsAttributedStringsAsText) {
    // NSDate with its seconds written in the integer form.
    const QByteArray date = kHeader + hex("840140 84 848406 4E5344617465 00 848408 4E534F626A656374"
                                          "00 85 840164 8280014B01 86");
    const auto when = TypedStreamReader::unarchiveObject(date);
    ASSERT_TRUE(when.has_value());
    EXPECT_EQ(when->toDateTime().toSecsSinceEpoch(), 1000000000);

    // NSNumber of type "f" written as raw IEEE bytes.
    const QByteArray number = kHeader + hex("840140 84 848408 4E534E756D626572 00 848407"
                                            "4E5356616C7565 00 848408 4E534F626A656374 00 85"
                                            "84012A 84 840166 97 83 0000C03F 86");
    // A float field read from raw bytes comes back widened to double, since the expected QVariant
    // holds a double.
    EXPECT_EQ(TypedStreamReader::unarchiveObject(number), QVariant(1.5));

    // The attributed string's text is returned as a plain string, object replacement character
    // included, with nothing of its attribute dictionary.
    EXPECT_EQ(TypedStreamReader::unarchiveObject(
                  TypedStreamWriter::archiveAttributedString(QStringLiteral("Hello \uFFFC"))),
              QVariant(QStringLiteral("Hello \uFFFC")));
}

TEST(TypedStreamReader, RejectsBrokenArchives) {
    // Each broken archive copies the worked example and overwrites one or two bytes at a fixed
    // offset.
    QByteArray badReference = workedExample();
    badReference[62] = char(0xF0); // superclass pointing past the object table
    QByteArray longString = workedExample();
    longString[66] = char(0x7F); // string length beyond the data
    QByteArray wrongCount = workedExample();
    wrongCount[47] = char(0x03);
    QByteArray classAsObject = workedExample();
    classAsObject[105] = char(0x96); // the second element refers to a class, not an object
    classAsObject[106] = char(0x86);
    // The same fragment appended 5000 times after the header forms the deep-nesting case; decoding
    // it must end with no value.
    QByteArray nesting = kHeader;
    for (int i = 0; i < 5000; ++i) {
        nesting += hex("840140 84 8484074E534172726179 00 85 840169 01");
    }
    // The version case replaces the first byte with 03, and the signature case changes one letter
    // of the signature word; every case must come back empty, and its name labels any failure.
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"empty", QByteArray()},
        {"header only", kHeader},
        {"old streamer version", hex("03") + workedExample().mid(1)},
        {"unknown signature", workedExample().replace("streamtyped", "streamtypex")},
        {"bad reference", badReference},
        {"string longer than data", longString},
        {"count does not match", wrongCount},
        {"class where an object belongs", classAsObject},
        {"deep nesting", nesting},
        {"reserved tag", kHeader + hex("840140 84 8484074E534172726179 00 85 840169 88")},
    };
    for (const auto& [name, blob] : cases) {
        EXPECT_FALSE(TypedStreamReader::unarchiveObject(blob).has_value()) << name;
    }
}

TEST(TypedStreamReader, EveryTruncationOrCorruptionEndsWithoutCrashing) {
    const QByteArray blob = workedExample();
    // Every proper prefix of the valid archive, from zero bytes up to one byte short, must be
    // rejected.
    for (qsizetype size = 0; size < blob.size(); ++size) {
        EXPECT_FALSE(TypedStreamReader::unarchiveObject(blob.left(size)).has_value()) << size;
    }
    // A fixed seed makes the 3000 mutation rounds repeat exactly; bounded(4) gives 0 to 3, so each
    // round changes 1 to 4 bytes, possibly the same byte twice.
    QRandomGenerator random(42);
    for (int round = 0; round < 3000; ++round) {
        QByteArray mutated = blob;
        const int changes = 1 + static_cast<int>(random.bounded(4));
        for (int i = 0; i < changes; ++i) {
            mutated[static_cast<qsizetype>(random.bounded(static_cast<int>(blob.size())))] =
                char(random.bounded(256));
        }
        // Any outcome is fine as long as it returns.
        (void)TypedStreamReader::unarchiveObject(mutated);
    }
}

TEST(TypedStreamReader, BoundsTheValuesABlobCanMake) {
    // 100 bytes: an array of 90 arrays of ... of empty structs, 90^5 values that cost no bytes.
    const QByteArray bomb = kHeader + hex("84") + char(22) + QByteArray("[90[90[90[90[90{}]]]]]");
    // char(22) is the byte length of the type string after it: five "[90" groups, "{}" and five
    // "]" make 15 + 2 + 5 = 22.
    EXPECT_FALSE(TypedStreamReader::unarchiveObject(bomb).has_value());
}

TEST(TypedStreamReader, KeepsADateOutOfRangeAsUnknown) {
    // 1e303 seconds is far beyond QDateTime's range, so the date must come back invalid; value_or
    // turns a rejected archive into a null QVariant, whose date is invalid too.
    const QDateTime stored =
        TypedStreamReader::unarchiveObject(TypedStreamWriter::archiveDate(1e303))
            .value_or(QVariant())
            .toDateTime();
    EXPECT_FALSE(stored.isValid());
    const QDateTime honest = TypedStreamReader::unarchiveObject(TypedStreamWriter::archiveDate(0.0))
                                 .value_or(QVariant())
                                 .toDateTime();
    // Zero seconds maps to the reference point named in the writer's archiveDate comment, given
    // here as Unix seconds in UTC.
    EXPECT_EQ(honest, QDateTime::fromSecsSinceEpoch(978307200, QTimeZone::utc()));
}

TEST(TypedStreamReader, FixtureScriptWritesTheSameArchives) {
    // Runs the script with python3, waits up to 30 seconds and decodes its trimmed hex output; a
    // missing interpreter or script yields an empty array and so a mismatch.
    const auto script = [](const QStringList& arguments) {
        QProcess process;
        process.start(
            QStringLiteral("python3"),
            QStringList{QStringLiteral(PAPYRANT_SOURCE_DIR "/scripts/typedstream-array.py")} +
                arguments);
        process.waitForFinished(30000);
        return QByteArray::fromHex(process.readAllStandardOutput().trimmed());
    };
    EXPECT_EQ(script({kGuid1, kGuid2}).toHex(), workedExample().toHex());
    // The --mutable flag must reproduce the writer's mutable, little-endian output.
    EXPECT_EQ(script({QStringLiteral("--mutable"), kGuid1, kGuid2}).toHex(),
              TypedStreamWriter::archive(QVariantList{kGuid1, kGuid2}, {true, false}).toHex());
}
