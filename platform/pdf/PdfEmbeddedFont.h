#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class PdfArray;
class PdfObjectWriter;
using hb_face_t = struct hb_face_t;
using hb_font_t = struct hb_font_t;

// One font file's face as a PDF file uses it: a composite font whose codes are the face's glyph
// ids. It collects the glyphs drawn and the text each stands for; at the end of the file it
// writes the subset of the face holding those glyphs, their widths and the map back to text.
class PdfEmbeddedFont {
public:
    // Takes a reference to face. number is the font's object number, name its resource name.
    PdfEmbeddedFont(hb_face_t* face, int number, QByteArray name);
    ~PdfEmbeddedFont();
    PdfEmbeddedFont(const PdfEmbeddedFont&) = delete;
    PdfEmbeddedFont& operator=(const PdfEmbeddedFont&) = delete;

    const QByteArray& name() const { return name_; }
    int number() const { return number_; }
    // Marks glyph as drawn; gives its advance in thousandths of the font size, as the file's
    // widths give it.
    qreal use(unsigned int glyph);
    // The glyph the face's character map gives c, 0 when it has none.
    unsigned int nominalGlyph(char32_t c) const;
    // The text (UTF-8) glyph reads back as, none when it has none yet.
    const QByteArray* textOf(unsigned int glyph) const;
    // True when glyph reads back as text.
    bool readsAs(unsigned int glyph, QByteArrayView text) const;
    // Makes glyph read back as text (UTF-8) when it has no text yet or has this one; false when
    // it has another.
    bool standFor(unsigned int glyph, QByteArrayView text);

    // Writes the font's objects. Nothing is written for a font no glyph was drawn with.
    void write(PdfObjectWriter& writer);

private:
    enum class Program { TrueType, OpenType, CidKeyedCff };

    // Subsets the face and compresses what write() puts in the file.
    void prepare();
    bool isUsed() const;
    QByteArray subsetData(Program* kind) const;
    QByteArray toUnicodeMap() const;
    PdfArray widthsArray();
    qreal width(unsigned int glyph);
    QByteArray postScriptName() const;

    hb_face_t* face_;
    hb_font_t* font_;
    int number_;
    QByteArray name_;
    unsigned int upem_;
    std::vector<qreal> widths_; // by glyph id, negative when not looked up yet
    std::vector<bool> used_;
    std::vector<int> textIndex_; // by glyph id: into texts_, -1 for none
    std::vector<QByteArray> texts_;
    // Made by prepare(): the subset's kind, its deflated program and length, the deflated map.
    bool prepared_ = false;
    Program kind_ = Program::TrueType;
    QByteArray program_;
    qsizetype programLength_ = 0;
    QByteArray toUnicode_;
};
