/*
 * Builds Font values over QFont. The system fonts use a fixed list of sans families. fontWithName
 * splits a PostScript-style name into a family and bold and italic flags, and gives a null font
 * when neither the family nor the style is recognised. Sizes are kept as given but set on the
 * QFont as whole pixels. Wherever a QFont or line height is asked for, a null font stands as the
 * system font at 17.
 */
#include "platform/ui/Font.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

namespace {
QFont makeFont(const QStringList& families, bool bold, bool italic, double size) {
    QFont font;
    font.setFamilies(families);
    font.setBold(bold);
    font.setItalic(italic);
    // Rounds to whole pixels, never below 1: 0.3 becomes 1 and 12.6 becomes 13.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The families are listed in order of preference; Qt tries each in turn for the glyphs.
QStringList systemFamilies() {
    return {QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"),
            QStringLiteral("DejaVu Sans")};
}

bool familyInstalled(const QString& family) {
    const QStringList families = QFontDatabase::families();
    return families.contains(family, Qt::CaseInsensitive);
}
} // namespace

Font::Font(QString name, QFont font, double size)
    : name_(std::move(name)), font_(std::move(font)), size_(size) {
}

QString Font::systemFamily() {
    // The first of the preferred families, whether or not it is installed.
    return systemFamilies().constFirst();
}

Font Font::systemFontOfSize(double size) {
    return Font(QStringLiteral(".System"), makeFont(systemFamilies(), false, false, size), size);
}

Font Font::boldSystemFontOfSize(double size) {
    return Font(QStringLiteral(".System-Bold"), makeFont(systemFamilies(), true, false, size),
                size);
}

Font Font::italicSystemFontOfSize(double size) {
    return Font(QStringLiteral(".System-Italic"), makeFont(systemFamilies(), false, true, size),
                size);
}

Font Font::fontWithName(const QString& name, double size) {
    // An empty name or a size of zero or less gives the null font.
    if (name.isEmpty() || size <= 0.0) {
        return {};
    }
    // PostScript names are "Family-Style"; the family part resolves through fontconfig, which
    // maps the classic PostScript families to metric clones.
    const qsizetype dash = name.indexOf(u'-');
    // "Helvetica-BoldOblique" splits into the family "Helvetica" and the style "boldoblique";
    // "Courier" has no dash and an empty style.
    const QString family = dash < 0 ? name : name.left(dash);
    const QString style = dash < 0 ? QString() : name.mid(dash + 1).toLower();
    static const QStringList postScriptFamilies = {
        QStringLiteral("Helvetica"), QStringLiteral("Courier"), QStringLiteral("Times"),
        QStringLiteral("Arial"),     QStringLiteral("Georgia"), QStringLiteral("Verdana")};
    static const QStringList knownStyles = {QString(),
                                            QStringLiteral("bold"),
                                            QStringLiteral("oblique"),
                                            QStringLiteral("italic"),
                                            QStringLiteral("boldoblique"),
                                            QStringLiteral("bolditalic"),
                                            QStringLiteral("roman"),
                                            QStringLiteral("regular")};
    // A name counts as known if its family is a PostScript family or is installed, or if the whole
    // name is an installed family.
    const bool known = postScriptFamilies.contains(family, Qt::CaseInsensitive) ||
                       familyInstalled(family) || familyInstalled(name);
    // Unless a family with the full name is installed, the style must be one of the listed ones,
    // so "Helvetica-Light" gives the null font.
    if (!known || (!familyInstalled(name) && !knownStyles.contains(style))) {
        return {};
    }
    if (familyInstalled(name)) {
        // An installed full name is used as the family as it stands, without bold or italic.
        return Font(name, makeFont({name}, false, false, size), size);
    }
    // "bolditalic" sets both flags; "roman" and "regular" set neither.
    const bool bold = style.startsWith(QLatin1String("bold"));
    const bool italic =
        style.contains(QLatin1String("oblique")) || style.contains(QLatin1String("italic"));
    // The system family follows as a fallback for glyphs the named family cannot supply.
    return Font(name, makeFont({family, systemFamily()}, bold, italic, size), size);
}

Font Font::fontWithSize(double size) const {
    // A null font asked for a new size becomes the system font at that size.
    if (isNull()) {
        return systemFontOfSize(size);
    }
    QFont font = font_;
    font.setPixelSize(qMax(1, qRound(size)));
    return Font(name_, font, size);
}

QFont Font::toQFont() const {
    // A null font converts to the system font at the default size of 17.
    return isNull() ? systemFontOfSize(systemFontSize()).font_ : font_;
}

// The phone sets lines 1.2 sizes apart; the metric clones carry taller ascenders and descenders,
// which would push wrapped text out of the frames the screens were laid out for.
double Font::lineHeight() const {
    // A 14-point font gives 16.8 between lines; a null font uses 17 and gives 20.4.
    const double size = isNull() ? systemFontSize() : size_;
    return size * 1.2;
}
