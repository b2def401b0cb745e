#pragma once

#include <QString>

// The platform's console (standard error): a few diagnostic lines that never reach the log file.
class ConsoleLog {
public:
    static void write(const QString& line);
};
