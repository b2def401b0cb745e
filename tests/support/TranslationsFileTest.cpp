/*
 * Checks the Translations.plist in the source tree, and checks that every key the sources look up
 * as a literal has English text. The plist root maps "keys" to the list of keys and each language
 * code to a table from key to text. installedTable reads the file, listedKeys gathers the list,
 * and literalKeysIn scans source text for translationFor calls that pass a quoted key. Paths start
 * at PAPYRANT_SOURCE_DIR, so the tests read the source files themselves.
 */
#include "platform/foundation/PropertyList.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// These are the only codes allowed at the root besides "keys"; a code that is absent from the file
// is skipped rather than failed.
const QStringList kLanguages = {u"it"_s, u"en"_s, u"es"_s, u"fr"_s, u"de"_s, u"nl"_s, u"pl"_s};
const QStringList kSourceFolders = {u"app"_s, u"support"_s, u"export"_s, u"conversations"_s,
                                    u"whatsapp"_s};

QString sourcePath(const QString& relative) {
    return QStringLiteral(PAPYRANT_SOURCE_DIR) + u'/' + relative;
}

// A missing or unreadable file, or a root that is not a dictionary, gives an empty map, which the
// tests then fail on with an assertion.
QVariantMap installedTable() {
    const auto root = PropertyList::readFile(sourcePath(u"resources/Translations.plist"_s));
    return root ? root->toMap() : QVariantMap();
}

QSet<QString> listedKeys(const QVariantMap& root) {
    QSet<QString> keys;
    for (const QVariant& key : root.value(u"keys"_s).toList()) {
        keys.insert(key.toString());
    }
    return keys;
}

// Keys passed as a literal straight into a lookup; a key chosen at run time is not seen here.
QStringList literalKeysIn(const QString& source) {
    // The pattern matches translationFor, optional blanks and "(", then either QStringLiteral,
    // QLatin1String or QLatin1StringView with its own "(", or a u directly before a quote. It then
    // matches a quoted string whose body allows backslash escapes but no bare quote or newline.
    // For translationFor(u"Go back"_s) capture 1 is Go back, with any escapes left as written. The
    // object is static, so it is compiled only once.
    static const QRegularExpression lookup(
        uR"re(translationFor\s*\(\s*(?:(?:QStringLiteral|QLatin1String|QLatin1StringView)\s*\(\s*|u(?="))?)re"
        uR"re("((?:[^"\\\n]|\\.)*)")re"_s);
    QStringList keys;
    for (auto it = lookup.globalMatch(source); it.hasNext();) {
        keys.append(it.next().captured(1));
    }
    return keys;
}

// QSet has no order, so sorting keeps failure messages the same from run to run.
QString joined(QSet<QString> set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(u", "_s);
}

} // namespace

TEST(TranslationsFile, ListsEachKeyOnceAndHasAnEnglishTable) {
    const QVariantMap root = installedTable();
    ASSERT_FALSE(root.isEmpty())
        << "resources/Translations.plist is missing or not a property list";

    // Each listed key must be a string, must not be empty and may appear only once.
    const QVariantList keys = root.value(u"keys"_s).toList();
    ASSERT_FALSE(keys.isEmpty());
    QSet<QString> seen;
    for (const QVariant& key : keys) {
        EXPECT_EQ(key.typeId(), QMetaType::QString);
        EXPECT_FALSE(key.toString().isEmpty());
        EXPECT_FALSE(seen.contains(key.toString()))
            << "listed twice: " << key.toString().toStdString();
        seen.insert(key.toString());
    }
    EXPECT_EQ(root.value(u"en"_s).typeId(), QMetaType::QVariantMap);

    // Every root entry must be "keys" or one of the seven language codes.
    for (const QString& entry : root.keys()) {
        EXPECT_TRUE(entry == u"keys"_s || kLanguages.contains(entry))
            << "unexpected root entry " << entry.toStdString();
    }
}

TEST(TranslationsFile, EveryLanguageTableHoldsExactlyTheListedKeysWithText) {
    const QVariantMap root = installedTable();
    const QSet<QString> keys = listedKeys(root);
    ASSERT_FALSE(keys.isEmpty());

    for (const QString& language : kLanguages) {
        if (!root.contains(language)) {
            continue;
        }
        SCOPED_TRACE(language.toStdString());
        ASSERT_EQ(root.value(language).typeId(), QMetaType::QVariantMap);
        const QVariantMap table = root.value(language).toMap();
        const QStringList tableKeyList = table.keys();
        const QSet<QString> tableKeys(tableKeyList.begin(), tableKeyList.end());
        // The message lists the keys missing from the table and the table keys that are not
        // listed.
        EXPECT_TRUE(tableKeys == keys)
            << "missing: " << joined(keys - tableKeys).toStdString()
            << "; not listed: " << joined(tableKeys - keys).toStdString();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            EXPECT_EQ(it.value().typeId(), QMetaType::QString) << it.key().toStdString();
            // trimmed makes text made only of blanks count as empty.
            EXPECT_FALSE(it.value().toString().trimmed().isEmpty())
                << "empty text for " << it.key().toStdString();
        }
    }
}

TEST(TranslationsFile, FindsLiteralKeysInEveryLookupForm) {
    // The sample covers each wrapper, blanks inside the parentheses, and a call through another
    // object. It also has a variable argument and a declaration, neither of which passes a quoted
    // string, so exactly four keys are expected, in the order they appear.
    const QString source = uR"src(
        label->setText(loc->translationFor(QStringLiteral("WELCOME")));
        bar->addItem(VelmoraLocalization::sharedInstance()->translationFor(u"Go back"_s));
        header = translationFor( QLatin1String("Options(2)") );
    other = translationFor(QStringLiteral("Export imagesS"));
    notALiteral = translationFor(row.titleKey);
    QString VelmoraLocalization::translationFor(const QString& key) const;
    )src"_s;
    EXPECT_EQ(literalKeysIn(source),
              (QStringList{u"WELCOME"_s, u"Go back"_s, u"Options(2)"_s, u"Export imagesS"_s}));
}

TEST(TranslationsFile, HasEnglishForEveryLiteralKeyLookedUpInTheSources) {
    const QVariantMap english = installedTable().value(u"en"_s).toMap();
    ASSERT_FALSE(english.isEmpty());

    QStringList missing;
    for (const QString& folder : kSourceFolders) {
        // Every .cpp and .h file in each source folder and its subfolders is scanned.
        QDirIterator files(sourcePath(folder), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            for (const QString& key : literalKeysIn(QString::fromUtf8(file.readAll()))) {
                if (!english.contains(key)) {
                    // files.fileName() is the file's own name, so a key found in a subfolder is
                    // reported with the top folder and the file name only.
                    missing.append(key + u" ("_s + folder + u'/' + files.fileName() + u')');
                }
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty())
        << "no English text for: " << missing.join(u", "_s).toStdString();
}
