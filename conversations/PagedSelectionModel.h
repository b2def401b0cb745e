#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// What both conversation lists keep without their widgets: sections paged together from one page
// start, each holding its full entries (a key that picks the conversation, an address or a chat
// identifier, and the name shown for it), the entries the search shows and the ticked keys in
// tick order. Keys compare exactly; the search ignores letter case.
class PagedSelectionModel {
public:
    // What one row shows; a row past the end of its section's shown entries is blank.
    struct Row {
        QString name;
        QString key;
        bool blank = true;
    };

    PagedSelectionModel(int sectionCount, std::int64_t pageSize);

    std::int64_t pageSize() const { return pageSize_; }

    // Empties the full lists and the selections (the start of a load); the shown entries stay
    // until the load hands its lists over.
    void clearForLoad();
    // Takes the full entries of a section (a key without a name gets an empty one); the search
    // shows them all and the section's selection empties.
    void setSection(int section, const QStringList& keys, const QStringList& names);

    // Narrows every section to the entries whose key or name contains text, ignoring letter
    // case; an empty text shows everything. The page start and the selections stay.
    void search(const QString& text);

    // Shown entries of a section on the current page.
    std::int64_t rowsOnPage(int section) const;
    // The shown entry at the page start plus row.
    Row rowAt(int section, int row) const;

    // Move the page when a section has something to show there; return whether it moved.
    bool presentNextThreads();
    bool presentPreviousThreads();
    std::int64_t baseIndex() const { return baseIndex_; }
    void setBaseIndex(std::int64_t baseIndex) { baseIndex_ = baseIndex; }

    // Appends without looking for an equal key.
    void addSelection(int section, const QString& key);
    // Index of the first equal key in the selection, or -1.
    std::int64_t indexOfSelection(int section, const QString& key) const;
    // Index of the first entry with that key in the full list, or -1.
    std::int64_t originalIndexOfSelection(int section, const QString& key) const;
    // An index of -1 removes nothing.
    void removeSelectionAt(int section, std::int64_t index);
    void removeSelection(int section, const QString& key);
    // Ticks every shown entry of every section, on every page, skipping keys already ticked.
    void selectAllShown();
    void clearSelection();
    bool hasSelection() const;
    qsizetype selectionCount() const;
    // The full-list index of every ticked key of a section in tick order (a key listed twice
    // gives its first entry); a key the list no longer holds logs missLine and adds nothing.
    QList<qsizetype> selectedIndexes(int section, const QString& missLine) const;

    const QStringList& keys(int section) const { return at(section).keys; }
    const QStringList& names(int section) const { return at(section).names; }
    const QStringList& shownKeys(int section) const { return at(section).shownKeys; }
    const QStringList& shownNames(int section) const { return at(section).shownNames; }
    const QStringList& selection(int section) const { return at(section).selection; }

private:
    struct Section {
        QStringList keys;
        QStringList names;
        QStringList shownKeys;
        QStringList shownNames;
        QStringList selection;
    };
    bool valid(int section) const { return section >= 0 && section < sections_.size(); }
    // An unknown section reads as an empty one.
    const Section& at(int section) const;

    QList<Section> sections_;
    std::int64_t pageSize_;
    std::int64_t baseIndex_ = 0;
};
