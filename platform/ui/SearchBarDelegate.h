#pragma once

#include <QString>

class SearchBar;

// Optional callbacks of a search bar's delegate.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar*) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar*) {}
    virtual bool searchBarShouldEndEditing(SearchBar*) { return true; }
    virtual void searchBarTextDidEndEditing(SearchBar*) {}
    // Every change the user makes to the text, the clear button included.
    virtual void textDidChange(SearchBar*, const QString&) {}
    // Return in the search field.
    virtual void searchBarSearchButtonClicked(SearchBar*) {}
    virtual void searchBarCancelButtonClicked(SearchBar*) {}
};
