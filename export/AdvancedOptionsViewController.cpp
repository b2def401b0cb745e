/*
 * Shows a grouped table of seven option rows: two text fields for a page limit and a file-name
 * prefix, four rows that open a colour chooser for received and sent SMS and iMessage colours, and
 * a right-to-left switch. The fields and the switch are created once in loadView and reused as the
 * accessory views of their rows. Each is reloaded from stored preferences whenever its row is
 * shown. Values are written back to the store only in dismissMe, which the Done button calls.
 */
#include "export/AdvancedOptionsViewController.h"

#include "export/ColorChoiceViewController.h"
#include "export/OptionsScreenStyle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "support/VelmoraLocalization.h"
#include "support/VelmoraPreferences.h"

namespace {
const QString kCell = QStringLiteral("AdvancedOptionsCell");

// Every read and write in this screen goes to the single preferences store named Papyrant.
VelmoraPreferences* preferences() {
    return VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
}
} // namespace

AdvancedOptionsViewController::AdvancedOptionsViewController() = default;

AdvancedOptionsViewController::~AdvancedOptionsViewController() {
    // The fields and the table hold this controller as delegate and data source; clearing them
    // keeps views that outlive it from calling back into a destroyed object.
    for (const auto& field : {maxPagesField, sequencePrefixField}) {
        if (field) {
            field->setDelegate(nullptr);
        }
    }
    if (optionsTableView_) {
        optionsTableView_->setDelegate(nullptr);
        optionsTableView_->setDataSource(nullptr);
    }
}

QString AdvancedOptionsViewController::translation(const QString& key) {
    return VelmoraLocalization::sharedInstance()->translationFor(key);
}

QString AdvancedOptionsViewController::storedValue(const QString& key) {
    return preferences()->valueForKey(key);
}

void AdvancedOptionsViewController::loadView() {
    auto root = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    root->setBackgroundColor(OptionsScreenStyle::rootBackground());
    setView(root);
    const double w = root->bounds().width();
    const double h = root->bounds().height();

    // The table is inset from the root's bounds and made 50 points shorter, and scrolling is
    // turned off, so all seven rows have to fit in that height.
    optionsTableView_ =
        std::make_shared<TableView>(QRectF(5, 0, w - 20, h - 50), TableViewStyle::Grouped);
    OptionsScreenStyle::applyTableBackground(*optionsTableView_);
    optionsTableView_->setDelegate(this);
    optionsTableView_->setDataSource(this);
    optionsTableView_->setScrollEnabled(false);
    root->addSubview(optionsTableView_);

    // The bar's tint is set only when navC() returns a container.
    if (auto container = navC()) {
        container->navigationBar()->setTintColor(Color(0.0, 0.3, 0.8, 0.5));
    }
    navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(
        translation(QStringLiteral("Done")), BarButtonItemStyle::Done, this,
        &AdvancedOptionsViewController::dismissMe));
    setTitle(translation(QStringLiteral("Other options")));

    // Both fields end 20 points from the right edge (w - 70 + 50 and w - 110 + 90), at 50 points
    // wide for the page limit and 90 for the prefix, with text right-aligned.
    maxPagesField = std::make_shared<TextField>(QRectF(w - 70, 20, 50, 20));
    sequencePrefixField = std::make_shared<TextField>(QRectF(w - 110, 20, 90, 20));
    for (const auto& field : {maxPagesField, sequencePrefixField}) {
        field->setBackgroundColor(Color::clearColor());
        field->setTextColor(Color::whiteColor());
        field->setFont(Font::systemFontOfSize(16));
        field->setTextAlignment(TextAlignment::Right);
        field->setReturnKeyType(ReturnKeyType::Done);
        field->setDelegate(this);
    }
    // The stored texts are loaded here and loaded again from the store whenever their row is
    // shown.
    maxPagesField->setText(storedValue(QStringLiteral("maxPages")));
    sequencePrefixField->setText(storedValue(QStringLiteral("sequencePrefix")));

    rtl = std::make_shared<Switch>();
    rtl->sizeToFit();
    const QSizeF fitted = rtl->frame().size();
    // The switch keeps its fitted size and is placed 40 points in from the right, 5 points below
    // the top.
    rtl->setFrame(QRectF(w - 40 - fitted.width(), 5, fitted.width(), fitted.height()));
}

bool AdvancedOptionsViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

int AdvancedOptionsViewController::numberOfRowsInSection(TableView*, int) {
    // Seven rows, matching the cases of cellForRowAtIndexPath and the key table in
    // didSelectRowAtIndexPath; all three must change together.
    return 7;
}

QString AdvancedOptionsViewController::titleForHeaderInSection(TableView*, int) {
    return translation(QStringLiteral("Options(2)"));
}

// Cells are reused by identifier and restyled every time; because a reused cell may still carry
// another row's accessory, each show function sets both the accessory view and its type.
std::shared_ptr<TableViewCell> AdvancedOptionsViewController::optionCell(TableView* tableView) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCell);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, kCell);
    }
    OptionsScreenStyle::applyOptionRow(*cell);
    return cell;
}

namespace {
void showTexts(TableViewCell& cell, const QString& title, const QString& subtitle) {
    cell.textLabel()->setText(title);
    cell.detailTextLabel()->setText(subtitle);
}
} // namespace

void AdvancedOptionsViewController::showPageLimitRow(TableViewCell& cell) {
    showTexts(cell, translation(QStringLiteral("MPPP")), translation(QStringLiteral("MPPPS")));
    maxPagesField->setText(storedValue(QStringLiteral("maxPages")));
    cell.setAccessoryType(TableViewCellAccessoryType::None);
    cell.setAccessoryView(maxPagesField);
}

