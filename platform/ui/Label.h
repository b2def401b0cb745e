#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

#include <QFont>
#include <memory>
#include <tuple>

class QTextLayout;

// Static text: one line by default (cut off with an ellipsis), or wrapped over numberOfLines
// (0: as many as fit), vertically centred in the frame.
class Label : public View {
public:
    explicit Label(const QRectF& frame = {});
    ~Label() override;

    QString text() const { return text_; }
    void setText(const QString& text);
    Font font() const { return font_; }
    // A null font (a name the platform lacks) keeps the current one.
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode mode);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    QSizeF sizeThatFits(const QSizeF& size) const override;
    void paint(QPainter& painter) override;
    // Draws the label's text into rect (also used by buttons and cells).
    void drawText(QPainter& painter, const QRectF& rect) const;

private:
    // Lays out wrapped lines within width, as many as fit in maxHeight: (lines, height, widest).
    QString layoutText() const;
    std::tuple<int, double, double> layoutLines(QTextLayout& layout, double width,
                                                double maxHeight) const;
    // The text shaped for a rectangle of this size, from the last paint when nothing changed.
    const QTextLayout& shapedFor(const QSizeF& size) const;
    // Something that shapes the text changed: shape it again at the next paint.
    void reshape();

    // What the last paint shaped; a paint of an unchanged label (another view's change that
    // exposes it, a scroll) then only draws.
    struct Shaped {
        std::unique_ptr<QTextLayout> layout;
        QSizeF size;
        QFont font;
        int lines = 0;
        double height = 0;
        double width = 0;
    };
    mutable Shaped shaped_;

    QString text_;
    Font font_ = Font::systemFontOfSize(Font::systemFontSize());
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    LineBreakMode lineBreak_ = LineBreakMode::TailTruncation;
    bool enabled_ = true;
};
