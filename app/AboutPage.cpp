/*
 * Builds the about page's HTML from values read through PlatformSettings, each trimmed of
 * surrounding spaces. A link paragraph appears only when its link setting is non-empty, and the
 * support address becomes a mailto link. html() joins the paragraphs in a fixed order and always
 * ends with the rights notice.
 */
#include "app/AboutPage.h"

#include "platform/foundation/PlatformSettings.h"

namespace {
QString setting(const char* key) {
    return PlatformSettings::value(QLatin1String(key)).toString().trimmed();
}

// The label in %1 goes in unescaped, so callers pass fixed markup; href and text are HTML-escaped,
// so an & or a quote cannot break the attribute or the page.
QString linkParagraph(const QString& label, const QString& href, const QString& text) {
    return QStringLiteral("<p align=\"left\"><b>%1</b>&nbsp;&nbsp;<a href=\"%2\">%3</a></p>")
        .arg(label, href.toHtmlEscaped(), text.toHtmlEscaped());
}

// The paragraph of a link setting and its text setting; nothing while the link is unset.
QString settingParagraph(const QString& label, const char* linkKey, const char* textKey) {
    const QString link = setting(linkKey);
    if (link.isEmpty()) {
        return QString();
    }
    const QString text = setting(textKey);
    // When the text setting is empty, the link address itself is the visible text.
    return linkParagraph(label, link, text.isEmpty() ? link : text);
}
} // namespace

QString AboutPage::supportAddress() {
    return setting("supportAddress");
}

QString AboutPage::html() {
    QString rights = setting("aboutRights");
    if (rights.isEmpty()) {
        rights = QStringLiteral("Copyright 2013 The Papyrant developers. All rights reserved.");
    }
    const QString address = supportAddress();
    const QString mail = address.isEmpty()
                             ? QString()
                             : linkParagraph(QStringLiteral("e-mail:"),
                                             QStringLiteral("mailto:") + address, address);
    return settingParagraph(QStringLiteral("website:"), "aboutWebsite", "aboutWebsiteText") + mail +
           settingParagraph(QStringLiteral("Twitter:"), "aboutTwitter", "aboutTwitterText") +
           settingParagraph(QStringLiteral("Facebook:"), "aboutFacebook", "aboutFacebookText") +
           QStringLiteral("<p align=\"left\">%1</p>").arg(rights.toHtmlEscaped());
}
