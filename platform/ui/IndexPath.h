#pragma once

#include <compare>

// A row position in a table: section and row.
class IndexPath {
public:
    IndexPath() = default;
    IndexPath(int section, int row) : section_(section), row_(row) {}
    static IndexPath indexPathForRow(int row, int section) { return IndexPath(section, row); }

    int section() const { return section_; }
    int row() const { return row_; }
    auto operator<=>(const IndexPath&) const = default;

private:
    int section_ = 0;
    int row_ = 0;
};
