#include "platform/ui/Label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>

Label::Label(const QRectF& frame) : View(frame) {
}

void Label::setText(const QString& text) {
    text_ = text;
    setNeedsDisplay();
}

void Label::setFont(const Font& font) {
    if (font.isNull()) {
        return;
    }
    font_ = font;
    setNeedsDisplay();
}

void Label::setTextColor(const Color& color) {
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    lines_ = qMax(0, lines);
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreak_ = mode;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

QSizeF Label::sizeThatFits(const QSizeF& size) const {
    const QFontMetricsF metrics(font_.toQFont());
    if (lines_ == 1) {
        return QSizeF(metrics.horizontalAdvance(text_), font_.lineHeight());
    }
    const double width = size.width() > 0 ? size.width() : 10000.0;
    QTextLayout layout(layoutText(), font_.toQFont());
    const auto [count, height, widest] = layoutLines(layout, width, 1e9);
    (void)count;
    return QSizeF(widest, height);
}

// The text layout breaks lines only at the Unicode line separator, not at a line feed.
QString Label::layoutText() const {
    QString text = text_;
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

std::tuple<int, double, double> Label::layoutLines(QTextLayout& layout, double width,
                                                   double maxHeight) const {
    const Qt::Alignment horizontal = alignment_ == TextAlignment::Center  ? Qt::AlignHCenter
                                     : alignment_ == TextAlignment::Right ? Qt::AlignRight
                                                                          : Qt::AlignLeft;
    QTextOption option(horizontal);
    option.setWrapMode(lineBreak_ == LineBreakMode::CharacterWrap
                           ? QTextOption::WrapAtWordBoundaryOrAnywhere
                           : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const double pitch = font_.lineHeight();
    double height = 0;
    double widest = 0;
    int count = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if ((lines_ > 0 && count >= lines_) ||
            (count > 0 && height + pitch > maxHeight + pitch * 0.1)) {
            break;
        }
        line.setPosition(QPointF(0, height + (pitch - line.ascent() - line.descent()) / 2));
        height += pitch;
        widest = std::max(widest, line.naturalTextWidth());
        ++count;
    }
    layout.endLayout();
    return {count, height, widest};
}

void Label::paint(QPainter& painter) {
    drawText(painter, bounds());
}

void Label::drawText(QPainter& painter, const QRectF& rect) const {
    if (text_.isEmpty()) {
        return;
    }
    const QFont font = font_.toQFont();
    const QFontMetricsF metrics(font);
    QColor color = textColor_.toQColor();
    if (!enabled_) {
        color.setAlphaF(color.alphaF() * 0.45);
    }
    painter.setFont(font);
    painter.setPen(color);
    const Qt::Alignment horizontal = alignment_ == TextAlignment::Center  ? Qt::AlignHCenter
                                     : alignment_ == TextAlignment::Right ? Qt::AlignRight
                                                                          : Qt::AlignLeft;
    if (lines_ == 1) {
        const Qt::TextElideMode elide = lineBreak_ == LineBreakMode::HeadTruncation ? Qt::ElideLeft
                                        : lineBreak_ == LineBreakMode::MiddleTruncation
                                            ? Qt::ElideMiddle
                                        : lineBreak_ == LineBreakMode::Clip ? Qt::ElideNone
                                                                            : Qt::ElideRight;
        QString shown = text_;
        shown.replace(u'\n', u' ');
        shown = metrics.elidedText(shown, elide, rect.width());
        painter.drawText(rect, int(horizontal | Qt::AlignVCenter), shown);
        return;
    }
    // Wrapped text: as many lines as the label allows and its height holds, centred vertically.
    QTextLayout layout(layoutText(), font);
    const auto [count, height, widest] = layoutLines(layout, rect.width(), rect.height());
    (void)widest;
    const double top = rect.top() + qMax(0.0, (rect.height() - height) / 2);
    for (int i = 0; i < count; ++i) {
        layout.lineAt(i).draw(&painter, QPointF(rect.left(), top));
    }
}
