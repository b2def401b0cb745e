#pragma once

#include <QString>
#include <memory>

// A bundle folder whose code is loaded at run time. The folder "Name.bundle" holds its code as
// the module "Name.so"; loading it makes its classes available by name. Code once loaded stays
// loaded for the rest of the process.
class LoadableBundle {
public:
    // Null when there is no folder at the path.
    static std::shared_ptr<LoadableBundle> bundleWithPath(const QString& path);

    const QString& bundlePath() const { return path_; }
    QString executablePath() const;
    bool isLoaded() const { return handle_ != nullptr; }
    // "LoadableBundle <path> (loaded)" or "... (not yet loaded)".
    QString description() const;
    // Loads the code once; on failure `error` (when given) receives the reason.
    bool loadAndReturnError(QString* error);
    // The class table exported under that name, or null when not loaded or not offered.
    const void* classNamed(const QString& name) const;

private:
    explicit LoadableBundle(QString path) : path_(std::move(path)) {}

    QString path_;
    void* handle_ = nullptr;
};
