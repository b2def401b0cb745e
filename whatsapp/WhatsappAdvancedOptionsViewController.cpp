/*
 * Builds the WhatsApp export options on top of AdvancedOptionsViewController: a single section of
 * five rows under one header. The rows are the page limit, the prefix, the received and sent
 * colour rows, and the right-to-left switch, each filled by a base-class helper on a cell from
 * optionCell. Selecting any row goes to openColorChooser. Rows 2 and 3 carry the keys wapreccolor
 * and wapsentcolor; every other row passes an empty key.
 */
#include "whatsapp/WhatsappAdvancedOptionsViewController.h"

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

WhatsappAdvancedOptionsViewController::WhatsappAdvancedOptionsViewController() = default;

WhatsappAdvancedOptionsViewController::~WhatsappAdvancedOptionsViewController() = default;

void WhatsappAdvancedOptionsViewController::viewDidLoad() {
    AdvancedOptionsViewController::viewDidLoad();
}

void WhatsappAdvancedOptionsViewController::viewDidUnload() {
    AdvancedOptionsViewController::viewDidUnload();
}

// Only portrait is allowed.
bool WhatsappAdvancedOptionsViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

int WhatsappAdvancedOptionsViewController::numberOfRowsInSection(TableView*, int) {
    // The fixed count matches cases 0 to 4 in cellForRowAtIndexPath.
    return 5;
}

QString WhatsappAdvancedOptionsViewController::titleForHeaderInSection(TableView*, int) {
    return translation(QStringLiteral("Options(2)"));
}

std::shared_ptr<TableViewCell>
WhatsappAdvancedOptionsViewController::cellForRowAtIndexPath(TableView* tableView,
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
        // The two texts passed here are the translation keys of the received-colour row's title
        // and subtitle. Row 3 does the same for sent colours.
        showDisclosureRow(*cell, QStringLiteral("WRC"), QStringLiteral("WRCS"));
        break;
    case 3:
        showDisclosureRow(*cell, QStringLiteral("WSC"), QStringLiteral("WSCS"));
        break;
    case 4:
        showRightToLeftRow(*cell);
        break;
    // Any other row gets an option cell left unfilled.
    default:
        break;
    }
    return cell;
}

void WhatsappAdvancedOptionsViewController::didSelectRowAtIndexPath(TableView* tableView,
                                                                    const IndexPath& indexPath) {
    const int row = indexPath.row();
    // The key names the preference that the chooser edits: row 2 is received, row 3 is sent.
    const QString key = row == 2   ? QStringLiteral("wapreccolor")
                        : row == 3 ? QStringLiteral("wapsentcolor")
                                   : QString();
    openColorChooser(tableView, indexPath, key);
}
