#pragma once

#include <QFont>
#include <QString>

// A font of a size in points. fontWithName gives a null font for a name the platform lacks, so
// callers keep their default font as the phone does.
class Font {
public:
    Font() = default;

    static Font systemFontOfSize(double size);
    static Font boldSystemFontOfSize(double size);
    static Font italicSystemFontOfSize(double size);
    // PostScript-style names: "Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
    // "Helvetica-BoldOblique", "Courier", "Times-Roman" and the like, or any installed family.
    static Font fontWithName(const QString& name, double size);
    static double systemFontSize() { return 17.0; }
    // The sans family the kit uses as the system font.
    static QString systemFamily();

    bool isNull() const { return size_ <= 0.0; }
    double pointSize() const { return size_; }
    QString fontName() const { return name_; }
    Font fontWithSize(double size) const;
    QFont toQFont() const;
    // Distance between wrapped lines, in points.
    double lineHeight() const;

private:
    Font(QString name, QFont font, double size);
    QString name_;
    QFont font_;
    double size_ = 0.0;
};
