/*
 * Keeps a text as a list of shared strings, each read from an offset to its end, with a running
 * count of characters. left assembles a prefix, and mid drops a prefix only by advancing offsets.
 * The tab and carriage-return checks compare each piece's offset with positions found once when
 * the string was added.
 */
#include "engine/TextPieces.h"

#include <algorithm>

void TextPieces::append(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    // The last tab and carriage return are found once here, so a check on any later remainder only
    // compares them with the piece's offset.
    pieces_.push_back(Piece{text, 0, text.lastIndexOf(u'\t'), text.lastIndexOf(u'\r')});
    size_ += text.size();
}

void TextPieces::append(const TextPieces& text) {
    pieces_.insert(pieces_.end(), text.pieces_.begin(), text.pieces_.end());
    size_ += text.size_;
}

QString TextPieces::left(qsizetype n) const {
    QString result;
    result.reserve(std::min(n, size_));
    for (const Piece& piece : pieces_) {
        if (result.size() >= n) {
            break;
        }
        // With pieces of 5 and 8 characters and n = 7, all 5 of the first piece and 2 of the
        // second are taken.
        const qsizetype take = std::min(piece.text.size() - piece.from, n - result.size());
        result += QStringView(piece.text).mid(piece.from, take);
    }
    return result;
}

TextPieces TextPieces::mid(qsizetype from) const {
    TextPieces rest;
    for (const Piece& piece : pieces_) {
        const qsizetype length = piece.text.size() - piece.from;
        // Whole pieces before the cut are skipped and their length taken off from; in the piece
        // that holds the cut only the offset moves, and from becomes 0 for the rest. With pieces
        // of 5 and 8 and from = 7, the first piece is dropped and the second keeps 6 characters. A
        // negative from keeps everything.
        if (from >= length) {
            from -= length;
            continue;
        }
        Piece kept = piece;
        kept.from += std::max<qsizetype>(from, 0);
        from = 0;
        rest.size_ += kept.text.size() - kept.from;
        rest.pieces_.push_back(std::move(kept));
    }
    return rest;
}

bool TextPieces::containsTab() const {
    return std::any_of(pieces_.begin(), pieces_.end(),
                       [](const Piece& piece) { return piece.lastTab >= piece.from; });
}

bool TextPieces::containsCarriageReturn() const {
    return std::any_of(pieces_.begin(), pieces_.end(),
                       [](const Piece& piece) { return piece.lastCarriageReturn >= piece.from; });
}
