#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>

// A SystemVersion.plist, a translations file or a preferences archive.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)PropertyList::fromData(bytes);
    (void)KeyedArchiver::unarchiveStringDictionary(bytes);
    return 0;
}
