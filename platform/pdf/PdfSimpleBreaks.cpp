/*
 * Decides whether text is simple enough for a fast line-break pass and, if so, fills Pango's
 * per-position break attributes without running Pango's own analysis. applies accepts only
 * printable ASCII, one trailing newline and letters between U+00C0 and U+04FF. compute assumes
 * that subset, reads ASCII classes from a cached GLib table and treats every other character as a
 * letter. It walks the characters once, carrying the classes of the last non-space characters and
 * whether a number is running, and writes one attribute per character plus one for the end of the
 * text.
 */
#include "platform/pdf/PdfSimpleBreaks.h"

#include <array>
#include <vector>

namespace {
using Type = GUnicodeBreakType;

// The line breaking class of each ASCII character, as GLib gives it.
const std::array<Type, 128>& asciiTypes() {
    // The table is built once on first use; C++ initialises a function-local static only once,
    // even across threads.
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
    // The range check comes first so most characters skip the GLib lookups.
    if (c < 0xC0 || c > 0x4FF || !g_unichar_isalpha(c)) {
        return false;
    }
    const Type type = g_unichar_break_type(c);
    return type == G_UNICODE_BREAK_ALPHABETIC || type == G_UNICODE_BREAK_AMBIGUOUS;
}
} // namespace

bool PdfSimpleBreaks::applies(const char* text, int length) {
    for (const char* p = text; p < text + length;) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            // Control characters and DEL end the fast path; a newline passes only as the last
            // byte, so "ab\n" applies but "a\nb" does not.
            if ((c < 0x20 || c == 0x7F) && !(c == '\n' && p == text + length - 1)) {
                return false;
            }
            ++p;
            continue;
        }
        if (!simpleLetter(g_utf8_get_char(p))) {
            return false;
        }
        p = g_utf8_next_char(p);
    }
    return true;
}

