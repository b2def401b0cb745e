/*
 * Collects, for one font face, the glyphs pages draw and the text each stands for, and writes the
 * face at the end of the file as a Type0 font, or as null when no glyph was used. While pages are
 * drawn, use() marks a glyph and gives its width in thousandths of the font size. standFor()
 * records the text a glyph reads as and tells whether later text agrees, and readsAs() checks it.
 * prepare() builds the deflated subset program and ToUnicode map once. write() then reserves
 * descendant, descriptor, program and map objects and writes them beside the font's own number.
 */
#include "platform/pdf/PdfEmbeddedFont.h"

#include "platform/pdf/PdfArray.h"
#include "platform/pdf/PdfDictionary.h"
#include "platform/pdf/PdfObjectWriter.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <utility>

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

// Four upper-case hex digits of the low 16 bits: 36 gives "0024".
void appendHex4(QByteArray& out, unsigned int value) {
    const char digits[4] = {kHex[(value >> 12) & 0xF], kHex[(value >> 8) & 0xF],
                            kHex[(value >> 4) & 0xF], kHex[value & 0xF]};
    out.append(digits, 4);
}

// A glyph's text is a character or a few: a plain loop beats a call into the library's compare,
// which every drawn glyph makes.
bool sameText(const QByteArray& known, QByteArrayView text) {
    if (known.size() != text.size()) {
        return false;
    }
    const char* a = known.constData();
    const char* b = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// A compact font format table whose glyphs are keyed by character ids: its glyphs are found by
// those ids (which such fonts number like their glyphs), so its subset may renumber glyphs.
// Name-keyed ones are found by glyph index and keep their numbering in the subset.
bool isCidKeyed(const unsigned char* data, unsigned int length) {
    if (length < 4) {
        return false;
    }
    // Byte 2 of the header holds the header's size, so the name index begins there.
    unsigned int at = data[2];
    auto u16 = [&](unsigned int pos) {
        return (data[pos] << 8) | data[pos + 1];
    };
    auto offset = [&](unsigned int pos, unsigned int size) {
        unsigned int value = 0;
        for (unsigned int i = 0; i < size; ++i) {
            value = (value << 8) | data[pos + i];
        }
        return value;
    };
    // The name index, then the first entry of the top dictionary index.
    if (at + 3 > length) {
        return false;
    }
    unsigned int count = u16(at);
    if (count != 0) {
        const unsigned int size = data[at + 2];
        if (size < 1 || size > 4 || at + 3 + (count + 1) * size > length) {
            return false;
        }
        // Offsets count from 1, relative to the byte before an index's data, so the data begins at
        // at + 3 + (count + 1) * size - 1, and the next index lies the last offset past that. For
        // one 9-byte name at 4 with 1-byte offsets 1 and 10, the base is 8 and the top dictionary
        // index starts at 18.
        at = at + 3 + (count + 1) * size - 1 + offset(at + 3 + count * size, size);
    } else {
        // An empty index is only its two-byte count.
        at += 2;
    }
    if (at + 3 > length) {
        return false;
    }
    count = u16(at);
    const unsigned int size = data[at + 2];
    // The top dictionary index needs at least one entry, and both its first two offsets inside the
    // data.
    if (count == 0 || size < 1 || size > 4 || at + 3 + 2 * size > length) {
        return false;
    }
    const unsigned int base = at + 3 + (count + 1) * size - 1;
    unsigned int pos = base + offset(at + 3, size);
    // The first entry runs from its offset to the next one, with its end clamped to the table's
    // length.
    const unsigned int end = std::min(length, base + offset(at + 3 + size, size));
    while (pos < end) {
        const unsigned char b = data[pos];
        // Operator 12 escapes a two-byte one; 12 30 is ROS, which a character-keyed font has as
        // its first entry.
        if (b == 12) {
            return pos + 1 < end && data[pos + 1] == 30;
        }
        if (b <= 21) {
            return false; // the first operator; a character-keyed font starts with its ids
        }
        // Operands are skipped by their encoding: 28 takes two more bytes, 29 four, 247 to 254
        // one; a real (30) runs in nibbles until one is 15; any other byte is a one-byte integer.
        if (b == 28) {
            pos += 3;
        } else if (b == 29) {
            pos += 5;
        } else if (b == 30) {
            ++pos;
            while (pos < end && (data[pos] & 0x0F) != 0x0F && (data[pos] & 0xF0) != 0xF0) {
                ++pos;
            }
            ++pos;
        } else if (b >= 247 && b <= 254) {
            pos += 2;
        } else {
            ++pos;
        }
    }
    return false;
}

struct HeadBox {
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

HeadBox headBox(hb_face_t* face) {
    HeadBox box;
    hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned int length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &length));
    // xMin, yMin, xMax and yMax are signed 16-bit values at offsets 36 to 42 of the head table, so
    // 44 bytes are needed; a shorter or missing table leaves the box at zero.
    if (length >= 44) {
        auto s16 = [&](unsigned int pos) {
            return static_cast<int>(static_cast<int16_t>((data[pos] << 8) | data[pos + 1]));
        };
        box = {s16(36), s16(38), s16(40), s16(42)};
    }
    hb_blob_destroy(head);
    return box;
}
} // namespace

