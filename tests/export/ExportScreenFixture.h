#pragma once

#include "export/FasterMessagesViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraLogger.h"
#include "support/VelmoraPreferences.h"
#include "tests/common/PdfText.h"
#include "tests/common/TestSandbox.h"
#include "tests/common/UiTestHelpers.h"
#include "tests/engine/MessageDbTestSupport.h"

#include <QDir>
#include <QFile>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

// 600 more SMS in the group conversation of the generation-6 fixture (handle 4).
inline constexpr const char* kBulkSms =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
    "INSERT INTO message (guid, text, handle_id, service, date, is_read) "
    "SELECT 'bulk-' || i, 'Bulk message number ' || i, 4, 'SMS', 400005000 + i, 1 FROM n;";

// A device-mode sandbox holding a fixture message database at the phone's path and the
// fixtures' pictures, a shown window and an export screen presented over a plain root screen.
class ExportScreenFixture : public ::testing::Test {
protected:
    void TearDown() override {
        if (screen) {
            // A running export finishes before the sandbox goes away.
            waitUntil([&] { return !screen->isGenerating() && ActionSheet::sheets().empty(); },
                      100);
        }
        screen.reset();
        window.reset();
        root.reset();
        application.reset();
        waitUntil([] { return false; }, 30);
        View::setAnimationsEnabled(true);
        qunsetenv("PAPYRANT_SCREEN");
    }

    // The sandbox of system generation `version` with the fixture database (no database when
    // sqlFile is empty) and the preferences given.
    void useDevice(const QString& version, const QString& sqlFile,
                   VelmoraPreferences::Dictionary preferences = {}) {
        qputenv("TZ", "UTC"); // the headers show local times
        tzset();
        sandbox.reset(); // its destructor clears the environment the new one sets
        sandbox = std::make_unique<TestSandbox>(version, QStringLiteral("iPhone"));
        docs = sandbox->phonePath(QStringLiteral("/var/mobile/Library/Papyrant"));
        FileManager::createDirectory(docs);
        dbPath = sandbox->phonePath(QStringLiteral("/var/mobile/Library/SMS/sms.db"));
        if (!sqlFile.isEmpty()) {
            ASSERT_TRUE(TestSandbox::buildDatabase(sqlFile, dbPath));
        }
        MessageDbFixture::copyTree(TestSandbox::fixture(QStringLiteral("smsdevice")),
                                   sandbox->deviceRoot());
        auto* store = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
        store->setFilePath(docs + QStringLiteral("/preferences.plist"));
        if (!preferences.contains(QStringLiteral("maxPages"))) {
            preferences.insert(QStringLiteral("maxPages"), QStringLiteral("200"));
        }
        store->setPreferences(preferences);
    }

    // Runs extra SQL on the fixture database.
    void execute(const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath).constData(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        const std::string message = error != nullptr ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    // Shows the window and presents a new export screen (of class ExportScreen) for the lists.
    template <class ExportScreen = FasterMessagesViewController>
    void present(std::optional<QList<QStringList>> gids, std::optional<QList<QStringList>> guids) {
        View::setAnimationsEnabled(false);
        application = std::make_shared<Application>();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        screen = std::make_shared<ExportScreen>(std::move(gids), std::move(guids));
        root->presentModalViewController(screen, false);
    }

    // The zipped run of one page per file over the group conversation grown by moreSql,
    // mixed or not.
    void presentManyFileRun(const char* moreSql, bool mixed) {
        useDevice(QStringLiteral("6.1"), QStringLiteral("sms6.sql"),
                  {{QStringLiteral("zipCompress"), QStringLiteral("1")},
                   {QStringLiteral("maxPages"), QStringLiteral("1")}});
        execute(moreSql);
        present({{{QStringLiteral("4"), QStringLiteral("5")}}}, {});
        if (mixed) {
            ASSERT_TRUE(UserInput::tap(*screen->mixChronologicallySwitch()));
            ASSERT_TRUE(screen->mixChronologicallySwitch()->isOn());
        }
    }

    static QString tr(const char* key) {
        return VelmoraLocalization::sharedInstance()->translationFor(QString::fromLatin1(key));
    }
    QString sheetTitle(qint64 total) const {
        return QStringLiteral("%1 %2 %3").arg(tr("INFO2")).arg(total).arg(tr("INFO3"));
    }
    static ActionSheet* shownSheet() {
        const auto sheets = ActionSheet::sheets();
        return sheets.empty() ? nullptr : sheets.back();
    }

    // Taps Generate and waits for the delivery sheet.
    ::testing::AssertionResult generate(int timeoutMs = 20000) {
        if (!UserInput::tap(*screen->generateButton())) {
            return ::testing::AssertionFailure() << "Generate did not take the tap";
        }
        if (!waitUntil([] { return shownSheet() != nullptr; }, timeoutMs)) {
            return ::testing::AssertionFailure() << "no delivery sheet";
        }
        return ::testing::AssertionSuccess();
    }

    QString pdf(int number) const {
        return QStringLiteral("%1/message-%2.pdf").arg(docs).arg(number);
    }
    QString zip() const { return docs + QStringLiteral("/message.zip"); }
    QStringList exportedFiles() const {
        QStringList names = QDir(docs).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.zip")},
                                                 QDir::Files, QDir::Name);
        return names;
    }
    static bool logHas(const QString& line) { return MessageDbFixture::logLines().contains(line); }

    std::unique_ptr<TestSandbox> sandbox;
    QString docs;
    QString dbPath;
    std::shared_ptr<Application> application;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<FasterMessagesViewController> screen;
};
