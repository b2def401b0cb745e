/*
 * Helpers shared by the message-database reader tests. MessageDbFixture makes a fresh sandbox,
 * builds an SQLite database from a SQL file inside it and copies the device picture fixtures under
 * the sandbox's device root. Whether the build worked is only recorded in built, and execute
 * refuses to open the database when it did not. The free functions run a reader over chosen
 * conversations and keep each handed-out row with the pictures the reader reports for it.
 * Projection helpers reduce those rows to string lists, and the PrintTo overloads make gtest
 * failure output readable.
 */
#pragma once

#include "engine/MessageDatabaseReader.h"
#include "support/VelmoraLogger.h"
#include "tests/common/TestSandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sqlite3.h>
#include <vector>

// A sandbox holding one fixture message database and the fixtures' picture files under its
// device root.
struct MessageDbFixture {
    // The sandbox is created first because both the database path and the picture copy are taken
    // from its root and device root. A failed build does not stop construction; it only leaves
    // built false.
    explicit MessageDbFixture(const QString& systemVersion, const QString& sqlFile)
        : sandbox(std::make_unique<TestSandbox>(systemVersion)) {
        dbPath = sandbox->root() + QStringLiteral("/sms.db");
        built = TestSandbox::buildDatabase(sqlFile, dbPath);
        copyTree(TestSandbox::fixture(QStringLiteral("smsdevice")), sandbox->deviceRoot());
    }

    // Copies every regular file under from into to, keeping relative paths: with from "/f" and
    // source "/f/a/b.jpg", mid(from.size()) gives "/a/b.jpg", so the target is to + "/a/b.jpg".
    // Parent folders are made first. Copy results are ignored, and QFile::copy does not overwrite
    // an existing target.
    static void copyTree(const QString& from, const QString& to) {
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString target = to + source.mid(from.size());
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(source, target);
        }
    }

    // Reads the whole log and splits it on newlines. A log that cannot be opened gives an empty
    // list, and a trailing newline adds a final empty entry.
    static QStringList logLines() {
        QFile file(VelmoraLogger::logFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromLatin1(file.readAll()).split(u'\n');
    }

    // Runs the statements on the fixture database, outside any reader.
    bool execute(const char* statements) const {
        // The && chain stops at the first failure, so exec never runs on a database that was not
        // built or opened. Close is still called unconditionally: SQLite accepts a null handle
        // there, and a handle left by a failed open must also be closed.
        sqlite3* db = nullptr;
        const bool opened =
            built && sqlite3_open(QFile::encodeName(dbPath).constData(), &db) == SQLITE_OK;
        const bool done =
            opened && sqlite3_exec(db, statements, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return done;
    }

    // Declared first, so it exists before the constructor body reads its root.
    std::unique_ptr<TestSandbox> sandbox;
    QString dbPath;
    bool built = false;
};

// A row as the tests look at it: what the reader handed out plus its pictures.
struct ReadRow {
    MessageRow row;
    QList<MessageDatabaseReader::Picture> pictures;
};

// Collects rows in the order the reader delivers them. Each row's pictures are asked for inside
// the callback, while the reader is still on that row.
inline std::vector<ReadRow> readSms(MessageDatabaseReader& reader, const QList<QStringList>& gids) {
    std::vector<ReadRow> rows;
    reader.readSmsConversations(gids, [&](const MessageRow& row) {
        rows.push_back({row, reader.pictures(row)});
    });
    return rows;
}

// Same as readSms, for the iMessage conversations picked by guids.
inline std::vector<ReadRow> readIMessage(MessageDatabaseReader& reader,
                                         const QList<QStringList>& guids) {
    std::vector<ReadRow> rows;
    reader.readIMessageConversations(guids, [&](const MessageRow& row) {
        rows.push_back({row, reader.pictures(row)});
    });
    return rows;
}

// Projects the rows to one field each, in order, so a test can compare whole lists at once.
inline QStringList texts(const std::vector<ReadRow>& rows) {
    QStringList out;
    for (const ReadRow& r : rows) {
        out.append(r.row.text);
    }
    return out;
}

inline QStringList flags(const std::vector<ReadRow>& rows) {
    QStringList out;
    for (const ReadRow& r : rows) {
        out.append(r.row.flag);
    }
    return out;
}

inline QStringList phonePaths(const QList<MessageDatabaseReader::Picture>& pictures) {
    QStringList out;
    for (const auto& p : pictures) {
        out.append(p.phonePath);
    }
    return out;
}

// Prints a QString as quoted text in gtest failure messages; the QStringList overload prints
// bracketed items joined by " | ".
inline void PrintTo(const QString& value, std::ostream* os) {
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QStringList& value, std::ostream* os) {
    *os << '[' << value.join(QStringLiteral(" | ")).toStdString() << ']';
}
