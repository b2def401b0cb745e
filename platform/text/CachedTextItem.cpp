/*
 * Stands in for Pango's itemizer on runs of one script: it itemizes a short sample once per thread
 * and keeps the resulting item, whose analysis then serves every run the itemizer would treat the
 * same way. of() caches items made in the description's first font, withFont() items in a given
 * fallback font, and fontsFor() with fontFor() reproduce which font of the loaded font set the
 * itemizer picks for a character. The caches are thread-local lists or maps that are never
 * emptied, and the fonts they point at are pinned through FontMap::sharedFont, so cached pointers
 * and pointer keys stay valid for the thread's life.
 */
#include "platform/text/CachedTextItem.h"

#include "platform/text/FontMap.h"

#include <string>
#include <unordered_map>
#include <vector>

// A linear search of the thread's list keyed by description, script and emoji flag. Features are
// not part of the key, so an item keeps the features given when it was first made.
CachedTextItem& CachedTextItem::of(const PangoFontDescription* font, int script, bool emoji,
                                   PangoAttrList* features) {
    thread_local std::vector<std::unique_ptr<CachedTextItem>> items;
    for (const auto& item : items) {
        if (item->matches(font, script, emoji)) {
            return *item;
        }
    }
    // Unusable items are cached and returned too, so a failing sample is itemized only once;
    // callers check usable().
    items.push_back(std::make_unique<CachedTextItem>(font, script, emoji, features));
    return *items.back();
}

// A separate list that is also keyed by the chosen font but not by the sample, so the first sample
// given for a key decides the item. An unusable entry stays cached and yields null on every later
// call.
CachedTextItem* CachedTextItem::withFont(const PangoFontDescription* font, int script, bool emoji,
                                         PangoFont* chosen, const std::string& sample,
                                         PangoAttrList* features) {
    thread_local std::vector<std::unique_ptr<CachedTextItem>> items;
    for (const auto& item : items) {
        if (item->chosen_ == chosen && item->matches(font, script, emoji)) {
            return item->usable() ? item.get() : nullptr;
        }
    }
    items.push_back(
        std::make_unique<CachedTextItem>(font, script, emoji, chosen, sample, features));
    return items.back()->usable() ? items.back().get() : nullptr;
}

// The fonts for a description and language, and which of them the itemizer takes for each
// character.
struct CachedTextItem::Fonts {
    // An owned copy, with the family switched to emoji for emoji runs; compared by value on
    // lookup.
    std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> description;
    // Compared by pointer, as Pango gives one PangoLanguage per language tag.
    PangoLanguage* language;
    // One reference taken by fontsFor and released in the destructor; null when loading fails, and
    // fontFor then finds no font for any character.
    PangoFontset* fonts;
    // Memo of fontFor per character, misses (a null font) included.
    std::unordered_map<gunichar, CachedTextItem::Choice> chosen;

    ~Fonts() {
        if (fonts) {
            g_object_unref(fonts);
        }
    }
};

CachedTextItem::Fonts& CachedTextItem::fontsFor(const PangoFontDescription* font, int script,
                                                bool emoji) {
    // The run's language: the context's where it covers the script, else the script's sample
    // language, as the itemizer derives it.
    PangoLanguage* language = pango_context_get_language(FontMap::context());
    const auto pangoScript = static_cast<PangoScript>(script);
    if (!language || !pango_language_includes_script(language, pangoScript)) {
        language = pango_script_get_sample_language(pangoScript);
        if (!language) {
            // The tag "xx" stands in when the script has no sample language, so the lookup key is
            // never null.
            language = pango_language_from_string("xx");
        }
    }
    // Emoji come from the description's emoji family.
    std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> description(
        pango_font_description_copy(font), pango_font_description_free);
    if (emoji) {
        pango_font_description_set_family(description.get(), "emoji");
    }
    // Entries are never removed, so returned references stay valid until the thread ends.
    thread_local std::vector<std::unique_ptr<Fonts>> all;
    for (const auto& fonts : all) {
        if (fonts->language == language &&
            pango_font_description_equal(fonts->description.get(), description.get())) {
            return *fonts;
        }
    }
    PangoContext* context = FontMap::context();
    // Loaded once per language and description.
    PangoFontset* fontset = pango_font_map_load_fontset(pango_context_get_font_map(context),
                                                        context, description.get(), language);
    all.push_back(std::unique_ptr<Fonts>(new Fonts{std::move(description), language, fontset, {}}));
    return *all.back();
}

CachedTextItem::Choice CachedTextItem::fontFor(Fonts& fonts, gunichar c) {
    const auto found = fonts.chosen.find(c);
    if (found != fonts.chosen.end()) {
        return found->second;
    }
    // position counts the fonts rejected before the one found; when none has c, font stays null
    // and position ends as the number of fonts in the set.
    struct Search {
        gunichar c;
        Choice choice;
    } search{c, {}};
    if (fonts.fonts) {
        pango_fontset_foreach(
            fonts.fonts,
            [](PangoFontset*, PangoFont* candidate, gpointer data) -> gboolean {
                auto* search = static_cast<Search*>(data);
                if (candidate && pango_font_has_char(candidate, search->c)) {
                    search->choice.font = candidate;
                    // Returning TRUE stops the walk at the first font that has c, the one the
                    // itemizer takes.
                    return TRUE;
                }
                ++search->choice.position;
                return FALSE;
            },
            &search);
    }
    if (search.choice.font) {
        FontMap::sharedFont(search.choice.font); // the font's address stays the font's
    }
    // Misses are cached as well, so a character no font has is searched only once.
    fonts.chosen.emplace(c, search.choice);
    return search.choice;
}

