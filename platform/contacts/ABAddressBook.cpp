/*
 * Opens the device's contacts database (or a bundled copy on the simulator) read-only through
 * SQLite and reads people with their phones and emails. Reads go through the contacts access rule.
 * The user's answer is kept in a process-wide state, and every completion that arrives while a
 * prompt is showing waits in one list. The main queue shows the prompt exactly once. The answer,
 * once given, is written to both a file and the settings, and every waiting completion then runs
 * on a background thread.
 */
#include "platform/contacts/ABAddressBook.h"

#include "platform/foundation/BackgroundThread.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SqliteStatement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const char* const kPhoneDatabase = "/var/mobile/Library/AddressBook/AddressBook.sqlitedb";
const char* const kAccessSetting = "contactsAccess";

// The simulator is recognised by its model name, as everywhere else in the system.
bool isSimulatorModel() {
    const QString model = Device::model();
    return model == QLatin1String("iPhone Simulator") || model == QLatin1String("iPad Simulator");
}

// Null for SQL NULL and for bytes that are not UTF-8, so callers treat both as missing.
QString textColumn(const SqliteStatement& statement, int column) {
    const std::optional<QString> text = statement.text(column);
    if (!text) {
        return {};
    }
    return text->isNull() ? QStringLiteral("") : *text;
}

// A statement over every table the book reads must run: a file that is not an address book
// (or is damaged where the people are) is refused at creation instead of reading as empty.
bool looksLikeAddressBook(const SqliteDatabase& db) {
    // Each probe is stepped once and failed() is checked, so an empty but well-formed table
    // passes, while a missing table or column or a read error refuses the file.
    for (const char* sql : {"SELECT ROWID, First, Last FROM ABPerson LIMIT 1",
                            "SELECT UID, record_id, property, value FROM ABMultiValue LIMIT 1"}) {
        SqliteStatement statement(db, QString::fromLatin1(sql));
        if (!statement.isValid()) {
            return false;
        }
        statement.step();
        if (statement.failed()) {
            return false;
        }
    }
    return true;
}

// Only the leading digits count: "12.4" gives 12 and "5.1" gives 5, and below 6 every status is
// Authorized. A version with no leading digits, such as "", fails to parse and is treated as
// having the rule.
bool hasAccessRule() {
    const QString version = Device::systemVersion();
    qsizetype digits = 0;
    while (digits < version.size() && version.at(digits).isDigit()) {
        ++digits;
    }
    bool ok = false;
    const int major = version.left(digits).toInt(&ok);
    return !ok || major >= 6;
}

// Process-wide state behind the lock: the prompt callback installed by the application, whether a
// prompt is on screen, and the completions waiting for its answer.
struct AccessState {
    std::mutex lock;
    ABAddressBook::AccessPrompt prompt;
    bool prompting = false;
    std::vector<ABAddressBook::AccessCompletion> waiting;
};

AccessState& accessState() {
    static AccessState state;
    return state;
}

// The settings come first, and "ask" overrides the saved file. Any other value, an unset one
// included, falls through to the file. The file's contents are trimmed, so the "granted\n" that
// finishPrompt writes matches.
std::optional<bool> rememberedAnswer() {
    const QString setting = PlatformSettings::value(QLatin1String(kAccessSetting)).toString();
    if (setting == QLatin1String("granted")) {
        return true;
    }
    if (setting == QLatin1String("denied")) {
        return false;
    }
    if (setting == QLatin1String("ask")) {
        return std::nullopt;
    }
    const auto data = FileManager::readFile(ABAddressBook::accessAnswerPath());
    if (!data) {
        return std::nullopt;
    }
    const QByteArray answer = data->trimmed();
    if (answer == "granted") {
        return true;
    }
    if (answer == "denied") {
        return false;
    }
    return std::nullopt;
}

void complete(ABAddressBook::AccessCompletion completion, bool granted,
              std::optional<QString> error) {
    // Completions always run on a new background thread, never on the caller's thread, and always
    // after the lock has been released.
    BackgroundThread::start([completion = std::move(completion), granted,
                             error = std::move(error)] { completion(granted, error); });
}

