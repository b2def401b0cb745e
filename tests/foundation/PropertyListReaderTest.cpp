/*
 * Checks the property-list reader on round trips, embedded NULs, hostile shapes and one large
 * archive. BinaryPlistWriter builds binary plists by hand. Its add returns an object index that
 * later arrays and dictionaries refer to, so tests can shape object graphs the normal writer never
 * emits. PropertyList::fromData takes either binary or XML bytes and returns an empty optional
 * when it refuses them.
 */
#include "platform/foundation/PropertyListReader.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/PropertyList.h"
#include "tests/foundation/BinaryPlistWriter.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Chains levels arrays, each holding only the index of the next, and ends in an empty array;
// levels = 2 gives objects 0:[1], 1:[2], 2:[].
QByteArray nestedBinary(int levels) {
    BinaryPlistWriter plist;
    for (int i = 0; i < levels; ++i) {
        plist.add(BinaryPlistWriter::array({i + 1}));
    }
    plist.add(BinaryPlistWriter::array({}));
    return plist.bytes();
}

} // namespace

TEST(PropertyListReader, ReadsWhatTheWriterWritesInBothForms) {
    const QVariantMap root{
        {QStringLiteral("text"), QStringLiteral("h\u00e9llo \u2603")},
        {QStringLiteral("number"), QVariant(qint64(-5))},
        {QStringLiteral("big"), QVariant(qint64(1) << 40)},
        {QStringLiteral("real"), QVariant(2.5)},
        {QStringLiteral("flag"), QVariant(true)},
        {QStringLiteral("data"), QVariant(QByteArray("\x00\x01\xff", 3))},
        {QStringLiteral("date"),
         QVariant(QDateTime::fromSecsSinceEpoch(1300000000, QTimeZone::utc()))},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), QVariantList{}, QVariantMap{}}},
        {QStringLiteral("uid"), QVariant::fromValue(PlistUid{7})},
    };
    // The same map is written in both encodings, and each must read back equal for every value
    // type, including the UID, the UTC date and the non-ASCII string.
    for (const QByteArray& data : {PropertyList::toBinary(root), PropertyList::toXml(root)}) {
        const auto read = PropertyList::fromData(data);
        // On a refusal, the first 40 bytes show which of the two forms failed.
        ASSERT_TRUE(read.has_value()) << data.left(40).toStdString();
        const QVariantMap map = read->toMap();
        for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
            EXPECT_EQ(map.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

TEST(PropertyListReader, KeepsNulCharactersInStringsAndKeys) {
    BinaryPlistWriter plist;
    // The 15-byte key and 8-byte value each carry a NUL in the middle; a reader that stopped at
    // the NUL would give "Product" and "6.1" instead.
    const int key = plist.add(BinaryPlistWriter::ascii(QByteArray("Product\0Version", 15)));
    const int value = plist.add(BinaryPlistWriter::ascii(QByteArray("6.1\0evil", 8)));
    plist.add(BinaryPlistWriter::dict({key}, {value}));
    // The dictionary is the third object added, index 2, and is passed to bytes as the root.
    const auto read = PropertyListReader::read(plist.bytes(2));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->toMap().value(QString::fromLatin1("Product\0Version", 15)).toString(),
              QString::fromLatin1("6.1\0evil", 8));
}

TEST(PropertyListReader, RefusesHostileShapesWithoutDeepStacksOrStalls) {
    BinaryPlistWriter cycle;
    // Object 0 lists itself, so following references without tracking the path would never end.
    cycle.add(BinaryPlistWriter::array({0}));
    // Each level lists the next one twice: 2^200 visits if shared objects were followed blindly.
    BinaryPlistWriter doubling;
    for (int i = 0; i < 200; ++i) {
        doubling.add(BinaryPlistWriter::array({i + 1, i + 1}));
    }
    doubling.add(BinaryPlistWriter::array({}));
    BinaryPlistWriter hugeCount;
    // The header claims 2^60 entries with no entries behind it, and must be refused rather than
    // trusted.
    hugeCount.add(BinaryPlistWriter::counted(0xA0, quint64(1) << 60));
    BinaryPlistWriter nonStringKey;
    const int number = nonStringKey.add(QByteArray::fromHex("1005"));
    // The same object serves as both key and value; because the key is not a string, the whole
    // dictionary is refused.
    nonStringKey.add(BinaryPlistWriter::dict({number}, {number}));
    BinaryPlistWriter farDate;
    // 1e303 seconds lies far outside any date that QDateTime can hold.
    farDate.add(BinaryPlistWriter::date(1e303));
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"binary 200,000 levels", nestedBinary(200000)},
        {"xml 200,000 levels", "<plist>" + QByteArray("<array>").repeated(200000)},
        {"xml closed 200,000 levels", "<plist>" + QByteArray("<array>").repeated(200000) +
                                          QByteArray("</array>").repeated(200000) + "</plist>"},
        {"array containing itself", cycle.bytes()},
        {"shared objects multiplied", doubling.bytes()},
        {"count beyond the data", hugeCount.bytes()},
        {"dictionary key that is not a string", nonStringKey.bytes(1)},
        {"trailer only", QByteArray("bplist00") + QByteArray(32, '\xff')},
        {"xml NUL reference", "<plist><string>a&#0;b</string></plist>"},
        {"xml two roots", "<plist><true/><false/></plist>"},
        {"xml key outside a dictionary", "<plist><array><key>k</key></array></plist>"},
        {"not a plist", "hello"},
    };
    // Every case must be refused, whether the cause is depth, a cycle, a blow-up, bad offsets, bad
    // XML or plain garbage.
    for (const auto& [name, data] : cases) {
        EXPECT_FALSE(PropertyList::fromData(data).has_value()) << name;
    }
    // Nesting up to the limit is still read.
    EXPECT_TRUE(PropertyList::fromData(nestedBinary(PropertyListReader::kMaxDepth)).has_value());
    // A date no clock could have written reads as an unknown date, not as a wrapped number.
    const auto date = PropertyList::fromData(farDate.bytes());
    ASSERT_TRUE(date.has_value());
    EXPECT_FALSE(date->toDateTime().isValid());
}

// 80,000 string pairs go through a keyed archive and back, so the guards against hostile shapes
// must not refuse a large honest file.
TEST(PropertyListReader, ReadsALargePreferencesArchive) {
    QMap<QString, QString> dictionary;
    for (int i = 0; i < 80000; ++i) {
        dictionary.insert(QStringLiteral("key%1").arg(i), QStringLiteral("value%1").arg(i));
    }
    const QByteArray archive = KeyedArchiver::archiveStringDictionary(dictionary);
    const auto read = KeyedArchiver::unarchiveStringDictionary(archive);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, dictionary);
}
