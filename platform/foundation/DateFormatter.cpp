/*
 * Formats the date, the time or both with the system locale. The four styles map onto Qt's short
 * and long formats, and the parts are joined with a space.
 */
#include "platform/foundation/DateFormatter.h"

#include <QLocale>

namespace {
QLocale::FormatType formatType(DateFormatterStyle style) {
    switch (style) {
    case DateFormatterStyle::Short:
        return QLocale::ShortFormat;
    case DateFormatterStyle::Medium:
    case DateFormatterStyle::Long:
    case DateFormatterStyle::Full:
        return QLocale::LongFormat;
    case DateFormatterStyle::None:
        break;
    }
    // Reached for None or for a value outside the enum. Both callers skip None before calling.
    return QLocale::ShortFormat;
}
} // namespace

QString DateFormatter::stringFromDate(const QDateTime& date) const {
    if (!date.isValid()) {
        return {};
    }
    const QLocale locale = QLocale::system();
    QStringList parts;
    if (dateStyle_ != DateFormatterStyle::None) {
        parts << locale.toString(date.date(), formatType(dateStyle_));
    }
    if (timeStyle_ != DateFormatterStyle::None) {
        parts << locale.toString(date.time(), formatType(timeStyle_));
    }
    return parts.join(u' ');
}
