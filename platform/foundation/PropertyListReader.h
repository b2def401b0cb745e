#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

// Reads property lists (binary or XML) from outside data into the QVariant trees PropertyList
// describes. Every length, reference and offset is checked, nesting is bounded and the work is
// bounded by the size of the input (shared objects cannot multiply it), so hostile data gives
// nullopt rather than a crash, a deep stack or a long stall.
class PropertyListReader {
public:
    static constexpr int kMaxDepth = 256;

    static std::optional<QVariant> read(const QByteArray& data);
    static std::optional<QVariant> readBinary(const QByteArray& data);
    static std::optional<QVariant> readXml(const QByteArray& data);
};
