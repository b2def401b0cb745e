/*
 * Cuts a value longer than kMaxCharacters UTF-16 units, stepping back one when the cut would split
 * a surrogate pair.
 */
#include "platform/foundation/LoggedValue.h"

QString LoggedValue::shortened(const QString& value) {
    if (value.size() <= kMaxCharacters) {
        return value;
    }
    qsizetype kept = kMaxCharacters;
    if (value.at(kept - 1).isHighSurrogate()) {
        --kept; // never half a character
    }
    return QStringLiteral("%1... (%2 characters)").arg(value.left(kept)).arg(value.size());
}
