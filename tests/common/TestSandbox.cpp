/*
 * Gives each test a private temporary folder with home and device subfolders, and points the
 * PAPYRANT_* environment variables at it until the destructor unsets them; QTemporaryDir deletes
 * the folder. Because the variables are process-wide, two live sandboxes overwrite each other's
 * values, and the first one destroyed unsets them for both. Static helpers locate fixtures and
 * pipe SQL files into the sqlite3 command-line tool, and waitUntil pumps the Qt event loop while
 * polling a condition.
 */
#include "tests/common/TestSandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {
// Uses PAPYRANT_TEST_TMP, or else the system temp folder. The base is created first so the
// template's parent exists, and QTemporaryDir replaces the X's.
QString tempBase() {
    const QString base = qEnvironmentVariable("PAPYRANT_TEST_TMP", QDir::tempPath());
    QDir().mkpath(base);
    return base + QStringLiteral("/papyrant-XXXXXX");
}
} // namespace

TestSandbox::TestSandbox(const QString& systemVersion, const QString& deviceModel)
    : dir_(tempBase()) {
    QDir().mkpath(home());
    QDir().mkpath(deviceRoot());
    qputenv("PAPYRANT_SANDBOX", root().toUtf8());
    qputenv("PAPYRANT_DEVICE_ROOT", deviceRoot().toUtf8());
    qputenv("PAPYRANT_SYSTEM_VERSION", systemVersion.toUtf8());
    qputenv("PAPYRANT_DEVICE_MODEL", deviceModel.toUtf8());
    qputenv("PAPYRANT_SETTINGS", (root() + QStringLiteral("/papyrant.ini")).toUtf8());
}

// Unsets rather than restores, so any value set before the sandbox is gone after it.
TestSandbox::~TestSandbox() {
    for (const char* name : {"PAPYRANT_SANDBOX", "PAPYRANT_DEVICE_ROOT", "PAPYRANT_SYSTEM_VERSION",
                             "PAPYRANT_DEVICE_MODEL", "PAPYRANT_SETTINGS"}) {
        qunsetenv(name);
    }
}

QString TestSandbox::root() const {
    return dir_.path();
}
QString TestSandbox::home() const {
    return root() + QStringLiteral("/home");
}
QString TestSandbox::deviceRoot() const {
    return root() + QStringLiteral("/device");
}

// Plain concatenation, so the phone path must start with '/'; "/var/mobile/x" becomes root +
// "/device/var/mobile/x".
QString TestSandbox::phonePath(const QString& absolutePhonePath) const {
    return deviceRoot() + absolutePhonePath;
}

QString TestSandbox::fixturesDir() {
    return QStringLiteral(PAPYRANT_FIXTURES_DIR);
}

QString TestSandbox::fixture(const QString& name) {
    return fixturesDir() + u'/' + name;
}

bool TestSandbox::buildDatabase(const QString& sqlFile, const QString& dbPath) {
    // Removing any old file first makes the SQL run on an empty database instead of on stale
    // tables.
    QFile::remove(dbPath);
    return runSql(sqlFile, dbPath);
}

bool TestSandbox::runSql(const QString& sqlFile, const QString& dbPath) {
    const QString sql = QDir::isAbsolutePath(sqlFile) ? sqlFile : fixture(sqlFile);
    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    QProcess p;
    p.setStandardInputFile(sql);
    // The SQL file is fed to sqlite3 on stdin. The result is false if the tool does not finish
    // within 60 s, crashes or exits non-zero.
    p.start(QStringLiteral("sqlite3"), {dbPath});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The condition is checked first, so it returns true at once when it already holds, even with
// timeoutMs 0. Each turn processes events for up to 20 ms, then sleeps 1 ms.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}
