#pragma once

#include "platform/foundation/SqliteReadScope.h"
#include "platform/messaging/AddressBookMatcher.h"

// What a thread reading for an export run holds for the run: one read transaction per database
// it reads and one read of the address book, so the run reads its conversations and their names
// as they stood when it began, instead of looking at the files again for every statement and
// every name.
class ExportReadScope {
public:
    ExportReadScope() = default;
    ExportReadScope(const ExportReadScope&) = delete;
    ExportReadScope& operator=(const ExportReadScope&) = delete;

private:
    const SqliteReadScope databases_;
    const AddressBookMatcher::Snapshot addressBook_;
};
