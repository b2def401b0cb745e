#pragma once

#include <QString>
#include <utility>

// The messaging service's view of a correspondent.
class CKEntity {
public:
    explicit CKEntity(QString name) : name_(std::move(name)) {}
    // Null when the correspondent has no name.
    const QString& name() const { return name_; }

private:
    QString name_;
};
