/*
 * Builds an ordered list of language codes from the locale environment variables, with no
 * duplicates, passing each entry through languageCode().
 */
#include "platform/foundation/PreferredLanguages.h"

namespace {
// "de_AT.UTF-8@euro" -> "de-AT"; "C" and "POSIX" name no language.
QString languageCode(QString locale) {
    locale = locale.section(u'@', 0, 0).section(u'.', 0, 0).trimmed();
    if (locale.isEmpty() || locale == u'C' || locale == QStringLiteral("POSIX")) {
        return {};
    }
    return locale.replace(u'_', u'-');
}
} // namespace

QStringList PreferredLanguages::preferredLanguages() {
    QStringList languages;
    const auto add = [&languages](const QString& locale) {
        const QString code = languageCode(locale);
        if (!code.isEmpty() && !languages.contains(code)) {
            languages.append(code);
        }
    };
    for (const QString& entry : qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts)) {
        add(entry);
    }
    // Only the first non-empty of these is used, even when it names no language: LC_ALL=C ends the
    // search, so LANG is never read. With LANGUAGE=de_AT:de and LANG=en_US.UTF-8 the result is
    // de-AT, de, en-US.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            add(value);
            break;
        }
    }
    return languages;
}
