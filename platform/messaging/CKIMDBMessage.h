#pragma once

#include <QString>

// A message of the message database as the messaging framework sees it.
class CKIMDBMessage {
public:
    CKIMDBMessage(qint64 recordID, QString handleAddress, QString personName);

    qint64 recordID() const { return recordID_; }
    const QString& handleAddress() const { return handleAddress_; }
    // The address-book name of the message's correspondent; null when none is known.
    const QString& personName() const { return personName_; }

private:
    qint64 recordID_;
    QString handleAddress_;
    QString personName_;
};
