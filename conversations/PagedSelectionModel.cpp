/*
 * Keeps the section lists behind the paged conversation screens: for each section, the full keys
 * and names, the filtered copies the search shows, and the ticked keys. Paging moves one base
 * index shared by all sections, so row r of any section is shown entry base plus r. Ticks are
 * stored as keys rather than positions, so they survive searches and page moves. selectedIndexes
 * maps them back to full-list positions.
 */
#include "conversations/PagedSelectionModel.h"

#include "support/VelmoraLogger.h"

#include <QHash>
#include <QSet>
#include <algorithm>

PagedSelectionModel::PagedSelectionModel(int sectionCount, std::int64_t pageSize)
    : sections_(sectionCount), pageSize_(pageSize) {
}

const PagedSelectionModel::Section& PagedSelectionModel::at(int section) const {
    // One shared empty section answers out-of-range reads, so getters can return a reference
    // without checking.
    static const Section none;
    return valid(section) ? sections_.at(section) : none;
}

void PagedSelectionModel::clearForLoad() {
    // The shown lists are kept, so the table still reads the old entries until setSection replaces
    // them.
    for (Section& s : sections_) {
        s.keys.clear();
        s.names.clear();
        s.selection.clear();
    }
}

void PagedSelectionModel::setSection(int section, const QStringList& keys,
                                     const QStringList& names) {
    if (!valid(section)) {
        return;
    }
    Section& s = sections_[section];
    s.keys = keys;
    // Names are cut or padded to the key count so every index is valid in both lists. Three keys
    // with five names keep three names; three keys with one name get two empty ones.
    s.names = names.mid(0, keys.size());
    while (s.names.size() < keys.size()) {
        s.names.append(QString());
    }
    s.shownKeys = s.keys;
    s.shownNames = s.names;
    // A new load can change what the keys are, so old ticks are dropped.
    s.selection.clear();
}

void PagedSelectionModel::search(const QString& text) {
    for (Section& s : sections_) {
        if (text.isEmpty()) {
            s.shownKeys = s.keys;
            s.shownNames = s.names;
            continue;
        }
        s.shownKeys.clear();
        s.shownNames.clear();
        // Indexing both lists by i relies on their equal lengths, which setSection ensures.
        for (qsizetype i = 0; i < s.keys.size(); ++i) {
            if (s.keys.at(i).contains(text, Qt::CaseInsensitive) ||
                s.names.at(i).contains(text, Qt::CaseInsensitive)) {
                s.shownKeys.append(s.keys.at(i));
                s.shownNames.append(s.names.at(i));
            }
        }
    }
}

std::int64_t PagedSelectionModel::rowsOnPage(int section) const {
    const std::int64_t n = at(section).shownKeys.size();
    // With 250 shown entries and a page size of 200, base 200 gives 50 rows and base 400 gives 0.
    if (n <= baseIndex_) {
        return 0;
    }
    return std::min(n - baseIndex_, pageSize_);
}

PagedSelectionModel::Row PagedSelectionModel::rowAt(int section, int row) const {
    const std::int64_t p = row + baseIndex_;
    const Section& s = at(section);
    Row result;
    if (p >= 0 && p < s.shownKeys.size()) {
        result.key = s.shownKeys.at(p);
        result.name = s.shownNames.at(p);
        result.blank = false;
    }
    return result;
}

bool PagedSelectionModel::presentNextThreads() {
    // The page moves when, for any section, base plus page size does not exceed its shown count.
    // Sections with fewer entries show empty pages meanwhile.
    const bool more = std::any_of(sections_.cbegin(), sections_.cend(), [this](const Section& s) {
        return baseIndex_ + pageSize_ <= s.shownKeys.size();
    });
    if (more) {
        baseIndex_ += pageSize_;
    }
    return more;
}

bool PagedSelectionModel::presentPreviousThreads() {
    // The base never goes below zero. With a page size of 200, base 200 goes back to 0 and base 0
    // stays.
    if (baseIndex_ - pageSize_ >= 0) {
        baseIndex_ -= pageSize_;
        return true;
    }
    return false;
}

void PagedSelectionModel::addSelection(int section, const QString& key) {
    if (valid(section)) {
        // A repeated key is stored twice; removeSelection then removes one copy per call.
        sections_[section].selection.append(key);
    }
}

std::int64_t PagedSelectionModel::indexOfSelection(int section, const QString& key) const {
    return valid(section) ? at(section).selection.indexOf(key) : -1;
}

std::int64_t PagedSelectionModel::originalIndexOfSelection(int section, const QString& key) const {
    return valid(section) ? at(section).keys.indexOf(key) : -1;
}

void PagedSelectionModel::removeSelectionAt(int section, std::int64_t index) {
    if (valid(section) && index >= 0 && index < sections_.at(section).selection.size()) {
        sections_[section].selection.removeAt(index);
    }
}

void PagedSelectionModel::removeSelection(int section, const QString& key) {
    // removeSelectionAt ignores -1, so removing a key that is not ticked does nothing.
    removeSelectionAt(section, indexOfSelection(section, key));
}

void PagedSelectionModel::selectAllShown() {
    // A set stands in for the linear selection lookups; the result is the same.
    for (Section& s : sections_) {
        QSet<QString> selected(s.selection.cbegin(), s.selection.cend());
        // New ticks follow the shown order after the existing ones, and entries already ticked
        // keep their place.
        for (const QString& key : std::as_const(s.shownKeys)) {
            if (!selected.contains(key)) {
                s.selection.append(key);
                selected.insert(key);
            }
        }
    }
}

void PagedSelectionModel::clearSelection() {
    for (Section& s : sections_) {
        s.selection.clear();
    }
}

bool PagedSelectionModel::hasSelection() const {
    return std::any_of(sections_.cbegin(), sections_.cend(),
                       [](const Section& s) { return !s.selection.isEmpty(); });
}

qsizetype PagedSelectionModel::selectionCount() const {
    qsizetype count = 0;
    for (const Section& s : sections_) {
        count += s.selection.size();
    }
    return count;
}

QList<qsizetype> PagedSelectionModel::selectedIndexes(int section, const QString& missLine) const {
    const Section& s = at(section);
    // The first index of every key, so that a large selection is not a quadratic scan.
    QHash<QString, qsizetype> first;
    first.reserve(s.keys.size());
    // The map is filled from the end so the lowest index is inserted last and wins for a
    // duplicated key: keys a, b, a map a to 0.
    for (qsizetype i = s.keys.size() - 1; i >= 0; --i) {
        first.insert(s.keys.at(i), i);
    }
    QList<qsizetype> indexes;
    indexes.reserve(s.selection.size());
    for (const QString& key : s.selection) {
        const qsizetype index = first.value(key, -1);
        // A tick whose key the latest load no longer lists is logged with the caller's line and
        // skipped, so the result can be shorter than the selection.
        if (index < 0) {
            VelmoraLogger::log(missLine, Severity::Dev);
            continue;
        }
        indexes.append(index);
    }
    return indexes;
}
