#pragma once

#include <QByteArray>
#include <QString>

// One message as the message database's readers hand it out, from its row until it is drawn.
struct MessageRow {
    enum class Service { Sms, IMessage };
    // The old schema of system generations 4 and 5, the handle schema of 6 to 8.
    enum class Layout { None, OldSchema, HandleSchema };

    Service service = Service::Sms;
    Layout layout = Layout::None;
    bool firstInConversation = false;
    QString text;
    QString date;       // local date and time text shown in the header
    QString address;    // the correspondent
    QString simpledate; // seconds since 1970 as text; the mixed run's sort key
    QString flag;
    QString subject; // null when the row has none
    bool mms = false;
    int rowid = 0;
    // Where its pictures are found: the MMS parts' group id and the generation-5 attachment list.
    int partGroupId = -1;
    QByteArray attachmentInfo;
};
