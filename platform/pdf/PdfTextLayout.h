#pragma once

#include "platform/pdf/PdfTextAlignment.h"

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

// Text laid out into lines of a given width in PDF points: line breaks at word boundaries, inside
// a word only when the word alone is wider than the line; "\n" starts a new line. Measuring and
// drawing use the same layout at 72 dots per inch, so a measured height is the drawn height.
// Usable on any thread.
class PdfTextLayout {
public:
    struct Line {
        qsizetype start = 0;  // first character, in text()
        qsizetype length = 0; // characters, the trailing blank included
        qreal top = 0;        // from the top of the first line
        qreal height = 0;
        qreal width = 0; // drawn width, trailing blanks excluded
    };

    PdfTextLayout(const QString& text, const QFont& font, qreal width,
                  PdfTextAlignment alignment = PdfTextAlignment::Left);
    ~PdfTextLayout();
    PdfTextLayout(const PdfTextLayout&) = delete;
    PdfTextLayout& operator=(const PdfTextLayout&) = delete;

    // The text as laid out (line breaks normalised).
    const QString& text() const { return text_; }
    const std::vector<Line>& lines() const { return lines_; }
    // Height of lines [first, first + count).
    qreal heightOfLines(std::size_t first, std::size_t count) const;
    // Whole-point size of all lines: the widest line and the sum of the line heights.
    QSizeF size() const;
    // Draws lines [first, first + count) with the top of line `first` at topLeft.y and the
    // alignment applied within the layout width from topLeft.x.
    void draw(QPainter& painter, const QPointF& topLeft, std::size_t first,
              std::size_t count) const;

    // The phone's measuring: the size of the text wrapped into constrainedSize.width(), the
    // height at most constrainedSize.height(). Empty text measures (0, 0).
    static QSizeF sizeWithFont(const QString& text, const QFont& font,
                               const QSizeF& constrainedSize);

private:
    QString text_;
    std::unique_ptr<QTextLayout> layout_;
    std::vector<Line> lines_;
};
