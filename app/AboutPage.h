#pragma once

#include <QString>

// The about page's texts and the support address. They are settings (see PlatformSettings) so
// that a distributor can put in their own; the defaults are neutral placeholders.
class AboutPage {
public:
    AboutPage() = delete;

    // The report's only recipient ("supportAddress").
    static QString supportAddress();
    // Five left-aligned paragraphs: web site, e-mail, two social pages and the rights notice.
    static QString html();
};