void finishPrompt(bool granted, bool remember) {
    std::vector<ABAddressBook::AccessCompletion> waiting;
    std::optional<QString> error;
    {
        AccessState& state = accessState();
        std::lock_guard guard(state.lock);
        // A failed file write is passed to every waiter as the error, but the answer itself still
        // stands and is still stored in the settings.
        if (remember) {
            const QString path = ABAddressBook::accessAnswerPath();
            FileManager::createDirectory(QFileInfo(path).absolutePath());
            if (!FileManager::writeFileAtomically(path, granted ? "granted\n" : "denied\n")) {
                error =
                    QStringLiteral("The contacts access answer could not be saved to %1").arg(path);
            }
            // The settings file is where the user changes the answer later.
            PlatformSettings::setValue(QLatin1String(kAccessSetting),
                                       granted ? QStringLiteral("granted")
                                               : QStringLiteral("denied"));
        }
        state.prompting = false;
        // The list is emptied under the lock and the completions are run outside it, so a
        // completion that requests access again starts a fresh list.
        waiting.swap(state.waiting);
    }
    for (auto& completion : waiting) {
        complete(std::move(completion), granted, error);
    }
}

// The prompt was dismissed without an answer. The waiting completions are discarded without being
// called, and the status stays undetermined, so the next request prompts again.
void postponePrompt() {
    AccessState& state = accessState();
    std::lock_guard guard(state.lock);
    state.prompting = false;
    state.waiting.clear();
}

void showPrompt() {
    ABAddressBook::AccessPrompt prompt;
    {
        AccessState& state = accessState();
        std::lock_guard guard(state.lock);
        prompt = state.prompt;
    }
    // With no prompt installed, everyone waiting hears "denied", but nothing is remembered, so a
    // later request asks again.
    if (!prompt) {
        finishPrompt(false, false);
        return;
    }
    // The prompt's owner may call back more than once; only the first answer counts.
    auto answered = std::make_shared<std::once_flag>();
    prompt(ABAddressBook::accessQuestion(), [answered](std::optional<bool> granted) {
        std::call_once(*answered, [granted] {
            if (granted) {
                finishPrompt(*granted, true);
            } else {
                postponePrompt();
            }
        });
    });
}

} // namespace

ABAddressBook::ABAddressBook(std::unique_ptr<SqliteDatabase> db, QString path)
    : db_(std::move(db)), path_(std::move(path)) {
}

ABAddressBook::~ABAddressBook() = default;

QString ABAddressBook::databasePath() {
    if (isSimulatorModel()) {
        return Paths::pathForResource(QStringLiteral("AddressBook"), QStringLiteral("sqlitedb"));
    }
    return Paths::resolvePhonePath(QLatin1String(kPhoneDatabase));
}

ABAddressBookRef ABAddressBook::create() {
    return createWithDatabase(databasePath());
}

ABAddressBookRef ABAddressBook::createWithDatabase(const QString& path) {
    // Refuses an empty path or one that is not a regular file (a folder, say) before SQLite might
    // create or open it.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return nullptr;
    }
    auto db = std::make_unique<SqliteDatabase>();
    if (!db->open(path) || !looksLikeAddressBook(*db)) {
        return nullptr;
    }
    return ABAddressBookRef(new ABAddressBook(std::move(db), path));
}

