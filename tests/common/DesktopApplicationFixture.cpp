/*
 * Builds the process-wide private desktop on the first call to instance(). It fills a temporary
 * folder with a MIME globs file, a recording script, two desktop entries, a MIME cache and a
 * default-applications list, then points the XDG variables at that folder. The script writes its
 * environment and its first argument beside recordPath, and the accessors read those back or
 * remove them between tests.
 */
#include "tests/common/DesktopApplicationFixture.h"

#include <QDir>
#include <QFile>

namespace {
// Takes the base folder from an environment variable, falling back to the system temp folder, and
// creates it if absent; the XXXXXX is the pattern QTemporaryDir fills in.
QString tempBase() {
    const QString base = qEnvironmentVariable("PAPYRANT_TEST_TMP", QDir::tempPath());
    QDir().mkpath(base);
    return base + QStringLiteral("/papyrant-openin-XXXXXX");
}

// Creates the parent folders, replaces any existing file and sets the permissions after closing;
// if the open fails, nothing is written and no error is reported.
void write(const QString& path, const QByteArray& content,
           QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(content);
        file.close();
        file.setPermissions(permissions);
    }
}
} // namespace

DesktopApplicationFixture& DesktopApplicationFixture::instance() {
    // A function-local static is built on the first call and lives until the process ends.
    static DesktopApplicationFixture fixture;
    return fixture;
}

DesktopApplicationFixture::DesktopApplicationFixture() : dir_(tempBase()) {
    const QString root = dir_.path();
    // Weight 50 globs map .pdf and .zip to their MIME types by extension alone.
    write(root + QStringLiteral("/share/mime/globs2"),
          "50:application/pdf:*.pdf\n50:application/zip:*.zip\n");
    const QString script = root + QStringLiteral("/bin/record-file");
    // Written beside the record and renamed, so the test never reads half a line.
    write(script,
          "#!/bin/sh\nenv > \"" + recordPath().toUtf8() + ".environment\"\nprintf '%s' \"$1\" > \"" +
              recordPath().toUtf8() + ".tmp\" && mv \"" +
              recordPath().toUtf8() + ".tmp\" \"" + recordPath().toUtf8() + "\"\n",
          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The viewer entry runs the script with %f, one local file path, and claims both types.
    write(root + QStringLiteral("/data/applications/") + applicationId(),
          "[Desktop Entry]\nType=Application\nName=" + applicationName().toUtf8() + "\nExec=\"" +
              script.toUtf8() +
              "\" %f\nMimeType=application/pdf;application/zip;\nTerminal=false\n");
    // A browser and mail program in one: it records the address it was started with.
    write(root + QStringLiteral("/data/applications/") + linkHandlerId(),
          "[Desktop Entry]\nType=Application\nName=Papyrant Test Browser\nExec=\"" +
              script.toUtf8() +
              "\" %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"
              "x-scheme-handler/mailto;\nTerminal=false\n");
    // The index that update-desktop-database keeps; GIO finds applications for a type through it.
    QByteArray cache = "[MIME Cache]\napplication/pdf=" + applicationId().toUtf8() +
                       ";\napplication/zip=" + applicationId().toUtf8() + ";\n";
    QByteArray defaults = "[Default Applications]\n";
    // Each scheme appears both in the cache and as a default in mimeapps.list, and both point at
    // the link handler.
    for (const char* scheme : {"http", "https", "mailto"}) {
        const QByteArray line =
            QByteArray("x-scheme-handler/") + scheme + '=' + linkHandlerId().toUtf8() + ";\n";
        cache += line;
        defaults += line;
    }
    write(root + QStringLiteral("/data/applications/mimeinfo.cache"), cache);
    write(root + QStringLiteral("/config/mimeapps.list"), defaults);
    QDir().mkpath(filesDir());
    QDir().mkpath(root + QStringLiteral("/config"));
    // XDG_DATA_HOME holds the applications, XDG_DATA_DIRS the MIME database, and both config
    // variables the defaults list.
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_DATA_DIRS", (root + QStringLiteral("/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", (root + QStringLiteral("/config")).toUtf8());
}

QString DesktopApplicationFixture::recordPath() const {
    return dir_.path() + QStringLiteral("/record");
}

// Empty when the script has not run since the last clearRecord.
QString DesktopApplicationFixture::recordedFile() const {
    QFile file(recordPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QByteArray DesktopApplicationFixture::recordedEnvironment() const {
    QFile file(recordPath() + QStringLiteral(".environment"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Removes both files, so a later read can tell a fresh run from an old one.
void DesktopApplicationFixture::clearRecord() const {
    QFile::remove(recordPath());
    QFile::remove(recordPath() + QStringLiteral(".environment"));
}

QString DesktopApplicationFixture::filesDir() const {
    return dir_.path() + QStringLiteral("/files");
}
