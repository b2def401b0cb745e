/*
 * Sets the shared colours, fonts and selection style of the option screens through the platform UI
 * classes, choosing some of them by the device's system version string.
 */
#include "export/OptionsScreenStyle.h"

#include "platform/foundation/Device.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QVersionNumber>

bool OptionsScreenStyle::systemVersionBelow(const char* version) {
    // The strings are compared as version numbers, so "10.0" is not below "5.0" even though it
    // sorts before it as text.
    return QVersionNumber::compare(QVersionNumber::fromString(Device::systemVersion()),
                                   QVersionNumber::fromString(QString::fromLatin1(version))) < 0;
}

Color OptionsScreenStyle::rootBackground() {
    return systemVersionBelow("5.0") ? Color::groupTableViewBackgroundColor()
                                     : Color::underPageBackgroundColor();
}

void OptionsScreenStyle::applyTableBackground(TableView& table) {
    table.setBackgroundColor(rootBackground());
    const QString version = Device::systemVersion();
    // Only the first character is checked: "6.1" drops the background view, while "10.0" begins
    // with 1 and keeps it.
    if (version.startsWith(u'6') || version.startsWith(u'7') || version.startsWith(u'8')) {
        table.setBackgroundView(nullptr);
    }
}

void OptionsScreenStyle::applyOptionRow(TableViewCell& cell) {
    cell.setBackgroundColor(Color::grayColor());
    for (Label* label : {cell.textLabel(), cell.detailTextLabel()}) {
        if (label != nullptr) {
            label->setBackgroundColor(Color::clearColor());
            label->setTextColor(Color::whiteColor());
        }
    }
    // The title label is used without a null check, so the cell must have one.
    cell.textLabel()->setFont(Font::systemFontOfSize(14));
    if (cell.detailTextLabel() != nullptr) {
        cell.detailTextLabel()->setFont(Font::systemFontOfSize(10));
    }
    cell.setSelectionStyle(TableViewCellSelectionStyle::None);
}
