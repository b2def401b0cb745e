/*
 * Tests that the keyed-archive codec writes a string-to-string dictionary as a binary property
 * list that a reader outside this codec decodes to the same entries, that it reads archives laid
 * out by another writer, and that it refuses every input that is not an archived dictionary of
 * strings. Each test goes through archiveStringDictionary and unarchiveStringDictionary, whose
 * optional result is empty on refusal. PropertyList converts between XML and binary forms and
 * takes a good archive apart so that single objects can be replaced to build bad ones.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "tests/common/PythonArchiveReader.h"
#include "tests/common/TestSandbox.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
// The sample mixes a numeric-looking value, non-ASCII text, a key beginning with "$" (the prefix
// the archive uses for its own keys, as in $objects) and an empty value.
const QMap<QString, QString> kSample{
    {QStringLiteral("maxPages"), QStringLiteral("200")},
    {QStringLiteral("sequencePrefix"), QStringLiteral("Brief für Ana")},
    {QStringLiteral("$dollar"), QStringLiteral("")},
    {QStringLiteral("smsreccolor"), QStringLiteral("0 0 1")}};

} // namespace

TEST(KeyedArchiver, WritesAnArchiveThatAnotherReaderDecodesToTheSameDictionary) {
    TestSandbox sandbox;
    const QString path = sandbox.root() + QStringLiteral("/preferences.plist");
    const QByteArray archive = KeyedArchiver::archiveStringDictionary(kSample);
    // The archive must be written in the binary property-list form, whose header these bytes are,
    // not as XML.
    ASSERT_TRUE(archive.startsWith("bplist00"));
    ASSERT_TRUE(FileManager::writeFileAtomically(path, archive));

    // The file is decoded by an outside reader, so the check covers more than the codec agreeing
    // with itself.
    const QJsonObject decoded = decodeArchiveWithPython(path);
    ASSERT_EQ(decoded.size(), kSample.size());
    for (auto it = kSample.constBegin(); it != kSample.constEnd(); ++it) {
        EXPECT_EQ(decoded.value(it.key()).toString(), it.value());
    }
    EXPECT_EQ(KeyedArchiver::unarchiveStringDictionary(archive), kSample);
    // An empty dictionary round-trips to an empty map, not to an empty optional.
    EXPECT_EQ(KeyedArchiver::unarchiveStringDictionary(KeyedArchiver::archiveStringDictionary({})),
              (QMap<QString, QString>{}));
}

TEST(KeyedArchiver, ReadsImmutableDictionariesAndMutableStringsWrittenByOthers) {
    // An XML archive as another writer lays it out: objects in another order, an NSDictionary
    // root and a value held in an NSMutableString object.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>$archiver</key><string>NSKeyedArchiver</string>
<key>$version</key><integer>100000</integer>
<key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
<key>$objects</key><array>
 <string>$null</string>
 <dict>
  <key>NS.keys</key><array><dict><key>CF$UID</key><integer>3</integer></dict></array>
  <key>NS.objects</key><array><dict><key>CF$UID</key><integer>4</integer></dict></array>
  <key>$class</key><dict><key>CF$UID</key><integer>2</integer></dict>
 </dict>
 <dict><key>$classname</key><string>NSDictionary</string>
  <key>$classes</key><array><string>NSDictionary</string><string>NSObject</string></array></dict>
 <string>RTL</string>
 <dict><key>NS.string</key><string>1</string><key>$class</key><dict><key>CF$UID</key><integer>5</integer></dict></dict>
 <dict><key>$classname</key><string>NSMutableString</string>
  <key>$classes</key><array><string>NSMutableString</string><string>NSString</string><string>NSObject</string></array></dict>
</array></dict></plist>)";
    const auto fromXml = KeyedArchiver::unarchiveStringDictionary(xml);
    ASSERT_TRUE(fromXml.has_value());
    EXPECT_EQ(*fromXml, (QMap<QString, QString>{{QStringLiteral("RTL"), QStringLiteral("1")}}));

    const auto plist = PropertyList::fromData(xml);
    ASSERT_TRUE(plist.has_value());
    // The same archive converted from XML to binary must unarchive to the same map, so reading
    // does not depend on the serialization form.
    EXPECT_EQ(KeyedArchiver::unarchiveStringDictionary(PropertyList::toBinary(*plist)), fromXml);
}

TEST(KeyedArchiver, RefusesEverythingThatIsNotAnArchivedDictionaryOfStrings) {
    const QByteArray good = KeyedArchiver::archiveStringDictionary(kSample);
    QByteArray random(4096, '\0');
    QRandomGenerator generator(42);
    for (char& c : random) {
        c = static_cast<char>(generator.bounded(256));
    }
    // The second-to-last $objects entry of a good archive is overwritten with an integer; the
    // codec must refuse it rather than read the number as text.
    QVariantMap numberValue = PropertyList::fromData(good)->toMap();
    QVariantList objects = numberValue.value(QStringLiteral("$objects")).toList();
    objects[objects.size() - 2] = QVariant(qint64(7));
    numberValue[QStringLiteral("$objects")] = objects;
    QVariantMap arrayRoot = PropertyList::fromData(good)->toMap();
    QVariantList arrayObjects = arrayRoot.value(QStringLiteral("$objects")).toList();
    // The last $objects entry, a class record, now names NSArray, so the root object claims
    // another class.
    arrayObjects.last() = QVariantMap{{QStringLiteral("$classname"), QStringLiteral("NSArray")}};
    arrayRoot[QStringLiteral("$objects")] = arrayObjects;

    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("maxPages=200\n")},
        {"truncated", good.left(good.size() / 2)},
        {"random bytes", random},
        {"plain dictionary plist",
         PropertyList::toBinary(QVariantMap{{QStringLiteral("a"), QStringLiteral("b")}})},
        {"non-string value", PropertyList::toBinary(numberValue)},
        {"root of another class", PropertyList::toBinary(arrayRoot)},
        {"nil root", KeyedArchiver::archiveNil()},
    };
    for (const auto& c : cases) {
        // Every case must give an empty optional; the case name tells which one failed.
        EXPECT_FALSE(KeyedArchiver::unarchiveStringDictionary(c.data).has_value()) << c.name;
    }
}
