#pragma once

#include <QString>

// A value from the phone's data (an address, a chat's identifier, a name) as a log line quotes
// it: an ordinary one as it stands, an over-long one cut short and followed by its length, so
// that one hostile value cannot swell every line that names it.
class LoggedValue {
public:
    static constexpr qsizetype kMaxCharacters = 256;

    static QString shortened(const QString& value);
};
