#include "platform/ui/Label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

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
        return QSizeF(metrics.horizontalAdvance(text_), metrics.height());
    }
    const double width = size.width() > 0 ? size.width() : 10000.0;
    const QRectF r = metrics.boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap, text_);
    double height = r.height();
    if (lines_ > 0) {
        height = qMin(height, lines_ * metrics.lineSpacing());
    }
    return QSizeF(r.width(), height);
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
    QTextLayout layout(text_, font);
    QTextOption option(horizontal);
    option.setWrapMode(lineBreak_ == LineBreakMode::CharacterWrap
                           ? QTextOption::WrapAtWordBoundaryOrAnywhere
                           : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    int count = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(rect.width());
        if ((lines_ > 0 && count >= lines_) ||
            (count > 0 && height + line.height() > rect.height() + 0.5)) {
            break;
        }
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++count;
    }
    layout.endLayout();
    const double top = rect.top() + qMax(0.0, (rect.height() - height) / 2);
    for (int i = 0; i < count; ++i) {
        layout.lineAt(i).draw(&painter, QPointF(rect.left(), top));
    }
}
