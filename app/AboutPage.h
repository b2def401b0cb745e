#pragma once

#include <QString>

// The about page's texts and the support address. They are settings (see PlatformSettings) so
// that a distributor can put in their own. A link whose target is not set is left off the page
// rather than leading nowhere; the rights notice has a default.
class AboutPage {
public:
    AboutPage() = delete;

    // The report's recipient ("supportAddress"); empty while unset.
    static QString supportAddress();
    // Left-aligned paragraphs: web site, e-mail, two social pages (each only when set) and the
    // rights notice.
    static QString html();
};
