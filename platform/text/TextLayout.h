#pragma once

#include "platform/text/GlyphRun.h"
#include "platform/text/LaidOutLine.h"
#include "platform/text/LineAlignment.h"

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <limits>
#include <memory>
#include <vector>

// Text laid out into lines of a given width in PDF points: line breaks at word boundaries, inside
// a word only when the word alone is wider than the line; "\n" starts a new line. Characters the
// font lacks come from the installed font that has them; a character no font has is shown as the
// replacement mark U+FFFD. Measuring and drawing use the same layout, so a measured height is the
// drawn height. Usable on any thread; a layout stays on the thread that made it.
class TextLayout {
public:
    struct Line {
        qsizetype start = 0;  // first character, in text()
        qsizetype length = 0; // characters, the trailing blank and line break included
        qreal top = 0;        // from the top of the first line
        qreal height = 0;
        qreal width = 0; // drawn width, trailing blanks excluded
    };

    // plainTextShortcut: plain left-to-right text skips shaping and is laid out from cached
    // glyph advances, with the same result; off, every text is shaped by Pango.
    // heightLimit: lines are laid out only until they are taller than it (a piece of text at a
    // time, so a few more may come); the rest waits for advance(). What a layout holds stays
    // bounded however long the text is, and its lines are those of the whole text's layout.
    TextLayout(const QString& text, const QFont& font, qreal width,
               LineAlignment alignment = LineAlignment::Left, bool plainTextShortcut = true,
               qreal heightLimit = kWholeText);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    static constexpr qreal kWholeText = std::numeric_limits<qreal>::infinity();

    // The text as laid out (line breaks normalised, characters no font has replaced); under a
    // height limit, the text of the lines laid out so far may be all it holds yet.
    const QString& text() const { return text_; }
    // The lines held: all of them, or those laid out so far under a height limit.
    const std::vector<Line>& lines() const { return lines_; }
    // True when the lines held end with the text's last line.
    bool isComplete() const { return sourceNext_ >= source_.size(); }
    // Lets go of the first `count` lines held (drawn, say) and lays out the following ones until
    // they are taller than heightLimit or the text ends. Tops still count from the text's first
    // line.
    void advance(std::size_t count, qreal heightLimit);
    // Height of lines [first, first + count).
    qreal heightOfLines(std::size_t first, std::size_t count) const;
    // Whole-point size of all lines: the widest line and the sum of the line heights.
    QSizeF size() const;
    // A line's shaped runs in reading order, each placed from the line's left edge.
    const std::vector<GlyphRun>& runs(std::size_t line) const { return placements_[line].runs; }
    // Where a line's left edge stands from the layout's left edge (the alignment's offset).
    qreal lineX(std::size_t line) const { return placements_[line].x; }
    // From the top of a line down to its baseline.
    qreal baseline() const { return baseline_; }

    // The phone's measuring: the size of the text wrapped into constrainedSize.width(), the
    // height at most constrainedSize.height(). Empty text measures (0, 0).
    static QSizeF sizeWithFont(const QString& text, const QFont& font,
                               const QSizeF& constrainedSize);

private:
    struct Placement {
        std::vector<GlyphRun> runs; // in reading order
        qreal x = 0;                // alignment offset within the layout width
    };

    // Lays out windows until the lines held are taller than heightLimit (at least one window).
    void layOutUntil(qreal heightLimit);
    // Lays out the text from start on, a window of it at most; gives where the next window starts.
    qsizetype layOutWindow(qsizetype start);
    std::vector<LaidOutLine> shapedLines(QString& window, QByteArray& utf8, bool& replaced);

    QString source_; // the text given, line breaks normalised
    QString text_;
    // Set once a replacement changed a window's length: text_ then grows window by window.
    bool textBuilt_ = false;
    qsizetype sourceNext_ = 0; // where the next window starts, in source_
    qsizetype next_ = 0;       // and in text_
    std::size_t dropped_ = 0;  // lines let go of by advance()
    qreal width_ = 0;
    qreal pitch_ = 0;
    qreal baseline_ = 0;
    LineAlignment alignment_ = LineAlignment::Left;
    bool plainTextShortcut_ = true;
    std::unique_ptr<struct _PangoFontDescription, void (*)(struct _PangoFontDescription*)> font_;
    std::vector<Line> lines_;
    std::vector<Placement> placements_;
};