CachedTextItem::CachedTextItem(const PangoFontDescription* font, int script, bool emoji,
                               PangoAttrList* features)
    : description_(pango_font_description_copy(font), pango_font_description_free), script_(script),
      emoji_(emoji) {
    // A letter of the script, then an emoji when the emoji item is wanted: the itemizer makes
    // one item of each.
    std::string sample = script == G_UNICODE_SCRIPT_GREEK      ? "\u03b1"
                         : script == G_UNICODE_SCRIPT_CYRILLIC ? "\u0430"
                         : script == G_UNICODE_SCRIPT_LATIN    ? "a"
                                                               : "1";
    if (emoji) {
        sample += "\U0001F600";
    }
    // With emoji the sample yields a letter item then an emoji item, and the emoji one, being
    // last, is kept; without, the single letter item. Any other count leaves no item.
    itemize(sample, features, emoji ? 2 : 1);
    // Kept only when the itemizer chose the first font of the set; a fallback font would make the
    // item depend on the characters, so it could not stand for the run.
    if (item_ && firstFont() != item_->analysis.font) {
        pango_item_free(item_);
        item_ = nullptr;
    }
    if (item_) {
        // The held reference keeps analysis.font at its address for GlyphCache and other caches
        // keyed on it.
        font_ = FontMap::sharedFont(item_->analysis.font);
    }
}

CachedTextItem::CachedTextItem(const PangoFontDescription* font, int script, bool emoji,
                               PangoFont* chosen, const std::string& sample,
                               PangoAttrList* features)
    : description_(pango_font_description_copy(font), pango_font_description_free), script_(script),
      emoji_(emoji), chosen_(chosen) {
    // Any number of items is accepted; only the last, covering the characters after the script's
    // letter, is checked against chosen.
    itemize(sample, features, 0);
    if (item_ && item_->analysis.font != chosen) {
        pango_item_free(item_);
        item_ = nullptr;
    }
    if (item_) {
        font_ = FontMap::sharedFont(item_->analysis.font);
    }
}

// Keeps the last item the itemizer makes of the sample, when it makes the expected number of
// items (any if 0) and the last is of the script, left to right and has a font; features applied
// as the layout applies them.
void CachedTextItem::itemize(const std::string& sample, PangoAttrList* features,
                             unsigned expected) {
    const std::unique_ptr<PangoAttrList, void (*)(PangoAttrList*)> attributes(
        pango_attr_list_new(), pango_attr_list_unref);
    // The description is one attribute over the whole sample.
    pango_attr_list_insert(attributes.get(), pango_attr_font_desc_new(description_.get()));
    GList* items =
        pango_itemize_with_base_dir(FontMap::context(), PANGO_DIRECTION_LTR, sample.c_str(), 0,
                                    static_cast<int>(sample.size()), attributes.get(), nullptr);
    if (items && (expected == 0 || g_list_length(items) == expected)) {
        GList* last = g_list_last(items);
        item_ = static_cast<PangoItem*>(last->data);
        // Clearing the list's slot keeps the kept item out of the free below, which frees only the
        // others.
        last->data = nullptr;
        if (features) {
            PangoAttrIterator* iterator = pango_attr_list_get_iterator(features);
            pango_item_apply_attrs(item_, iterator);
            pango_attr_iterator_destroy(iterator);
        }
    }
    g_list_free_full(items, [](gpointer item) {
        if (item) {
            pango_item_free(static_cast<PangoItem*>(item));
        }
    });
    // Level 0 is left to right; an item without a font, right to left or of another script cannot
    // stand for the run and is dropped.
    if (item_ && (!item_->analysis.font || item_->analysis.level != 0 ||
                  item_->analysis.script != script_)) {
        pango_item_free(item_);
        item_ = nullptr;
    }
}

CachedTextItem::~CachedTextItem() {
    if (item_) {
        pango_item_free(item_);
    }
}

bool CachedTextItem::matches(const PangoFontDescription* font, int script, bool emoji) const {
    return script == script_ && emoji == emoji_ &&
           pango_font_description_equal(font, description_.get());
}

bool CachedTextItem::has(gunichar c) {
    // Needs a usable item, as it reads item_'s font. Characters below kCovered use a byte table (0
    // unknown, 1 present, 2 absent) so each is looked up once; higher ones use a map.
    if (c >= kCovered) {
        const auto found = coveredHigh_.find(c);
        if (found != coveredHigh_.end()) {
            return found->second;
        }
        return coveredHigh_[c] = pango_font_has_char(item_->analysis.font, c);
    }
    if (!covered_[c]) {
        covered_[c] = pango_font_has_char(item_->analysis.font, c) ? 1 : 2;
    }
    return covered_[c] == 1;
}

// The font the itemizer tries first for a character: the first of the font set it loads for the
// item's description (its emoji family for emoji) and language.
PangoFont* CachedTextItem::firstFont() const {
    PangoFont* first = nullptr;
    std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> description(
        pango_font_description_copy(description_.get()), pango_font_description_free);
    if (emoji_) {
        pango_font_description_set_family(description.get(), "emoji");
    }
    PangoFontset* fonts = pango_font_map_load_fontset(
        pango_context_get_font_map(FontMap::context()), FontMap::context(), description.get(),
        item_->analysis.language);
    if (fonts) {
        pango_fontset_foreach(
            fonts,
            [](PangoFontset*, PangoFont* font, gpointer data) -> gboolean {
                *static_cast<PangoFont**>(data) = font;
                // Returning TRUE stops at the first font, which the callback has just stored.
                return TRUE;
            },
            &first);
        g_object_unref(fonts);
    }
    return first;
}
