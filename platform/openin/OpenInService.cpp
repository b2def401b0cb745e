/*
 * Asks GIO which desktop applications handle a file and starts one with it. The content type comes
 * from the file's name and first bytes. applicationsForFile turns GIO's application infos into
 * records without duplicates, unless a test hook answers instead. launch hands the path to a
 * desktop entry and describes any failure in text. The GIO strings and objects this code owns are
 * released before each function returns.
 */
#include "platform/openin/OpenInService.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace {
// Enough of the file for the MIME database's content rules.
constexpr qint64 kSniffBytes = 4096;

// A null C string gives a null QString without calling fromUtf8.
QString fromUtf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Function-local static; it starts empty, which means the desktop is asked.
OpenInService::ApplicationsHook& applicationsHook() {
    static OpenInService::ApplicationsHook hook;
    return hook;
}
} // namespace

void OpenInService::setApplicationsHook(ApplicationsHook hook) {
    applicationsHook() = std::move(hook);
}

QString OpenInService::contentTypeForFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty type, which applicationsForFile treats as
    // nothing opens it.
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // At most kSniffBytes bytes are read; an empty file is still guessed from its name alone.
    const QByteArray head = file.read(kSniffBytes);
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    gchar* type =
        g_content_type_guess(name.constData(), reinterpret_cast<const guchar*>(head.constData()),
                             static_cast<gsize>(head.size()), nullptr);
    // A content type need not be a MIME type; the MIME form is preferred and the guessed type is
    // kept when GIO has none.
    gchar* mime = g_content_type_get_mime_type(type);
    const QString result = fromUtf8(mime ? mime : type);
    g_free(mime);
    g_free(type);
    return result;
}

QString OpenInService::describeContentType(const QString& contentType) {
    if (contentType.isEmpty()) {
        return QString();
    }
    gchar* description = g_content_type_get_description(contentType.toUtf8().constData());
    QString result = fromUtf8(description).trimmed();
    g_free(description);
    // A blank description falls back to the type itself, so a non-empty type always gets a
    // non-empty answer.
    return result.isEmpty() ? contentType : result;
}

std::vector<OpenInApplication> OpenInService::applicationsForFile(const QString& path) {
    std::vector<OpenInApplication> applications;
    const QString type = contentTypeForFile(path);
    if (type.isEmpty()) {
        return applications;
    }
    // The hook is asked only after a type was found, so an unreadable file gives no applications
    // even in tests.
    if (applicationsHook()) {
        return applicationsHook()(type);
    }
    const QByteArray typeBytes = type.toUtf8();
    // The list and its infos are owned here and released by g_list_free_full below.
    GList* all = g_app_info_get_all_for_type(typeBytes.constData());
    for (GList* item = all; item; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        // Skips infos that GIO says should not appear in menus.
        if (!g_app_info_should_show(info)) {
            continue;
        }
        // The id and name strings belong to the info, so they are copied before the list is freed.
        OpenInApplication application{fromUtf8(g_app_info_get_id(info)),
                                      fromUtf8(g_app_info_get_display_name(info)), QString()};
        if (GIcon* icon = g_app_info_get_icon(info)) {
            // g_icon_to_string returns a newly allocated serialization, freed right after it is
            // copied.
            gchar* iconName = g_icon_to_string(icon);
            application.iconName = fromUtf8(iconName);
            g_free(iconName);
        }
        // Only the first info with a given id, in GIO's order, is kept, and infos without an id
        // are dropped.
        const bool seen =
            std::any_of(applications.begin(), applications.end(),
                        [&](const OpenInApplication& a) { return a.id == application.id; });
        if (!application.id.isEmpty() && !seen) {
            applications.push_back(application);
        }
    }
    g_list_free_full(all, g_object_unref);
    return applications;
}

bool OpenInService::launch(const QString& applicationId, const QString& path, QString* error) {
    // Writes the message only when the caller passed somewhere to put it; always yields false.
    const auto fail = [error](const QString& message) {
        if (error) {
            *error = message;
        }
        return false;
    };
    // A missing path or a directory is reported before the application is looked up.
    if (!QFileInfo(path).isFile()) {
        return fail(QStringLiteral("The file %1 does not exist.").arg(path));
    }
    // applicationId is a desktop file id, as applicationsForFile gives; an unknown one gives null.
    GDesktopAppInfo* info = g_desktop_app_info_new(applicationId.toUtf8().constData());
    if (!info) {
        return fail(QStringLiteral("The application %1 is not installed.").arg(applicationId));
    }
    // QFile::encodeName gives the path in the file system's encoding, which GFile takes.
    GFile* file = g_file_new_for_path(QFile::encodeName(path).constData());
    GList* files = g_list_append(nullptr, file);
    GError* launchError = nullptr;
    // No launch context is passed.
    const bool launched =
        g_app_info_launch(G_APP_INFO(info), files, nullptr, &launchError) != FALSE;
    // The list holds no reference of its own, so freeing it and releasing the file are separate
    // steps.
    g_list_free(files);
    g_object_unref(file);
    g_object_unref(info);
    if (!launched) {
        const QString message =
            QStringLiteral("The application %1 could not be started: %2")
                .arg(applicationId, fromUtf8(launchError ? launchError->message : nullptr));
        g_clear_error(&launchError);
        return fail(message);
    }
    return true;
}
