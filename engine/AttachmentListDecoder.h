#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Turns a generation-5 iMessage attachment list (a typedstream archive of a collection of GUID
// strings) into its GUIDs.
class AttachmentListDecoder {
public:
    struct Result {
        // The GUIDs in the collection's order; nothing when the archive holds no object or an
        // object that is not a collection of strings.
        std::optional<QStringList> guids;
        // Set when the archive could not be read (a damaged or foreign blob): the description
        // that is logged in place of an unarchiver's exception.
        QString error;
    };

    // An empty blob (a NULL column) holds no object and is no error.
    static Result decode(const QByteArray& blob);
};