QList<ABPerson> ABAddressBook::copyArrayOfAllPeople() const {
    if (authorizationStatus() != ABAuthorizationStatus::Authorized) {
        return {};
    }
    // The LEFT JOIN keeps people with no phone or email, giving one row with a NULL property.
    // Ordering by ROWID keeps each person's rows together, which the grouping loop below relies
    // on.
    SqliteStatement statement(*db_,
                              QStringLiteral("SELECT p.ROWID, p.First, p.Last, mv.property, "
                                             "mv.value FROM ABPerson p LEFT JOIN ABMultiValue mv "
                                             "ON mv.record_id = p.ROWID AND mv.property IN (?1, "
                                             "?2) ORDER BY p.ROWID, mv.UID"));
    if (!statement.isValid()) {
        return {};
    }
    statement.bindInt(1, kABPersonPhoneProperty);
    statement.bindInt(2, kABPersonEmailProperty);

    QList<ABPerson> people;
    std::optional<qint64> currentId;
    QString first;
    QString last;
    QStringList phones;
    QStringList emails;
    // Appends the person gathered so far, if any, and empties the lists for the next one. It is
    // called on each change of ROWID and once after the last row.
    auto flush = [&] {
        if (currentId) {
            people.append(ABPerson(first, last, phones, emails));
        }
        phones.clear();
        emails.clear();
    };
    // Rows (1, Ann, phone "555"), (1, Ann, email "a@x"), (2, Bob, NULL) give Ann with one phone
    // and one email, and Bob with neither.
    while (statement.step()) {
        const qint64 id = statement.integer64(0);
        if (!currentId || *currentId != id) {
            flush();
            currentId = id;
            first = textColumn(statement, 1);
            last = textColumn(statement, 2);
        }
        if (statement.isNull(3)) {
            continue;
        }
        const int property = statement.integer(3);
        (property == kABPersonPhoneProperty ? phones : emails).append(textColumn(statement, 4));
    }
    // An error partway through returns nothing rather than a partial list.
    if (statement.failed()) {
        return {};
    }
    flush();
    return people;
}

qsizetype ABAddressBook::personCount() const {
    if (authorizationStatus() != ABAuthorizationStatus::Authorized) {
        return 0;
    }
    SqliteStatement statement(*db_, QStringLiteral("SELECT COUNT(*) FROM ABPerson"));
    // A false first step, an error included, counts as no people.
    if (!statement.step()) {
        return 0;
    }
    return static_cast<qsizetype>(statement.integer64(0));
}

void ABAddressBook::requestAccessWithCompletion(AccessCompletion completion) {
    // A no-op stands in for a missing completion, so the waiting list holds only callable entries.
    if (!completion) {
        completion = [](bool, std::optional<QString>) {
        };
    }
    AccessState& state = accessState();
    {
        std::unique_lock guard(state.lock);
        // Read under the lock, so the check cannot interleave with finishPrompt storing an answer.
        const ABAuthorizationStatus status = authorizationStatus();
        if (status != ABAuthorizationStatus::NotDetermined) {
            guard.unlock();
            // Already decided: answered at once with no error, and no prompt is shown.
            complete(std::move(completion), status == ABAuthorizationStatus::Authorized,
                     std::nullopt);
            return;
        }
        state.waiting.push_back(std::move(completion));
        // A prompt is already pending, so this completion simply joins the list it will answer.
        if (state.prompting) {
            return;
        }
        state.prompting = true;
    }
    // Posted after the lock is released; showPrompt takes the lock itself.
    MainQueue::async(showPrompt);
}

ABAuthorizationStatus ABAddressBook::authorizationStatus() {
    if (!hasAccessRule()) {
        return ABAuthorizationStatus::Authorized;
    }
    const std::optional<bool> answer = rememberedAnswer();
    if (!answer) {
        return ABAuthorizationStatus::NotDetermined;
    }
    return *answer ? ABAuthorizationStatus::Authorized : ABAuthorizationStatus::Denied;
}

void ABAddressBook::setAccessPrompt(AccessPrompt prompt) {
    AccessState& state = accessState();
    std::lock_guard guard(state.lock);
    state.prompt = std::move(prompt);
}

QString ABAddressBook::accessQuestion() {
    const QString app = QCoreApplication::applicationName();
    // Names the application when its name is set, for example "Allow "Notes" to access your
    // contacts?".
    return app.isEmpty() ? QStringLiteral("Allow access to your contacts?")
                         : QStringLiteral("Allow \"%1\" to access your contacts?").arg(app);
}

// Beside the home folder, not in it: on the simulator the home folder is the data folder, which
// the application empties after an unclean exit, and the phone keeps this answer outside the
// application's reach too.
QString ABAddressBook::accessAnswerPath() {
    return Paths::sandbox() + QStringLiteral("/Privacy/ContactsAccess");
}
