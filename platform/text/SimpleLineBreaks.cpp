/*
 * Decides whether a paragraph's text falls under a small set of line breaking rules and, if it
 * does, fills Pango log attributes for it from those rules. applies() must accept the text first:
 * it rejects control characters other than one final newline, and any character classify() cannot
 * place. compute() then classifies each character, decides the break before every position from
 * pairwise rules over character classes, and marks where a hyphen may be inserted. Both share the
 * lazily built ASCII class table, and compute() reuses a per-thread character buffer.
 */
#include "platform/text/SimpleLineBreaks.h"

#include <array>
#include <vector>

namespace {
using Type = GUnicodeBreakType;

// The line breaking class of each ASCII character, as GLib gives it.
const std::array<Type, 128>& asciiTypes() {
    // The table is built on first use; a function-local static is initialised only once, even when
    // threads reach it together.
    static const std::array<Type, 128> types = [] {
        std::array<Type, 128> table{};
        for (gunichar c = 0; c < 128; ++c) {
            table[c] = g_unichar_break_type(c);
        }
        return table;
    }();
    return types;
}

bool alphabetic(Type type) {
    return type == G_UNICODE_BREAK_ALPHABETIC || type == G_UNICODE_BREAK_HEBREW_LETTER;
}

bool prefixOrPostfix(Type type) {
    return type == G_UNICODE_BREAK_PREFIX || type == G_UNICODE_BREAK_POSTFIX;
}

bool closing(Type type) {
    return type == G_UNICODE_BREAK_CLOSE_PUNCTUATION || type == G_UNICODE_BREAK_CLOSE_PARANTHESIS;
}

enum class Number { Other, Numeric, NumericClose };
} // namespace

namespace {
// A letter outside ASCII whose line breaking class is that of letters.
bool simpleLetter(gunichar c) {
    // Only code points from U+00C0 to U+04FF qualify, and only when GLib calls them alphabetic;
    // the ambiguous class counts as a letter too.
    if (c < 0xC0 || c > 0x4FF || !g_unichar_isalpha(c)) {
        return false;
    }
    const Type type = g_unichar_break_type(c);
    return type == G_UNICODE_BREAK_ALPHABETIC || type == G_UNICODE_BREAK_AMBIGUOUS;
}

// Ideographs, kana, East Asian punctuation and full-width signs, and emoji that stand for
// themselves: characters set one by one, which never join a word of letters and never end one
// with a hyphen.
bool wideRange(gunichar c) {
    if (c < 0x3001) {
        return false;
    }
    if (c < 0xA000) {
        return (c <= 0x3003) || (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301C) ||
               (c >= 0x3041 && c <= 0x3096) || (c >= 0x309D && c <= 0x309E) ||
               (c >= 0x30A1 && c <= 0x30FE) || (c >= 0x3400 && c <= 0x4DB5) ||
               (c >= 0x4E00 && c <= 0x9FC3);
    }
    if (c >= 0xFF01 && c <= 0xFF5E) {
        return !(c >= 0xFF21 && c <= 0xFF3A) && !(c >= 0xFF41 && c <= 0xFF5A);
    }
    // Code points in these blocks count only when their general category is Other Symbol.
    const bool emoji = (c >= 0x1F300 && c <= 0x1F3FA) || (c >= 0x1F400 && c <= 0x1F64F) ||
                       (c >= 0x1F680 && c <= 0x1F6FF) || (c >= 0x1F900 && c <= 0x1F9FF);
    return emoji && g_unichar_type(c) == G_UNICODE_OTHER_SYMBOL;
}

// The line breaking class of a wide character, or G_UNICODE_BREAK_UNKNOWN for one the rules
// here do not cover.
Type wideType(gunichar c) {
    if (!wideRange(c)) {
        return G_UNICODE_BREAK_UNKNOWN;
    }
    switch (const Type type = g_unichar_break_type(c)) {
    // The conditional starter class is broken as a strict non-starter, so no line begins with such
    // a character.
    case G_UNICODE_BREAK_CONDITIONAL_JAPANESE_STARTER:
        return G_UNICODE_BREAK_NON_STARTER;
    case G_UNICODE_BREAK_IDEOGRAPHIC:
    case G_UNICODE_BREAK_EMOJI_BASE:
    case G_UNICODE_BREAK_OPEN_PUNCTUATION:
    case G_UNICODE_BREAK_CLOSE_PUNCTUATION:
    case G_UNICODE_BREAK_NON_STARTER:
    case G_UNICODE_BREAK_EXCLAMATION:
    case G_UNICODE_BREAK_INFIX_SEPARATOR:
    case G_UNICODE_BREAK_PREFIX:
    case G_UNICODE_BREAK_POSTFIX:
        return type;
    // Any other class inside the wide ranges makes classify() refuse the character.
    default:
        return G_UNICODE_BREAK_UNKNOWN;
    }
}

bool ideographicOrEmoji(Type type) {
    return type == G_UNICODE_BREAK_IDEOGRAPHIC || type == G_UNICODE_BREAK_EMOJI_BASE;
}

// What the rules need of one character.
struct Character {
    gunichar c;
    Type type;
    bool letter; // a letter a hyphen may follow
    bool wide;
};

// The character at p; false when the rules here do not cover it.
bool classify(const char* p, Character& character) {
    // ASCII is always covered; its class comes from the table, and only ASCII letters may be
    // followed by a hyphen.
    const auto lead = static_cast<unsigned char>(*p);
    if (lead < 0x80) {
        character = {lead, asciiTypes()[lead], g_ascii_isalpha(static_cast<char>(lead)) != 0,
                     false};
        return true;
    }
    const gunichar c = g_utf8_get_char(p);
    if (simpleLetter(c)) {
        character = {c, G_UNICODE_BREAK_ALPHABETIC, true, false};
        return true;
    }
    // character is filled even when false is returned; compute() ignores the result and remaps
    // UNKNOWN to letters.
    const Type type = wideType(c);
    character = {c, type, false, true};
    return type != G_UNICODE_BREAK_UNKNOWN;
}
} // namespace

