#pragma once

#include "engine/AddressBookNameScan.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The conversation list's contact names: no names cache; the address-book scan keeps its cache
// until the list discards it (at every build of the list), and on generations 6 to 8 it also
// asks for access to the contacts. The answer is logged on the interface thread, and a refusal
// is shown through the refusal alert. The lookups run on the interface thread.
class ConversationNameLookup {
public:
    using Entry = QMap<QString, QString>;
    // Shows an alert with a title, a message and one button; closing it does nothing more.
    using RefusalAlert =
        std::function<void(const QString& title, const QString& message, const QString& button)>;

    static inline const QString kRefusalTitle = QStringLiteral("Warning");
    static inline const QString kRefusalMessage = QStringLiteral(
        "You did not allow the app to access your contacts, no names can be retrieved in this "
        "way. Enable it in the settings App under Privacy.");
    static inline const QString kRefusalButton = QStringLiteral("OK");

    ConversationNameLookup();

    // The address-book scan, with the access request on generations 6 to 8.
    QString oldGetNameFromAddress(const QString& address);
    // SMS names on generations 4 and 5.
    QString getNameFromAddress(const QString& address);
    // iMessage names: the instant-messaging person on 5 and 6, the scan on 7 and 8.
    QString getNameFromMadridAddress(const QString& address);

    const std::optional<QList<Entry>>& nameAndAddress() const { return scan_.nameAndAddress(); }
    void discardNameAndAddress() { scan_.discardNameAndAddress(); }

    // The alert of a refusal that arrives while this lookup still exists.
    void setRefusalAlert(RefusalAlert alert);

    // What the interface thread does with an access answer.
    static void handleAccessAnswer(bool granted, const std::optional<QString>& error,
                                   const RefusalAlert& alert);

private:
    struct Shared {
        RefusalAlert alert;
    };
    std::shared_ptr<Shared> shared_;
    AddressBookNameScan scan_;
};
