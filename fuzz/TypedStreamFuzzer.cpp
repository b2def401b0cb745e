#include "engine/AttachmentListDecoder.h"
#include "platform/foundation/TypedStreamReader.h"

#include <cstddef>
#include <cstdint>

// An attachment list blob as a generation-5 message row holds it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray blob(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)TypedStreamReader::unarchiveObject(blob);
    (void)AttachmentListDecoder::decode(blob);
    return 0;
}
