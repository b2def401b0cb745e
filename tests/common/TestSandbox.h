#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>

// A private sandbox and device root for one test: points the platform's environment variables
// at temporary folders so that nothing touches the user's files.
class TestSandbox {
public:
    // systemVersion and deviceModel fill PAPYRANT_SYSTEM_VERSION and PAPYRANT_DEVICE_MODEL.
    explicit TestSandbox(const QString& systemVersion = QStringLiteral("6.1"),
                         const QString& deviceModel = QStringLiteral("iPhone Simulator"));
    ~TestSandbox();
    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

    QString root() const;       // the temporary folder holding everything below
    QString home() const;       // the simulator's home folder (the data folder there)
    QString deviceRoot() const; // where phone paths such as /var/mobile/... resolve
    // A phone path ("/var/mobile/Library/SMS/sms.db") under the device root.
    QString phonePath(const QString& absolutePhonePath) const;

    static QString fixturesDir();
    static QString fixture(const QString& name);
    // Runs the SQL file (fixtures-relative or absolute) into a new SQLite database at dbPath.
    static bool buildDatabase(const QString& sqlFile, const QString& dbPath);
    // Runs the SQL file on the database at dbPath, made when missing.
    static bool runSql(const QString& sqlFile, const QString& dbPath);

private:
    QTemporaryDir dir_;
};

// Spins the event loop until condition() holds or timeoutMs passes; returns condition().
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
