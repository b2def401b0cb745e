#pragma once

#include <memory>
#include <pango/pango.h>
#include <string>
#include <unordered_map>

// An item Pango's itemizer makes in a run of one script: of text or of emoji, in the
// description's first font or in the font it falls back to for the run's characters. Any run of
// such characters in that font gets the same analysis from the itemizer, so this one stands for
// all. Cached per thread.
class CachedTextItem {
public:
    // The calling thread's item for the description, script (a GUnicodeScript) and kind of run;
    // features are applied to it as the layout applies them to every item.
    static CachedTextItem& of(const PangoFontDescription* font, int script, bool emoji,
                              PangoAttrList* features);

    // The calling thread's item for a run of the script whose characters the itemizer gives
    // `chosen`: the last item it makes of `sample`, a letter of the script followed by such
    // characters. Null when that item is not of the script and font.
    static CachedTextItem* withFont(const PangoFontDescription* font, int script, bool emoji,
                                    PangoFont* chosen, const std::string& sample,
                                    PangoAttrList* features);
    // The fonts the itemizer loads for a run of the script: the description's for the run's
    // language (its emoji family's for emoji).
    struct Fonts;
    static Fonts& fontsFor(const PangoFontDescription* font, int script, bool emoji);
    // The font the itemizer gives c: the first of the fonts that has it, and its place among
    // them; a null font when none has it.
    struct Choice {
        PangoFont* font = nullptr;
        int position = 0;
    };
    static Choice fontFor(Fonts& fonts, gunichar c);

    CachedTextItem(const PangoFontDescription* font, int script, bool emoji,
                   PangoAttrList* features);
    CachedTextItem(const PangoFontDescription* font, int script, bool emoji, PangoFont* chosen,
                   const std::string& sample, PangoAttrList* features);
    ~CachedTextItem();
    CachedTextItem(const CachedTextItem&) = delete;
    CachedTextItem& operator=(const CachedTextItem&) = delete;

    // False when the itemizer does not make such an item from the first font of its font set.
    bool usable() const { return item_ != nullptr; }
    // Whether the item's font has the character.
    bool has(gunichar c);
    // What the itemizer gives every such item; only its place in the text differs.
    PangoAnalysis* analysis() const { return &item_->analysis; }

private:
    static constexpr gunichar kCovered = 0x2100;

    bool matches(const PangoFontDescription* font, int script, bool emoji) const;
    void itemize(const std::string& sample, PangoAttrList* features, unsigned expected);
    PangoFont* firstFont() const;

    std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> description_;
    int script_;
    bool emoji_;
    PangoFont* chosen_ = nullptr; // the font asked for, if any
    PangoItem* item_ = nullptr;
    std::shared_ptr<PangoFont> font_; // keeps the font, and so its address, alive
    unsigned char covered_[kCovered] = {};
    std::unordered_map<gunichar, bool> coveredHigh_;
};
