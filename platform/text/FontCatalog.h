#pragma once

#include <QFont>
#include <QString>

// Fonts for PDF pages, looked up by their PostScript-style names. "Helvetica", "Helvetica-Bold",
// "Helvetica-Oblique" and "Helvetica-BoldOblique" resolve through fontconfig to the metric clone
// installed on the machine (Nimbus Sans); any other name is taken as a family name.
class FontCatalog {
public:
    // The family the phone's system font stands for on PDF pages.
    static QString systemFontFamily();

    static QFont fontWithName(const QString& name, qreal pointSize);
    static QFont systemFontOfSize(qreal pointSize);
};
