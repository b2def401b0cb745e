/*
 * Draws and measures static text, keeping in shaped_ the QTextLayout of the last paint so that
 * repainting an unchanged label at the same size only draws. Setters that change shaping (text,
 * font, alignment, line count, break mode) go through reshape(), which drops that layout; colour
 * and enabled state only ask for a repaint. A one-line label is elided to the width and laid out
 * by hand. Wrapped labels go through layoutLines, which sizeThatFits and shapedFor share, so
 * measuring and drawing break lines the same way. drawText shapes for the rectangle's size first
 * and then draws from shaped_.
 */
#include "platform/ui/Label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>

Label::Label(const QRectF& frame) : View(frame) {
}

Label::~Label() = default;

void Label::reshape() {
    shaped_.layout.reset();
    setNeedsDisplay();
}

void Label::setText(const QString& text) {
    // The same text again (a report set on every step) changes nothing on screen.
    if (text == text_ && text.isNull() == text_.isNull()) {
        return;
    }
    text_ = text;
    reshape();
}

void Label::setFont(const Font& font) {
    if (font.isNull()) {
        return;
    }
    font_ = font;
    reshape();
}

void Label::setTextColor(const Color& color) {
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    reshape();
}

void Label::setNumberOfLines(int lines) {
    // A negative count becomes 0, which means as many lines as the height holds.
    lines_ = qMax(0, lines);
    reshape();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreak_ = mode;
    reshape();
}

void Label::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

QSizeF Label::sizeThatFits(const QSizeF& size) const {
    const QFontMetricsF metrics(font_.toQFont());
    // A one-line label reports the whole text's unwrapped width, not an elided one, and the font's
    // line height.
    if (lines_ == 1) {
        return QSizeF(metrics.horizontalAdvance(text_), font_.lineHeight());
    }
    // A width of 0 or less means no limit, and the height cap of 1e9 lets only lines_ stop the
    // layout. The result is the widest line and lines_ × lineHeight, or all lines when lines_ is
    // 0.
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
    // Any alignment other than Center or Right lays out left-aligned.
    const Qt::Alignment horizontal = alignment_ == TextAlignment::Center  ? Qt::AlignHCenter
                                     : alignment_ == TextAlignment::Right ? Qt::AlignRight
                                                                          : Qt::AlignLeft;
    QTextOption option(horizontal);
    // CharacterWrap may break inside a word that does not fit. Every other mode wraps at word
    // boundaries only.
    option.setWrapMode(lineBreak_ == LineBreakMode::CharacterWrap
                           ? QTextOption::WrapAtWordBoundaryOrAnywhere
                           : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // Each line takes exactly the font's line height, whatever its own ascent and descent.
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
        // The line created past the limit stays in the layout but is not counted, so drawText
        // draws only `count` lines. The first line is always kept, and a tenth of a pitch of
        // overflow is tolerated: with pitch 20 and maxHeight 58, a third line needs 60 ≤ 60 and
        // stays, but with maxHeight 50 it is dropped.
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

const QTextLayout& Label::shapedFor(const QSizeF& size) const {
    // Only the size is checked here, because every change of text, font or layout options clears
    // the layout through reshape().
    if (shaped_.layout && shaped_.size == size) {
        return *shaped_.layout;
    }
    shaped_.size = size;
    // Kept so drawText sets the exact font this layout was shaped with.
    shaped_.font = font_.toQFont();
    if (lines_ == 1) {
        // One line, cut to the width; placed the way QPainter::drawText places a line.
        const Qt::TextElideMode elide = lineBreak_ == LineBreakMode::HeadTruncation ? Qt::ElideLeft
                                        : lineBreak_ == LineBreakMode::MiddleTruncation
                                            ? Qt::ElideMiddle
                                        : lineBreak_ == LineBreakMode::Clip ? Qt::ElideNone
                                                                            : Qt::ElideRight;
        QString shown = text_;
        // Line feeds become spaces because a one-line label has nowhere to break.
        shown.replace(u'\n', u' ');
        // Clip maps to ElideNone, so the whole text is kept and drawText clips it to the rectangle
        // instead.
        shown = QFontMetricsF(shaped_.font).elidedText(shown, elide, size.width());
        shaped_.layout = std::make_unique<QTextLayout>(shown, shaped_.font);
        QTextOption option;
        // ManualWrap keeps everything on one line, and trailing spaces count towards its width.
        option.setWrapMode(QTextOption::ManualWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        shaped_.layout->setTextOption(option);
        shaped_.layout->beginLayout();
        QTextLine line = shaped_.layout->createLine();
        if (line.isValid()) {
            line.setLineWidth(qMax(0.0, size.width()));
            line.setPosition(QPointF(0, 0));
        }
        shaped_.layout->endLayout();
        // With no valid line, lines stays 0 and drawText draws nothing.
        shaped_.lines = line.isValid() ? 1 : 0;
        shaped_.height = line.isValid() ? line.height() : 0;
        shaped_.width = line.isValid() ? line.naturalTextWidth() : 0;
        return *shaped_.layout;
    }
    shaped_.layout = std::make_unique<QTextLayout>(layoutText(), shaped_.font);
    const auto [count, height, widest] =
        layoutLines(*shaped_.layout, size.width(), size.height());
    shaped_.lines = count;
    shaped_.height = height;
    shaped_.width = widest;
    return *shaped_.layout;
}

void Label::drawText(QPainter& painter, const QRectF& rect) const {
    // Empty text returns before shaping, so the cached layout is left as it was.
    if (text_.isEmpty()) {
        return;
    }
    const QTextLayout& layout = shapedFor(rect.size());
    QColor color = textColor_.toQColor();
    if (!enabled_) {
        // A disabled label draws at 45% of its colour's alpha: opaque black becomes alpha 0.45.
        color.setAlphaF(color.alphaF() * 0.45);
    }
    painter.setFont(shaped_.font);
    painter.setPen(color);
    if (lines_ == 1) {
        if (shaped_.lines == 0) {
            return;
        }
        const QTextLine line = layout.lineAt(0);
        const double advance = line.horizontalAdvance();
        // In a 100-point rect, a 60-point line starts at x 20 when centred and at 40 when
        // right-aligned.
        const double x = alignment_ == TextAlignment::Center  ? (rect.width() - advance) / 2
                         : alignment_ == TextAlignment::Right ? rect.width() - advance
                                                              : 0.0;
        // Negative when the rect is shorter than the line; the check below then clips.
        const double y = (rect.height() - shaped_.height) / 2;
        const QRectF drawn(rect.left() + x, rect.top() + y, shaped_.width, shaped_.height);
        // The clip is set only when the line spills outside rect, and save/restore returns the
        // painter to its state afterwards.
        const bool clip = !rect.contains(drawn);
        if (clip) {
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
        }
        line.draw(&painter, QPointF(rect.left() + x, rect.top() + y));
        if (clip) {
            painter.restore();
        }
        return;
    }
    // Wrapped text: as many lines as the label allows and its height holds, centred vertically.
    const double top = rect.top() + qMax(0.0, (rect.height() - shaped_.height) / 2);
    for (int i = 0; i < shaped_.lines; ++i) {
        // Each line is drawn at the position layoutLines gave it, offset by the common top.
        layout.lineAt(i).draw(&painter, QPointF(rect.left(), top));
    }
}
