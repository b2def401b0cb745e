#pragma once

// A phone for the conversation list's screen tests: a private device root holding the message
// database and the data folder, a shown window, and the list screen presented over a plain root
// screen with a recording export-screen factory.

#include "conversations/RootViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/VelmoraPreferences.h"
#include "tests/common/TestSandbox.h"
#include "tests/common/UiTestHelpers.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}
inline void PrintTo(const QStringList& value, std::ostream* os) {
    *os << '[' << value.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace listtest {

// "/private/var/..." on the phone; the device root keeps the short form.
const QString kDatabase = QStringLiteral("/var/mobile/Library/SMS/sms.db");
const QString kDataFolder = QStringLiteral("/var/mobile/Library/Papyrant");

// SQL for a generation-6 database (the handle layout of the sms6 fixture) with smsCount SMS
// handles (+15550000001...) followed by iMessage handles (im0000001@example.com...).
inline QString handleDatabaseSql(int smsCount, int iMessageCount) {
    return QStringLiteral(
               "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT,\n"
               "  country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT,\n"
               "  UNIQUE (id, service));\n"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
               "  INSERT INTO handle (id, country, service)\n"
               "  SELECT printf('+1555%07d', i), 'us', 'SMS' FROM n WHERE i <= %1;\n"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2)\n"
               "  INSERT INTO handle (id, country, service)\n"
               "  SELECT printf('im%07d@example.com', i), NULL, 'iMessage' FROM n WHERE i <= %2;\n")
        .arg(smsCount)
        .arg(iMessageCount);
}

// The display name of a generated SMS handle: without an address book the scan answers with the
// address without "+".
inline QString smsAddress(int i) {
    return QStringLiteral("+1555%1").arg(i, 7, 10, QLatin1Char('0'));
}
inline QString iMessageAddress(int i) {
    return QStringLiteral("im%1@example.com").arg(i, 7, 10, QLatin1Char('0'));
}

struct ExportCall {
    RootViewController::IdentifierList sms;
    RootViewController::IdentifierList iMessage;
};

// The screen the test factory hands back.
class ExportScreenDouble : public ViewController {};

class ListPhone {
public:
    explicit ListPhone(const QString& systemVersion = QStringLiteral("6.1.4"),
                       const QString& model = QStringLiteral("iPhone"))
        : sandbox(systemVersion, model) {
        View::setAnimationsEnabled(false);
        QDir().mkpath(sandbox.phonePath(QStringLiteral("/var/mobile/Library/SMS")));
        QDir().mkpath(sandbox.phonePath(kDataFolder));
        resetPreferencesStore();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    ~ListPhone() {
        if (screen) {
            root->dismissViewControllerAnimated(false);
        }
        screen.reset();
        window.reset();
        root.reset();
        View::setAnimationsEnabled(true);
        waitUntil([] { return false; }, 30);
    }

    QString databasePath() const { return sandbox.phonePath(kDatabase); }
    QString dataFolder() const { return sandbox.phonePath(kDataFolder); }

    bool buildDatabase(const QString& sqlOrFixture) {
        return TestSandbox::buildDatabase(sqlOrFixture, databasePath());
    }
    // extraSql runs after the generated rows (more handles, say).
    bool buildHandleDatabase(int smsCount, int iMessageCount, const QString& extraSql = {}) {
        const QString sqlPath = sandbox.root() + QStringLiteral("/generated.sql");
        QFile sql(sqlPath);
        if (!sql.open(QIODevice::WriteOnly)) {
            return false;
        }
        sql.write((handleDatabaseSql(smsCount, iMessageCount) + extraSql).toUtf8());
        sql.close();
        return buildDatabase(sqlPath);
    }

    // The preferences store is created once per process; point it at this sandbox's file.
    static void resetPreferencesStore() {
        VelmoraPreferences* store =
            VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
        store->setFilePath(Paths::resolvePhonePath(
            QStringLiteral("/var/mobile/Library/Papyrant/preferences.plist")));
        const auto data = FileManager::readFile(store->filePath());
        store->setPreferences(data ? KeyedArchiver::unarchiveStringDictionary(*data).value_or(
                                         VelmoraPreferences::Dictionary{})
                                   : VelmoraPreferences::Dictionary{});
    }

    template <class Screen = RootViewController> std::shared_ptr<Screen> show() {
        auto list = std::make_shared<Screen>();
        list->setExportScreenFactory([this](const RootViewController::IdentifierList& sms,
                                            const RootViewController::IdentifierList& iMessage) {
            exports.push_back({sms, iMessage});
            return std::make_shared<ExportScreenDouble>();
        });
        root->presentViewController(list, false);
        screen = list;
        return list;
    }

    std::vector<int> rowCounts() const {
        TableView& table = *screen->addressListTableView();
        return {table.numberOfRowsInSection(0), table.numberOfRowsInSection(1)};
    }
    QString counter() const { return screen->conversationsIndicator()->text(); }

    TestSandbox sandbox;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<RootViewController> screen;
    std::vector<ExportCall> exports;
};

} // namespace listtest
