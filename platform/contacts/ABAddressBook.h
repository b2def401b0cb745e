#pragma once

#include "platform/contacts/ABPerson.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ABAddressBook;
class SqliteDatabase;

// Owning reference to an address book; releasing the last reference closes the database.
using ABAddressBookRef = std::shared_ptr<ABAddressBook>;

enum class ABAuthorizationStatus { NotDetermined, Denied, Authorized };

// The phone's address book, read from its AddressBook.sqlitedb. A book reads people only while
// access is authorized; systems before generation 6 have no access rule and always read.
class ABAddressBook {
public:
    // The completion of an access request: the answer and, when the answer could not be
    // obtained or kept, an error description. Runs on a background thread.
    using AccessCompletion = std::function<void(bool granted, std::optional<QString> error)>;
    // Shows `question` to the user and calls `answer` once with the choice (on any thread):
    // true or false, or no value when the user puts the question off ("ask me later").
    using AccessAnswer = std::function<void(std::optional<bool>)>;
    using AccessPrompt = std::function<void(const QString& question, AccessAnswer answer)>;

    // Opens the book of the device (the bundle's sample address book on the simulator). Null
    // when there is no database file or it cannot be read as an address book.
    static ABAddressBookRef create();
    // Opens the address-book database at `path`; null under the same conditions as create().
    static ABAddressBookRef createWithDatabase(const QString& path);
    // Where create() reads from: the resource "AddressBook" of type "sqlitedb" on the simulator,
    // otherwise "/var/mobile/Library/AddressBook/AddressBook.sqlitedb" under the device root.
    static QString databasePath();

    ~ABAddressBook();
    ABAddressBook(const ABAddressBook&) = delete;
    ABAddressBook& operator=(const ABAddressBook&) = delete;

    // Every person in stored order; empty without access or when the database cannot be read.
    QList<ABPerson> copyArrayOfAllPeople() const;
    // 0 without access or when the database cannot be read.
    qsizetype personCount() const;

    // Asks the user once; later requests are answered from the remembered choice. With no
    // prompt installed the request is refused and nothing is remembered. A question put off
    // answers no one and remembers nothing: the next request asks again.
    void requestAccessWithCompletion(AccessCompletion completion);

    // The setting "contactsAccess" ("granted", "denied", or "ask" to be asked again) holds the
    // answer where the user can change it; without it, the answer kept in the sandbox counts.
    static ABAuthorizationStatus authorizationStatus();
    // The application installs its alert here; tests install their own answers. An empty
    // function removes the prompt.
    static void setAccessPrompt(AccessPrompt prompt);
    static QString accessQuestion();
    // The small file in the sandbox (outside the home folder) that remembers the user's choice.
    static QString accessAnswerPath();

private:
    ABAddressBook(std::unique_ptr<SqliteDatabase> db, QString path);

    std::unique_ptr<SqliteDatabase> db_;
    QString path_;
};