PdfEmbeddedFont::PdfEmbeddedFont(hb_face_t* face, int number, QByteArray name)
    : face_(hb_face_reference(face)), font_(hb_font_create(face)), number_(number),
      name_(std::move(name)), upem_(std::max(1u, hb_face_get_upem(face))) {
    const unsigned int glyphs = hb_face_get_glyph_count(face);
    // Per glyph: width -1 until measured, not used, and no text (index -1 into texts_).
    widths_.assign(glyphs, -1);
    used_.assign(glyphs, false);
    textIndex_.assign(glyphs, -1);
}

PdfEmbeddedFont::~PdfEmbeddedFont() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
}

qreal PdfEmbeddedFont::width(unsigned int glyph) {
    if (glyph >= widths_.size()) {
        return 0;
    }
    qreal& width = widths_[glyph];
    if (width < 0) {
        const hb_position_t advance = hb_font_get_glyph_h_advance(font_, glyph);
        // At the font's default scale the advance is in font units. It becomes thousandths of an
        // em rounded to three decimals: 1229 in a 2048-unit face gives 600.098. Glyphs beyond the
        // face measure 0.
        width = std::round(static_cast<qreal>(advance) * 1000 / upem_ * 1000) / 1000;
    }
    return width;
}

unsigned int PdfEmbeddedFont::nominalGlyph(char32_t c) const {
    hb_codepoint_t glyph = 0;
    // Glyph 0 when the face maps nothing to the character.
    return hb_font_get_nominal_glyph(font_, c, &glyph) ? glyph : 0;
}

const QByteArray* PdfEmbeddedFont::textOf(unsigned int glyph) const {
    if (glyph >= textIndex_.size() || textIndex_[glyph] < 0) {
        return nullptr;
    }
    return &texts_[static_cast<std::size_t>(textIndex_[glyph])];
}

bool PdfEmbeddedFont::readsAs(unsigned int glyph, QByteArrayView text) const {
    const QByteArray* known = textOf(glyph);
    return known && sameText(*known, text);
}

bool PdfEmbeddedFont::standFor(unsigned int glyph, QByteArrayView text) {
    if (glyph >= textIndex_.size()) {
        return false;
    }
    int& index = textIndex_[glyph];
    // The first text given for a glyph is kept and true returned. Later calls only compare, so a
    // glyph shaped from a different text reports false and keeps its first text.
    if (index < 0) {
        index = static_cast<int>(texts_.size());
        texts_.emplace_back(text.toByteArray());
        return true;
    }
    return sameText(texts_[static_cast<std::size_t>(index)], text);
}

qreal PdfEmbeddedFont::use(unsigned int glyph) {
    // Glyphs beyond the face are not marked but still measured, which gives 0.
    if (glyph < used_.size()) {
        used_[glyph] = true;
    }
    return width(glyph);
}

