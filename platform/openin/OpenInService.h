#pragma once

#include "platform/openin/OpenInApplication.h"

#include <QString>
#include <functional>
#include <vector>

// The desktop's answer to "which applications open this file?" and the hand-over of the file to
// the chosen one, through GIO (desktop entries and the shared MIME database).
class OpenInService {
public:
    // The content type guessed from the file's name and first bytes ("application/pdf").
    static QString contentTypeForFile(const QString& path);
    // The type's name for people ("PDF document"), in the desktop's language; the content type
    // itself when the desktop has no name for it.
    static QString describeContentType(const QString& contentType);
    // The applications that declare the file's type (the default one first), visible in menus.
    // Empty when the file cannot be read or nothing opens it.
    static std::vector<OpenInApplication> applicationsForFile(const QString& path);
    // Tests stand in for the desktop's answer for a content type; an empty hook restores it.
    using ApplicationsHook = std::function<std::vector<OpenInApplication>(const QString& type)>;
    static void setApplicationsHook(ApplicationsHook hook);
    // Starts the application with the file. False with a readable error when it cannot.
    static bool launch(const QString& applicationId, const QString& path, QString* error = nullptr);
};
