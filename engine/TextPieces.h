#pragma once

#include <QString>
#include <vector>

// A text made of pieces of shared strings, each from some position to its end: a long message
// and what is left of it after each page, without copying the rest for every page. Only as much
// of it as one page needs is ever put together.
class TextPieces {
public:
    TextPieces() = default;

    // Adds the whole of text at the end (shared, not copied).
    void append(const QString& text);
    void append(const TextPieces& text);
    qsizetype size() const { return size_; }
    // The first n characters as one string.
    QString left(qsizetype n) const;
    QString toString() const { return left(size_); }
    // The text from position `from` on, sharing the same strings.
    TextPieces mid(qsizetype from) const;
    // Whether a tab or a carriage return is left anywhere (each string is looked at once).
    bool containsTab() const;
    bool containsCarriageReturn() const;

private:
    struct Piece {
        QString text;
        qsizetype from = 0;
        // The last of each in the whole string (-1 for none): pieces always run to the end of
        // their string, so one is left exactly when it lies at or after `from`.
        qsizetype lastTab = -1;
        qsizetype lastCarriageReturn = -1;
    };

    std::vector<Piece> pieces_;
    qsizetype size_ = 0;
};
