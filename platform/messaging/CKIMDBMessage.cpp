/*
 * Builds a message record by moving the handle address and person name into its fields.
 */
#include "platform/messaging/CKIMDBMessage.h"

#include <utility>

CKIMDBMessage::CKIMDBMessage(qint64 recordID, QString handleAddress, QString personName)
    : recordID_(recordID), handleAddress_(std::move(handleAddress)),
      personName_(std::move(personName)) {
}
