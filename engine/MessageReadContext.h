#pragma once

#include "engine/MessageReadPolicy.h"
#include "platform/foundation/SqliteDatabase.h"

#include <QtGlobal>
#include <memory>

class SqliteStatementCache;

// What the readers of both layouts share during a run: the connection, its statement cache, the
// export options as they stood at Generate and the run's policy.
struct MessageReadContext {
    struct Options {
        bool dateSelector = false;
        qint64 fromDate = 0; // seconds since 1970
        qint64 toDate = 0;   // seconds since 1970; the range ends one day after it
        bool exportImages = false;
    };

    SqliteDatabase db;
    // The connection's statements, each prepared once and reused: those of conversations and
    // counts by their text. Made at open, dropped before the connection closes.
    std::shared_ptr<SqliteStatementCache> statements;
    Options options;
    const MessageReadPolicy* policy = &MessageReadPolicy::streaming();
};
