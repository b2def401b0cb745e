#include "platform/text/FontCatalog.h"

namespace {
QFont makeFont(const QString& family, qreal pointSize, bool bold, bool italic) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    // Hinting would make measured widths depend on the device; pages are measured and drawn
    // with outline metrics only.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Scripts that need shaping (Arabic, Indic) are still shaped; Latin text skips the shaper,
    // which was the largest cost of an export.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}
} // namespace

QString FontCatalog::systemFontFamily() {
    return QStringLiteral("Helvetica");
}

QFont FontCatalog::fontWithName(const QString& name, qreal pointSize) {
    const qsizetype dash = name.indexOf(u'-');
    const QString family = dash < 0 ? name : name.left(dash);
    const QString style = dash < 0 ? QString() : name.mid(dash + 1);
    const bool bold = style.contains(QLatin1String("Bold"));
    const bool italic =
        style.contains(QLatin1String("Oblique")) || style.contains(QLatin1String("Italic"));
    if (dash >= 0 && !bold && !italic) {
        return makeFont(name, pointSize, false, false);
    }
    return makeFont(family, pointSize, bold, italic);
}

QFont FontCatalog::systemFontOfSize(qreal pointSize) {
    return makeFont(systemFontFamily(), pointSize, false, false);
}
