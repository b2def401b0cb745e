/*
 * Decodes an archived attachment list into GUID strings, telling apart no data, an unreadable
 * archive (error set) and a readable archive of the wrong shape (neither GUIDs nor error).
 */
#include "engine/AttachmentListDecoder.h"

#include "platform/foundation/TypedStreamReader.h"

#include <QVariant>

AttachmentListDecoder::Result AttachmentListDecoder::decode(const QByteArray& blob) {
    Result result;
    if (blob.isEmpty()) {
        return result;
    }
    const std::optional<QVariant> object = TypedStreamReader::unarchiveObject(blob);
    if (!object) {
        result.error = QStringLiteral(
            "NSArchiverArchiveInconsistency: the attachment list is not a readable archive");
        return result;
    }
    // A readable archive whose root is not a list is treated like an empty blob: no GUIDs and no
    // error.
    if (object->typeId() != QMetaType::QVariantList) {
        return result;
    }
    QStringList guids;
    for (const QVariant& item : object->toList()) {
        // One item that is not a string discards the whole list: ["a", 5] gives no GUIDs and no
        // error, not ["a"].
        if (item.typeId() != QMetaType::QString) {
            return result;
        }
        guids.append(item.toString());
    }
    result.guids = guids;
    return result;
}
