#pragma once

// A phone for the WhatsApp tests: a private device root of one system generation, the data
// folder and preferences, and WhatsApp's store placed in one of the container layouts that phones
// use.

#include "platform/foundation/FileManager.h"
#include "support/VelmoraPreferences.h"
#include "tests/common/TestSandbox.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <ctime>
#include <memory>
#include <sqlite3.h>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}

namespace wap {

// Where the store lies on the phone.
enum class Layout {
    BundleDocuments, // generation 8, as the export first looks
    DataDocuments,   // generation 8 data container
    AppGroup,        // generation 8 shared app-group container
    Applications,    // generations before 8: /var/mobile/Applications/<id> with WhatsApp.app
};

class WhatsappPhone {
public:
    explicit WhatsappPhone(const QString& systemVersion = QStringLiteral("8.1"),
                           const QString& model = QStringLiteral("iPhone"),
                           VelmoraPreferences::Dictionary preferences = {}) {
        qputenv("TZ", "UTC"); // the headers show local times
        tzset();
        sandbox = std::make_unique<TestSandbox>(systemVersion, model);
        docs = sandbox->phonePath(QStringLiteral("/var/mobile/Library/Papyrant"));
        FileManager::createDirectory(docs);
        auto* store = VelmoraPreferences::sharedPreferences(QStringLiteral("Papyrant"));
        store->setFilePath(docs + QStringLiteral("/preferences.plist"));
        if (!preferences.contains(QStringLiteral("maxPages"))) {
            preferences.insert(QStringLiteral("maxPages"), QStringLiteral("200"));
        }
        store->setPreferences(preferences);
    }

    // The container folder of a layout (created), below the device root.
    QString container(Layout layout, const QString& id = QStringLiteral("C0FFEE01")) const {
        QString folder;
        switch (layout) {
        case Layout::BundleDocuments:
            folder = QStringLiteral("/var/mobile/Containers/Bundle/Application/");
            break;
        case Layout::DataDocuments:
            folder = QStringLiteral("/var/mobile/Containers/Data/Application/");
            break;
        case Layout::AppGroup:
            folder = QStringLiteral("/var/mobile/Containers/Shared/AppGroup/");
            break;
        case Layout::Applications:
            folder = QStringLiteral("/var/mobile/Applications/");
            break;
        }
        const QString path = sandbox->phonePath(folder + id);
        QDir().mkpath(path);
        if (layout == Layout::Applications) {
            QDir().mkpath(path + QStringLiteral("/WhatsApp.app"));
        }
        return path;
    }

    // The store's path inside a container of that layout.
    static QString storeIn(Layout layout, const QString& container) {
        return layout == Layout::AppGroup
                   ? container + QStringLiteral("/ChatStorage.sqlite")
                   : container + QStringLiteral("/Documents/ChatStorage.sqlite");
    }

    // Builds the store from SQL (a fixture name or a file) in a container; returns its path.
    QString placeStore(Layout layout, const QString& sql = QStringLiteral("whatsapp.sql"),
                       const QString& id = QStringLiteral("C0FFEE01")) {
        const QString path = storeIn(layout, container(layout, id));
        built = TestSandbox::buildDatabase(sql, path);
        return path;
    }

    // A small picture at the media path below the container's folder ("Library" or "Message").
    static bool placePicture(const QString& container, const QString& folder,
                             const QString& localPath, const QColor& colour = Qt::red) {
        const QString path = container + u'/' + folder + u'/' + localPath;
        QDir().mkpath(QFileInfo(path).path());
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(path, "PNG");
    }

    // Writes SQL to a file of the sandbox and returns its path.
    QString sqlFile(const QString& name, const QString& sql) const {
        const QString path = sandbox->root() + u'/' + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(sql.toUtf8());
        }
        return path;
    }

    QString pdf(int number) const {
        return QStringLiteral("%1/message-%2.pdf").arg(docs).arg(number);
    }
    QString zip() const { return docs + QStringLiteral("/message.zip"); }

    std::unique_ptr<TestSandbox> sandbox;
    QString docs;
    bool built = false;
};

// The schema of the fixture store, for stores generated in tests.
inline QString schemaSql() {
    return QStringLiteral(
        "CREATE TABLE ZWACHATSESSION (Z_PK INTEGER PRIMARY KEY, ZCONTACTJID VARCHAR,"
        " ZPARTNERNAME VARCHAR);\n"
        "CREATE TABLE ZWAGROUPMEMBER (Z_PK INTEGER PRIMARY KEY, ZCHATSESSION INTEGER,"
        " ZCONTACTNAME VARCHAR, ZMEMBERJID VARCHAR);\n"
        "CREATE TABLE ZWAMEDIAITEM (Z_PK INTEGER PRIMARY KEY, ZMEDIALOCALPATH VARCHAR);\n"
        "CREATE TABLE ZWAMESSAGE (Z_PK INTEGER PRIMARY KEY, ZISFROMME INTEGER,"
        " ZCHATSESSION INTEGER, ZGROUPMEMBER INTEGER, ZMEDIAITEM INTEGER,"
        " ZMESSAGEDATE TIMESTAMP, ZFROMJID VARCHAR, ZPUSHNAME VARCHAR, ZTEXT VARCHAR);\n");
}

// SQL for n chats "1000000001@s.whatsapp.net"... named "Chat 1"... .
inline QString chatsSql(int n) {
    return schemaSql() +
           QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
               "%1)\n  INSERT INTO ZWACHATSESSION (Z_PK, ZCONTACTJID, ZPARTNERNAME)\n"
               "  SELECT i, printf('%d@s.whatsapp.net', 1000000000 + i),"
               " printf('Chat %d', i) FROM n;\n")
               .arg(n);
}

} // namespace wap
