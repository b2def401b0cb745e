#pragma once

#include <QString>
#include <QTemporaryDir>

// A private desktop for the whole test process: XDG data and config folders holding a tiny MIME
// database (PDF and zip by extension), one application entry for both types whose command
// records the file it was given, and a link handler that records the address it was given. GIO
// reads these folders once per process, so the fixture is made before the first GIO call and kept
// until the process ends.
class DesktopApplicationFixture {
public:
    static DesktopApplicationFixture& instance();

    QString applicationId() const { return QStringLiteral("papyrant-test-viewer.desktop"); }
    QString applicationName() const { return QStringLiteral("Papyrant Test Viewer"); }
    // The desktop's handler for http, https and mailto addresses; it records them the same way.
    QString linkHandlerId() const { return QStringLiteral("papyrant-test-browser.desktop"); }
    QString recordPath() const;
    // What the application was started with ("" until it has run).
    QString recordedFile() const;
    // The environment it ran in ("NAME=value" lines), written before the record.
    QByteArray recordedEnvironment() const;
    void clearRecord() const;
    QString filesDir() const;

private:
    DesktopApplicationFixture();
    QTemporaryDir dir_;
};
