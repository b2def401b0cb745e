#pragma once

#include <pango/pango.h>

// Pango's break opportunities for a paragraph of printable ASCII, computed without its general
// text segmentation: the line breaking rules reduced to the classes ASCII has. Fills what line
// filling reads: is_line_break, is_char_break and is_white as Pango's default break gives them,
// and break_inserts_hyphen wherever Pango's may be set (after a letter, before anything but a
// blank or a hyphen), which only ever makes a caller more careful.
class PdfAsciiBreaks {
public:
    PdfAsciiBreaks() = delete;

    // Whether text[0, length) is printable ASCII, optionally ended by one "\n".
    static bool applies(const char* text, int length);
    // attrs has length + 1 entries, one per position; like Pango's default break, the first
    // keeps the line break flags it had.
    static void compute(const char* text, int length, PangoLogAttr* attrs);
};