bool SimpleLineBreaks::applies(const char* text, int length) {
    Character character{};
    for (const char* p = text; p < text + length;) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            // A newline passes only as the very last byte: 'ab\n' is accepted but 'a\nb' is not.
            // Empty text is accepted.
            if ((c < 0x20 || c == 0x7F) && !(c == '\n' && p == text + length - 1)) {
                return false;
            }
            ++p;
            continue;
        }
        // Non-ASCII characters pass only when classify() places them; the loop advances by whole
        // UTF-8 sequences.
        if (!classify(p, character)) {
            return false;
        }
        p = g_utf8_next_char(p);
    }
    return true;
}

// Writes attrs[0] to attrs[count], one entry per character plus one for the end, so attrs must
// hold that many; the first entry is read before being overwritten so the caller's flags there can
// be kept.
void SimpleLineBreaks::compute(const char* text, int length, PangoLogAttr* attrs) {
    const PangoLogAttr before = attrs[0];
    // The paragraph's characters, then the paragraph separator Pango's own breaking assumes past
    // the end, then nothing.
    thread_local std::vector<Character> buffer;
    // Each character takes at least one byte, so a paragraph has at most length characters; two
    // more slots hold the separator and the terminator. The buffer only grows.
    if (buffer.size() < static_cast<std::size_t>(length) + 2) {
        buffer.resize(static_cast<std::size_t>(length) + 2);
    }
    Character* const characters = buffer.data();
    const auto& types = asciiTypes();
    int count = 0;
    for (const char* p = text; p < text + length;) {
        Character& character = characters[count++];
        const auto lead = static_cast<unsigned char>(*p);
        if (lead < 0x80) {
            character = {lead, types[lead], g_ascii_isalpha(static_cast<char>(lead)) != 0, false};
            ++p;
        } else {
            classify(p, character);
            p = g_utf8_next_char(p);
        }
        // Both classes are broken as letters; characters classify() did not place arrive here as
        // UNKNOWN.
        if (character.type == G_UNICODE_BREAK_AMBIGUOUS ||
            character.type == G_UNICODE_BREAK_UNKNOWN) {
            character.type = G_UNICODE_BREAK_ALPHABETIC;
        }
    }
    // The separator makes the end position a break before a mandatory break character; the
    // terminator only gives the lookahead next something to read when i equals count.
    characters[count] = {0x2029, G_UNICODE_BREAK_MANDATORY, false, false};
    characters[count + 1] = {0, G_UNICODE_BREAK_UNKNOWN, false, false};
    // previous and beforePrevious hold the classes before position i with a run of spaces
    // collapsed into one SPACE, so row is the class before that run, or a letter at the paragraph
    // start.
    Type previous = G_UNICODE_BREAK_UNKNOWN;
    Type beforePrevious = G_UNICODE_BREAK_UNKNOWN;
    Number previousNumber = Number::Other;
    bool afterLetter = false;
    // Each pass decides attrs[i], the break before character i; i equal to count is the position
    // after the last character.
    for (int i = 0; i <= count; ++i) {
        const Character character = characters[i];
        const gunichar c = character.c;
        const Type type = character.type;
        const Type next = characters[i + 1].type;
        Type row = previous == G_UNICODE_BREAK_SPACE ? beforePrevious : previous;
        if (row == G_UNICODE_BREAK_UNKNOWN) {
            row = G_UNICODE_BREAK_ALPHABETIC;
        }

        PangoLogAttr& attr = attrs[i];
        attr = PangoLogAttr{};
        attr.is_white = c == ' ' || c == '\n' || c == 0x2029;
        attr.is_char_break = TRUE;

        // Remembers a closing bracket that follows a digit, so in '3)%' the prefix-or-postfix rule
        // below keeps '%' with the bracket.
        Number number = Number::Other;
        if (type == G_UNICODE_BREAK_NUMERIC) {
            number = Number::Numeric;
        } else if (closing(type)) {
            number = previousNumber == Number::Numeric ? Number::NumericClose : Number::Other;
        }

        // The rules from the lowest priority up; a later one overrides an earlier.
        enum class Op { Unset, Prohibited, Allowed } op = Op::Unset;
        if (previous == G_UNICODE_BREAK_ALPHABETIC && type == G_UNICODE_BREAK_ALPHABETIC) {
            // Letters of a word, by far the most common pair: no rule above the one keeping them
            // together applies to it.
            op = Op::Prohibited;
        } else {
            auto prohibit = [&](bool when) {
                if (when) {
                    op = Op::Prohibited;
                }
            };
            // Wide opening brackets stand apart from letters and digits.
            prohibit((alphabetic(previous) || previous == G_UNICODE_BREAK_NUMERIC) &&
                     type == G_UNICODE_BREAK_OPEN_PUNCTUATION && !character.wide);
            prohibit(previous == G_UNICODE_BREAK_CLOSE_PARANTHESIS &&
                     (alphabetic(type) || type == G_UNICODE_BREAK_NUMERIC));
            prohibit(previous == G_UNICODE_BREAK_INFIX_SEPARATOR && alphabetic(type));
            prohibit(alphabetic(previous) && alphabetic(type));
            // For example in '$5', '$' has the prefix class, so no break comes before '5'.
            prohibit(prefixOrPostfix(previous) && type == G_UNICODE_BREAK_NUMERIC);
            prohibit(prefixOrPostfix(previous) &&
                     (type == G_UNICODE_BREAK_OPEN_PUNCTUATION || type == G_UNICODE_BREAK_HYPHEN) &&
                     next == G_UNICODE_BREAK_NUMERIC);
            prohibit((previous == G_UNICODE_BREAK_OPEN_PUNCTUATION ||
                      previous == G_UNICODE_BREAK_HYPHEN) &&
                     type == G_UNICODE_BREAK_NUMERIC);
            prohibit(previous == G_UNICODE_BREAK_NUMERIC &&
                     (type == G_UNICODE_BREAK_NUMERIC || type == G_UNICODE_BREAK_SYMBOL ||
                      type == G_UNICODE_BREAK_INFIX_SEPARATOR));
            prohibit(previousNumber == Number::Numeric &&
                     (type == G_UNICODE_BREAK_NUMERIC || type == G_UNICODE_BREAK_SYMBOL ||
                      type == G_UNICODE_BREAK_INFIX_SEPARATOR || closing(type)));
            prohibit(previousNumber != Number::Other && prefixOrPostfix(type));
            prohibit(prefixOrPostfix(previous) && alphabetic(type));
            prohibit(alphabetic(previous) && prefixOrPostfix(type));
            prohibit(alphabetic(previous) && type == G_UNICODE_BREAK_NUMERIC);
            prohibit(previous == G_UNICODE_BREAK_NUMERIC && alphabetic(type));
            prohibit(previous == G_UNICODE_BREAK_PREFIX && ideographicOrEmoji(type));
            prohibit(ideographicOrEmoji(previous) && type == G_UNICODE_BREAK_POSTFIX);
            prohibit(type == G_UNICODE_BREAK_AFTER || type == G_UNICODE_BREAK_HYPHEN ||
                     type == G_UNICODE_BREAK_NON_STARTER || previous == G_UNICODE_BREAK_BEFORE);
            prohibit(previous == G_UNICODE_BREAK_QUOTATION || type == G_UNICODE_BREAK_QUOTATION);
            // A space before allows a break, overriding every rule above but not those that
            // follow, which look at row: in '( x' there is still no break before 'x' because row
            // is opening punctuation.
            if (previous == G_UNICODE_BREAK_SPACE) {
                op = Op::Allowed;
            }
            prohibit(closing(row) && type == G_UNICODE_BREAK_NON_STARTER);
            prohibit(row == G_UNICODE_BREAK_QUOTATION && type == G_UNICODE_BREAK_OPEN_PUNCTUATION);
            prohibit(row == G_UNICODE_BREAK_OPEN_PUNCTUATION);
            prohibit(type == G_UNICODE_BREAK_EXCLAMATION);
            prohibit(previous != G_UNICODE_BREAK_NUMERIC &&
                     (closing(type) || type == G_UNICODE_BREAK_INFIX_SEPARATOR ||
                      type == G_UNICODE_BREAK_SYMBOL));
            prohibit(type == G_UNICODE_BREAK_SPACE);
            prohibit(type == G_UNICODE_BREAK_MANDATORY || type == G_UNICODE_BREAK_LINE_FEED);
            // Highest of all: the position after a newline or a mandatory break always allows a
            // break.
            if (previous == G_UNICODE_BREAK_MANDATORY || previous == G_UNICODE_BREAK_LINE_FEED) {
                op = Op::Allowed;
            }
        }
        attr.is_line_break = op != Op::Prohibited;

        // Digits, symbols and infix separators continue a number already begun, so in '1.5' the
        // context stays Numeric across the '.' and no break comes before '5'.
        if (type == G_UNICODE_BREAK_NUMERIC || type == G_UNICODE_BREAK_SYMBOL ||
            type == G_UNICODE_BREAK_INFIX_SEPARATOR) {
            if (previousNumber != Number::Numeric) {
                previousNumber = number;
            }
        } else {
            previousNumber = number;
        }
        // A space after a space leaves both trackers unchanged, which collapses the run.
        if (type != G_UNICODE_BREAK_SPACE || previous != G_UNICODE_BREAK_SPACE) {
            beforePrevious = previous;
            previous = type;
        }

        // A hyphen may go where a letter is followed by anything but a blank, a hyphen or a
        // wide character (which starts a word of its own).
        attr.break_inserts_hyphen = afterLetter && !attr.is_white && c != '-' && !character.wide;
        afterLetter = character.letter;
    }
    // The first position never breaks from these rules; only the flags the caller had there
    // survive. The end always allows a break, which the rule against breaking before a mandatory
    // break character would otherwise prohibit unless the text ends in a newline.
    attrs[0].is_line_break = FALSE;
    attrs[count].is_line_break = TRUE;
    // OR keeps any break, mandatory break or cursor position the caller had already set at the
    // paragraph's first position.
    attrs[0].is_line_break |= before.is_line_break;
    attrs[0].is_mandatory_break |= before.is_mandatory_break;
    attrs[0].is_cursor_position |= before.is_cursor_position;
}
