#pragma once

#include "platform/openin/OpenInApplication.h"

#include <QString>
#include <vector>

// The desktop's answer to "which applications open this file?" and the hand-over of the file to
// the chosen one, through GIO (desktop entries and the shared MIME database).
class OpenInService {
public:
    // The content type guessed from the file's name and first bytes ("application/pdf").
    static QString contentTypeForFile(const QString& path);
    // The applications that declare the file's type (the default one first), visible in menus.
    // Empty when the file cannot be read or nothing opens it.
    static std::vector<OpenInApplication> applicationsForFile(const QString& path);
    // Starts the application with the file. False with a readable error when it cannot.
    static bool launch(const QString& applicationId, const QString& path, QString* error = nullptr);
};