void PdfSimpleBreaks::compute(const char* text, int length, PangoLogAttr* attrs) {
    // attrs[0] is overwritten below, but the caller's break and cursor flags there are merged back
    // at the end.
    const PangoLogAttr before = attrs[0];
    const auto& types = asciiTypes();
    // The buffer is per thread and reused, so repeated calls do not reallocate.
    thread_local std::vector<gunichar> characters;
    characters.clear();
    for (const char* p = text; p < text + length;) {
        const auto c = static_cast<unsigned char>(*p);
        characters.push_back(c < 0x80 ? c : g_utf8_get_char(p));
        p = c < 0x80 ? p + 1 : g_utf8_next_char(p);
    }
    const int count = static_cast<int>(characters.size());
    // Past the end stands a paragraph separator, as in Pango's own breaking.
    auto typeAt = [&](int i) {
        if (i >= count) {
            return G_UNICODE_BREAK_MANDATORY;
        }
        const gunichar c = characters[static_cast<std::size_t>(i)];
        return c < 0x80 ? types[c] : G_UNICODE_BREAK_ALPHABETIC;
    };
    Type previous = G_UNICODE_BREAK_UNKNOWN;
    Type beforePrevious = G_UNICODE_BREAK_UNKNOWN;
    Number previousNumber = Number::Other;
    gunichar previousCharacter = 0;
    // Precondition: attrs holds count + 1 entries; entry i describes the position before character
    // i, and the last one the end of the text.
    for (int i = 0; i <= count; ++i) {
        const gunichar c = i < count ? characters[static_cast<std::size_t>(i)] : 0x2029;
        Type type = typeAt(i);
        if (type == G_UNICODE_BREAK_AMBIGUOUS || type == G_UNICODE_BREAK_UNKNOWN) {
            type = G_UNICODE_BREAK_ALPHABETIC;
        }
        const Type next = i + 1 <= count ? typeAt(i + 1) : G_UNICODE_BREAK_UNKNOWN;
        // Spaces do not update previous, so after a run of spaces beforePrevious is the class
        // before them and row sees it.
        Type row = previous == G_UNICODE_BREAK_SPACE ? beforePrevious : previous;
        if (row == G_UNICODE_BREAK_UNKNOWN) {
            row = G_UNICODE_BREAK_ALPHABETIC;
        }

        PangoLogAttr& attr = attrs[i];
        attr = PangoLogAttr{};
        attr.is_white = c == ' ' || c == '\n' || c == 0x2029;
        attr.is_char_break = TRUE;

        // A digit starts a numeric sequence; a closing bracket right after one marks NumericClose.
        Number number = Number::Other;
        if (type == G_UNICODE_BREAK_NUMERIC) {
            number = Number::Numeric;
        } else if (closing(type)) {
            number = previousNumber == Number::Numeric ? Number::NumericClose : Number::Other;
        }

        // The rules from the lowest priority up; a later one overrides an earlier.
        enum class Op { Unset, Prohibited, Allowed } op = Op::Unset;
        // prohibit only ever sets Prohibited, so a break no rule rules out, or last allowed after
        // a space or mandatory break, stays allowed.
        auto prohibit = [&](bool when) {
            if (when) {
                op = Op::Prohibited;
            }
        };
        prohibit((alphabetic(previous) || previous == G_UNICODE_BREAK_NUMERIC) &&
                 type == G_UNICODE_BREAK_OPEN_PUNCTUATION);
        prohibit(previous == G_UNICODE_BREAK_CLOSE_PARANTHESIS &&
                 (alphabetic(type) || type == G_UNICODE_BREAK_NUMERIC));
        prohibit(previous == G_UNICODE_BREAK_INFIX_SEPARATOR && alphabetic(type));
        prohibit(alphabetic(previous) && alphabetic(type));
        prohibit(prefixOrPostfix(previous) && type == G_UNICODE_BREAK_NUMERIC);
        prohibit(prefixOrPostfix(previous) &&
                 (type == G_UNICODE_BREAK_OPEN_PUNCTUATION || type == G_UNICODE_BREAK_HYPHEN) &&
                 next == G_UNICODE_BREAK_NUMERIC);
        prohibit(
            (previous == G_UNICODE_BREAK_OPEN_PUNCTUATION || previous == G_UNICODE_BREAK_HYPHEN) &&
            type == G_UNICODE_BREAK_NUMERIC);
        prohibit(previous == G_UNICODE_BREAK_NUMERIC &&
                 (type == G_UNICODE_BREAK_NUMERIC || type == G_UNICODE_BREAK_SYMBOL ||
                  type == G_UNICODE_BREAK_INFIX_SEPARATOR));
        // Example "12.5": at "." the digit before prohibits the break; at "5" the full stop left
        // previousNumber Numeric, so it is prohibited again.
        prohibit(previousNumber == Number::Numeric &&
                 (type == G_UNICODE_BREAK_NUMERIC || type == G_UNICODE_BREAK_SYMBOL ||
                  type == G_UNICODE_BREAK_INFIX_SEPARATOR || closing(type)));
        prohibit(previousNumber != Number::Other && prefixOrPostfix(type));
        prohibit(prefixOrPostfix(previous) && alphabetic(type));
        prohibit(alphabetic(previous) && prefixOrPostfix(type));
        prohibit(alphabetic(previous) && type == G_UNICODE_BREAK_NUMERIC);
        prohibit(previous == G_UNICODE_BREAK_NUMERIC && alphabetic(type));
        prohibit(type == G_UNICODE_BREAK_AFTER || type == G_UNICODE_BREAK_HYPHEN ||
                 type == G_UNICODE_BREAK_NON_STARTER || previous == G_UNICODE_BREAK_BEFORE);
        prohibit(previous == G_UNICODE_BREAK_QUOTATION || type == G_UNICODE_BREAK_QUOTATION);
        // After a space a break is allowed, overriding every rule above but not those below.
        // Example "a (b": before "(" the break is allowed; before "b" row is the opening bracket,
        // so it is prohibited.
        if (previous == G_UNICODE_BREAK_SPACE) {
            op = Op::Allowed;
        }
        prohibit(row == G_UNICODE_BREAK_QUOTATION && type == G_UNICODE_BREAK_OPEN_PUNCTUATION);
        prohibit(row == G_UNICODE_BREAK_OPEN_PUNCTUATION);
        prohibit(type == G_UNICODE_BREAK_EXCLAMATION);
        prohibit(previous != G_UNICODE_BREAK_NUMERIC &&
                 (closing(type) || type == G_UNICODE_BREAK_INFIX_SEPARATOR ||
                  type == G_UNICODE_BREAK_SYMBOL));
        prohibit(type == G_UNICODE_BREAK_SPACE);
        prohibit(type == G_UNICODE_BREAK_MANDATORY || type == G_UNICODE_BREAK_LINE_FEED);
        // A mandatory break or line feed before this position always allows a break here.
        if (previous == G_UNICODE_BREAK_MANDATORY || previous == G_UNICODE_BREAK_LINE_FEED) {
            op = Op::Allowed;
        }
        attr.is_line_break = op != Op::Prohibited;

        // Symbols and infix separators keep a running number alive rather than ending it.
        if (type == G_UNICODE_BREAK_NUMERIC || type == G_UNICODE_BREAK_SYMBOL ||
            type == G_UNICODE_BREAK_INFIX_SEPARATOR) {
            if (previousNumber != Number::Numeric) {
                previousNumber = number;
            }
        } else {
            previousNumber = number;
        }
        // Consecutive spaces leave previous and beforePrevious on the classes before the first
        // space.
        if (type != G_UNICODE_BREAK_SPACE || previous != G_UNICODE_BREAK_SPACE) {
            beforePrevious = previous;
            previous = type;
        }

        // A hyphen may go where a letter is followed by anything but a blank or a hyphen.
        // Characters past ASCII are letters here.
        const bool afterLetter =
            previousCharacter >= 0x80 || g_ascii_isalpha(static_cast<char>(previousCharacter));
        // previousCharacter is 0 at the start, so position 0 never inserts a hyphen; in "ab" the
        // position before "b" does.
        attr.break_inserts_hyphen = afterLetter && !attr.is_white && c != '-';
        previousCharacter = c;
    }
    // The start of the text never breaks and the end always does, before the caller's flags for
    // position 0 are merged back.
    attrs[0].is_line_break = FALSE;
    attrs[count].is_line_break = TRUE;
    attrs[0].is_line_break |= before.is_line_break;
    attrs[0].is_mandatory_break |= before.is_mandatory_break;
    attrs[0].is_cursor_position |= before.is_cursor_position;
}
