#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <QString>
#include <memory>

class NavigationController;
class Switch;
class TableView;
class TableViewCell;
class TextField;

// The export's other options: page limit, file-name prefix, the body colours (through the colour
// chooser) and right-to-left. Shown as the root of its own navigation container, which Done
// closes; Done stores the fields and the switch, the chooser stores the colours itself.
//
// A screen with other rows derives from it and replaces the four table operations; the helpers
// below build its rows the same way.
class AdvancedOptionsViewController : public ViewController,
                                      public TableViewDataSource,
                                      public TableViewDelegate,
                                      public TextFieldDelegate {
public:
    AdvancedOptionsViewController();
    ~AdvancedOptionsViewController() override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

    int numberOfRowsInSection(TableView* tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* tableView,
                                                         const IndexPath& indexPath) override;
    QString titleForHeaderInSection(TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    // Done: stores the prefix and the page limit (when not empty) and right-to-left, then
    // closes the navigation container.
    void dismissMe();
    bool textFieldShouldReturn(TextField* textField) override;
    void textFieldDidBeginEditing(TextField* textField) override;

    std::shared_ptr<TableView> optionsTableView() const { return optionsTableView_; }
    void setOptionsTableView(std::shared_ptr<TableView> table) {
        optionsTableView_ = std::move(table);
    }
    // The container the screen is shown in; not owned (the container owns the screen).
    std::shared_ptr<NavigationController> navC() const { return navC_.lock(); }
    void setNavC(const std::shared_ptr<NavigationController>& navC) { navC_ = navC; }

    TextField* maxPagesFieldView() const { return maxPagesField.get(); }
    TextField* sequencePrefixFieldView() const { return sequencePrefixField.get(); }
    Switch* rtlSwitch() const { return rtl.get(); }

protected:
    static QString translation(const QString& key);
    static QString storedValue(const QString& key);
    // A reused or new option row, styled.
    std::shared_ptr<TableViewCell> optionCell(TableView* tableView);
    // Row contents: the field or switch as accessory, or a disclosure row that highlights.
    void showPageLimitRow(TableViewCell& cell);
    void showPrefixRow(TableViewCell& cell);
    void showRightToLeftRow(TableViewCell& cell);
    void showDisclosureRow(TableViewCell& cell, const QString& titleKey,
                           const QString& subtitleKey);
    // The tap on a row: deselects it; a disclosure row pushes a colour chooser for the key.
    void openColorChooser(TableView* tableView, const IndexPath& indexPath,
                          const QString& preferenceKey);

    std::shared_ptr<TableView> optionsTableView_;
    std::weak_ptr<NavigationController> navC_;
    std::shared_ptr<TextField> maxPagesField;
    std::shared_ptr<TextField> sequencePrefixField;
    std::shared_ptr<Switch> rtl;
};
