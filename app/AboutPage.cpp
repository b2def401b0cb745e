#include "app/AboutPage.h"

#include "platform/foundation/PlatformSettings.h"

namespace {
QString setting(const char* key, const char* fallback) {
    const QString value =
        PlatformSettings::value(QLatin1String(key), QLatin1String(fallback)).toString();
    return value.isEmpty() ? QLatin1String(fallback) : value;
}

QString linkParagraph(const QString& label, const QString& href, const QString& text) {
    return QStringLiteral("<p align=\"left\"><b>%1</b>&nbsp;&nbsp;<a href=\"%2\">%3</a></p>")
        .arg(label, href.toHtmlEscaped(), text.toHtmlEscaped());
}
} // namespace

QString AboutPage::supportAddress() {
    return setting("supportAddress", "support@example.com");
}

QString AboutPage::html() {
    const QString website = setting("aboutWebsite", "https://www.example.com/papyrant");
    const QString websiteText = setting("aboutWebsiteText", "www.example.com/papyrant");
    const QString address = supportAddress();
    const QString twitter = setting("aboutTwitter", "https://social.example.com/@papyrant");
    const QString twitterText = setting("aboutTwitterText", "@papyrant");
    const QString facebook = setting("aboutFacebook", "https://pages.example.org/papyrant");
    const QString facebookText = setting("aboutFacebookText", "Papyrant");
    const QString rights =
        setting("aboutRights", "Copyright 2013 The Papyrant developers. All rights reserved.");
    return linkParagraph(QStringLiteral("website:"), website, websiteText) +
           linkParagraph(QStringLiteral("e-mail:"), QStringLiteral("mailto:") + address, address) +
           linkParagraph(QStringLiteral("Twitter:"), twitter, twitterText) +
           linkParagraph(QStringLiteral("Facebook:"), facebook, facebookText) +
           QStringLiteral("<p align=\"left\">%1</p>").arg(rights.toHtmlEscaped());
}