QByteArray PdfEmbeddedFont::subsetData(Program* kind) const {
    hb_blob_t* cff = hb_face_reference_table(face_, HB_TAG('C', 'F', 'F', ' '));
    unsigned int cffLength = 0;
    const auto* cffData = reinterpret_cast<const unsigned char*>(hb_blob_get_data(cff, &cffLength));
    // Any CFF table makes the font a CFF kind, and only none makes it TrueType; kind is set before
    // any failure below, so empty data still carries it.
    const bool cidKeyed = cffLength > 0 && isCidKeyed(cffData, cffLength);
    *kind = cidKeyed ? Program::CidKeyedCff : cffLength > 0 ? Program::OpenType : Program::TrueType;
    hb_blob_destroy(cff);

    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) {
        return QByteArray();
    }
    // Pages name glyphs by their ids in the whole face: a subset keeps those ids, except for a
    // character-keyed font, where the ids are found through the font's own table and keeping
    // them would cost tens of kilobytes for an east Asian font.
    hb_subset_input_set_flags(input,
                              cidKeyed ? HB_SUBSET_FLAGS_DEFAULT : HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    // Glyph 0 is always kept, so the subset has its missing-glyph outline even when no page drew
    // it.
    hb_set_add(glyphs, 0);
    for (std::size_t i = 0; i < used_.size(); ++i) {
        if (used_[i]) {
            hb_set_add(glyphs, static_cast<hb_codepoint_t>(i));
        }
    }
    // Shaping is done: the tables that drive it are of no use in the file.
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag :
         {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "DSIG", "kern", "morx", "mort", "kerx",
          "feat", "vhea", "vmtx", "VORG", "COLR", "CPAL", "CBDT", "CBLC", "sbix", "SVG "}) {
        hb_set_add(dropped, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    }
    // A failed input or subset gives empty data, which write() turns into a font named but not
    // embedded.
    hb_face_t* subset = hb_subset_or_fail(face_, input);
    hb_subset_input_destroy(input);
    if (!subset) {
        return QByteArray();
    }
    // A character-keyed font goes in as its bare table, which viewers read with their ids.
    hb_blob_t* blob = cidKeyed ? hb_face_reference_table(subset, HB_TAG('C', 'F', 'F', ' '))
                               : hb_face_reference_blob(subset);
    unsigned int length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    QByteArray result(data, static_cast<qsizetype>(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    return result;
}

QByteArray PdfEmbeddedFont::postScriptName() const {
    char buffer[128];
    unsigned int size = sizeof buffer;
    hb_ot_name_get_utf8(face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buffer);
    QByteArray name;
    // The name is read up to its length or a nul, keeping only letters, digits, '-', '_' and '.';
    // an empty result becomes "Font".
    for (unsigned int i = 0; i < size && buffer[i]; ++i) {
        const char c = buffer[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.') {
            name.append(c);
        }
    }
    return name.isEmpty() ? QByteArrayLiteral("Font") : name;
}

PdfArray PdfEmbeddedFont::widthsArray() {
    PdfArray out;
    // Consecutive used glyphs share one run of widths: glyphs 3, 4 and 7 give 3[w3 w4]7[w7].
    std::size_t glyph = 0;
    while (glyph < used_.size()) {
        if (!used_[glyph]) {
            ++glyph;
            continue;
        }
        out.integer(static_cast<qint64>(glyph));
        PdfArray widths;
        for (; glyph < used_.size() && used_[glyph]; ++glyph) {
            widths.number(width(static_cast<unsigned int>(glyph)));
        }
        out.array(widths);
    }
    return out;
}

QByteArray PdfEmbeddedFont::toUnicodeMap() const {
    std::vector<std::pair<unsigned int, QString>> entries;
    for (std::size_t glyph = 0; glyph < textIndex_.size(); ++glyph) {
        const int index = textIndex_[glyph];
        // Glyphs with no recorded text, or an empty one, are left out of the map.
        if (index >= 0 && !texts_[static_cast<std::size_t>(index)].isEmpty()) {
            entries.emplace_back(static_cast<unsigned int>(glyph),
                                 QString::fromUtf8(texts_[static_cast<std::size_t>(index)]));
        }
    }
    QByteArray out("/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                   "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n");
    // At most 100 mappings per beginbfchar block: 250 entries give blocks of 100, 100 and 50.
    for (std::size_t from = 0; from < entries.size(); from += 100) {
        const std::size_t to = std::min(entries.size(), from + 100);
        out.append(QByteArray::number(static_cast<qulonglong>(to - from)));
        out.append(" beginbfchar\n");
        for (std::size_t i = from; i < to; ++i) {
            out.append('<');
            appendHex4(out, entries[i].first);
            out.append("><");
            // UTF-16: characters beyond the basic plane are already surrogate pairs.
            for (const QChar c : entries[i].second) {
                // Glyph 36 reading as "A" is written <0024><0041>; U+1F600 becomes the pair
                // <D83D><DE00>.
                appendHex4(out, c.unicode());
            }
            out.append(">\n");
        }
        out.append("endbfchar\n");
    }
    out.append("endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n");
    return out;
}

bool PdfEmbeddedFont::isUsed() const {
    return std::find(used_.begin(), used_.end(), true) != used_.end();
}

void PdfEmbeddedFont::prepare() {
    // Runs once, and not at all for a font no page used; its results are kept for write().
    if (prepared_ || !isUsed()) {
        return;
    }
    const QByteArray program = subsetData(&kind_);
    // The undeflated length is kept for a TrueType program's Length1.
    programLength_ = program.size();
    if (!program.isEmpty()) {
        program_ = PdfObjectWriter::deflated(program);
    }
    toUnicode_ = PdfObjectWriter::deflated(toUnicodeMap());
    prepared_ = true;
}

void PdfEmbeddedFont::write(PdfObjectWriter& writer) {
    if (!isUsed()) {
        // The font's number was reserved when it was made, so an unused font still fills that
        // number, with null.
        writer.writeObject(number_, QByteArrayLiteral("null"));
        return;
    }
    prepare();
    const Program kind = kind_;
    const QByteArray& program = program_;
    const bool isCff = kind != Program::TrueType;
    // A subset's name starts with six capitals of its own, told apart by the glyphs it holds.
    uint seed = qHash(name_);
    for (std::size_t i = 0; i < used_.size(); ++i) {
        if (used_[i]) {
            // The seed mixes the font's name with each used glyph id, so the same glyphs of the
            // same font give the same six letters, each one base-26 digit of the seed.
            seed = seed * 31 + static_cast<uint>(i);
        }
    }
    QByteArray baseName(6, 'A');
    for (int i = 0; i < 6; ++i) {
        baseName[i] = static_cast<char>('A' + seed % 26);
        seed /= 26;
    }
    baseName += '+' + postScriptName();

    const int descendant = writer.reserve();
    const int descriptor = writer.reserve();
    const int fontFile = writer.reserve();
    const int toUnicode = writer.reserve();

    writer.writeObject(number_, PdfDictionary()
                                    .name("Type", "Font")
                                    .name("Subtype", "Type0")
                                    .name("BaseFont", baseName)
                                    .name("Encoding", "Identity-H")
                                    .array("DescendantFonts", PdfArray().reference(descendant))
                                    .reference("ToUnicode", toUnicode));
    PdfDictionary cidFont;
    cidFont.name("Type", "Font").name("Subtype", isCff ? "CIDFontType0" : "CIDFontType2");
    cidFont.name("BaseFont", baseName);
    cidFont.dictionary("CIDSystemInfo", PdfDictionary()
                                            .string("Registry", "Adobe")
                                            .string("Ordering", "Identity")
                                            .integer("Supplement", 0));
    cidFont.reference("FontDescriptor", descriptor).spacedArray("W", widthsArray());
    // Identity-H makes each two-byte code a CID. A TrueType descendant maps CIDs to glyphs one to
    // one, which holds because its subset kept the face's glyph ids; a CFF descendant finds glyphs
    // through its program.
    if (!isCff) {
        cidFont.name("CIDToGIDMap", "Identity");
    }
    writer.writeObject(descendant, cidFont);

    // Metrics go from font units to thousandths of an em: with 2048 units, an ascender of 1900
    // becomes 928.
    const qreal scale = 1000.0 / upem_;
    const HeadBox box = headBox(face_);
    hb_position_t ascender = 0;
    hb_position_t descender = 0;
    hb_position_t capHeight = 0;
    hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
    hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
    if (!hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight)) {
        capHeight = ascender;
    }
    auto scaled = [scale](int value) {
        return static_cast<qint64>(std::lround(value * scale));
    };
    PdfDictionary fontDescriptor;
    // Flags 4 marks the font symbolic; StemV below is a fixed value, not measured from the face.
    fontDescriptor.name("Type", "FontDescriptor").name("FontName", baseName).integer("Flags", 4);
    fontDescriptor.array("FontBBox", PdfArray()
                                         .integer(scaled(box.xMin))
                                         .integer(scaled(box.yMin))
                                         .integer(scaled(box.xMax))
                                         .integer(scaled(box.yMax)));
    fontDescriptor.integer("ItalicAngle", 0).integer("Ascent", scaled(ascender));
    fontDescriptor.integer("Descent", scaled(descender)).integer("CapHeight", scaled(capHeight));
    fontDescriptor.integer("StemV", 80);
    if (!program.isEmpty()) {
        fontDescriptor.reference(isCff ? "FontFile3" : "FontFile2", fontFile);
    }
    writer.writeObject(descriptor, fontDescriptor);
    if (program.isEmpty()) {
        // A face the subsetter cannot take is named, not embedded: viewers stand in for it.
        writer.writeObject(fontFile, QByteArrayLiteral("null"));
    } else if (kind == Program::CidKeyedCff) {
        // A character-keyed program is the bare CFF table, typed CIDFontType0C; an OpenType one is
        // the whole subset face; a TrueType one carries its undeflated length as Length1.
        writer.writeDeflatedStream(fontFile, PdfDictionary().name("Subtype", "CIDFontType0C"),
                                   program);
    } else if (kind == Program::OpenType) {
        writer.writeDeflatedStream(fontFile, PdfDictionary().name("Subtype", "OpenType"), program);
    } else {
        writer.writeDeflatedStream(fontFile, PdfDictionary().integer("Length1", programLength_),
                                   program);
    }
    writer.writeDeflatedStream(toUnicode, PdfDictionary(), toUnicode_);
}
