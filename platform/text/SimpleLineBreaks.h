#pragma once

#include <pango/pango.h>

// Pango's break opportunities for a simple paragraph, computed without its general text
// segmentation: the line breaking rules reduced to the classes such text has. Simple: printable
// ASCII, the letters of the Latin, Greek and Cyrillic alphabets, common ideographs, kana, East
// Asian punctuation, full-width signs and emoji that stand alone (no joiner, skin tone, variation
// selector or flag), optionally ended by one "\n". Fills what line filling reads: is_line_break,
// is_char_break and is_white as Pango's default break gives them, and break_inserts_hyphen
// wherever Pango's may be set (after a letter, before anything but a blank, a hyphen or a wide
// character), which only ever makes a caller more careful.
class SimpleLineBreaks {
public:
    SimpleLineBreaks() = delete;

    // Whether the UTF-8 text[0, length) is a simple paragraph.
    static bool applies(const char* text, int length);
    // attrs has one entry per character and one for the end; like Pango's default break, the
    // first keeps the line break flags it had.
    static void compute(const char* text, int length, PangoLogAttr* attrs);
};