void AdvancedOptionsViewController::showPrefixRow(TableViewCell& cell) {
    showTexts(cell, translation(QStringLiteral("PFN")), translation(QStringLiteral("PFNS")));
    sequencePrefixField->setText(storedValue(QStringLiteral("sequencePrefix")));
    cell.setAccessoryType(TableViewCellAccessoryType::None);
    cell.setAccessoryView(sequencePrefixField);
}

void AdvancedOptionsViewController::showRightToLeftRow(TableViewCell& cell) {
    showTexts(cell, translation(QStringLiteral("RAT")), translation(QStringLiteral("RATS")));
    // Only the stored string "1" turns the switch on; any other value, or none, shows it off.
    rtl->setOn(storedValue(QStringLiteral("RTL")) == QStringLiteral("1"));
    cell.setAccessoryType(TableViewCellAccessoryType::None);
    cell.setAccessoryView(rtl);
}

void AdvancedOptionsViewController::showDisclosureRow(TableViewCell& cell, const QString& titleKey,
                                                      const QString& subtitleKey) {
    showTexts(cell, translation(titleKey), translation(subtitleKey));
    // The accessory view is cleared so the disclosure indicator shows, and openColorChooser pushes
    // the chooser only for a cell in exactly this state.
    cell.setAccessoryView(nullptr);
    cell.setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    cell.setSelectionStyle(TableViewCellSelectionStyle::Blue);
}

std::shared_ptr<TableViewCell>
AdvancedOptionsViewController::cellForRowAtIndexPath(TableView* tableView,
                                                     const IndexPath& indexPath) {
    auto cell = optionCell(tableView);
    switch (indexPath.row()) {
    case 0:
        showPageLimitRow(*cell);
        break;
    case 1:
        showPrefixRow(*cell);
        break;
    case 2:
        showDisclosureRow(*cell, QStringLiteral("SRC"), QStringLiteral("SRCS"));
        break;
    case 3:
        showDisclosureRow(*cell, QStringLiteral("SSC"), QStringLiteral("SSCS"));
        break;
    case 4:
        showDisclosureRow(*cell, QStringLiteral("iRC"), QStringLiteral("iRCS"));
        break;
    case 5:
        // This row has no subtitle key of its own; it shares the received row's.
        showDisclosureRow(*cell, QStringLiteral("iSC"), QStringLiteral("iRCS"));
        break;
    case 6:
        showRightToLeftRow(*cell);
        break;
    default:
        break;
    }
    return cell;
}

void AdvancedOptionsViewController::openColorChooser(TableView* tableView,
                                                     const IndexPath& indexPath,
                                                     const QString& preferenceKey) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    auto chooser = std::make_shared<ColorChoiceViewController>();
    if (!preferenceKey.isNull()) {
        chooser->setPreferenceKey(preferenceKey);
    }
    // For rows without a disclosure indicator, or with a field or switch as accessory, the chooser
    // is created but never pushed, so selecting them only deselects the row.
    auto cell = tableView->cellForRowAtIndexPath(indexPath);
    if (cell && cell->accessoryType() == TableViewCellAccessoryType::DisclosureIndicator &&
        !cell->accessoryView()) {
        if (NavigationController* container = navigationController()) {
            container->pushViewController(chooser, true);
        }
    }
}

void AdvancedOptionsViewController::didSelectRowAtIndexPath(TableView* tableView,
                                                            const IndexPath& indexPath) {
    // Indexed by row: rows 2 to 5 give the colour preference key; the other rows pass a null
    // string, and the chooser's key is then left unset.
    static const char* const keys[] = {
        nullptr, nullptr, "smsreccolor", "smssentcolor", "imsgreccolor", "imsgsentcolor", nullptr};
    const int row = indexPath.row();
    // A row outside 0 to 6 is treated as one with no key.
    const char* key = row >= 0 && row < 7 ? keys[row] : nullptr;
    openColorChooser(tableView, indexPath, key != nullptr ? QString::fromLatin1(key) : QString());
}

void AdvancedOptionsViewController::dismissMe() {
    auto* store = preferences();
    // An empty prefix or page limit is not written, so clearing a field keeps the previous stored
    // value; the switch is always written, as "1" or "0".
    const QString prefix = sequencePrefixField ? sequencePrefixField->text() : QString();
    if (!prefix.isEmpty()) {
        store->writeValue(prefix, QStringLiteral("sequencePrefix"));
    }
    const QString pages = maxPagesField ? maxPagesField->text() : QString();
    if (!pages.isEmpty()) {
        store->writeValue(pages, QStringLiteral("maxPages"));
    }
    store->writeValue(rtl && rtl->isOn() ? QStringLiteral("1") : QStringLiteral("0"),
                      QStringLiteral("RTL"));
    // The screen is dismissed through the navigation container when there is one, and directly
    // otherwise.
    if (auto container = navC()) {
        container->dismissViewControllerAnimated(true);
    } else {
        dismissViewControllerAnimated(true);
    }
}

bool AdvancedOptionsViewController::textFieldShouldReturn(TextField* textField) {
    textField->resignFirstResponder();
    return true;
}

void AdvancedOptionsViewController::textFieldDidBeginEditing(TextField* textField) {
    // The rows below the field are brought up (where the phone's keyboard would cover them).
    int row = -1;
    // The page limit field sits in row 0 and the prefix field in row 1, so each scrolls the row
    // two below it to the top.
    if (textField == maxPagesField.get()) {
        row = 2;
    } else if (textField == sequencePrefixField.get()) {
        row = 3;
    }
    if (row >= 0 && optionsTableView_) {
        optionsTableView_->scrollToRowAtIndexPath(IndexPath(0, row), TableViewScrollPosition::Top,
                                                  true);
    }
}
