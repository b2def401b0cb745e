/*
 * Wraps a bundle directory whose code is a shared object named after that directory.
 * bundleWithPath only checks that the directory exists. loadAndReturnError opens the code once
 * with dlopen. classNamed resolves names through the lookup function the bundle exports, and
 * answers only once the bundle is loaded.
 */
#include "support/LoadableBundle.h"

#include "support/LoadableBundleInterface.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

std::shared_ptr<LoadableBundle> LoadableBundle::bundleWithPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return nullptr;
    }
    return std::shared_ptr<LoadableBundle>(new LoadableBundle(path));
}

QString LoadableBundle::executablePath() const {
    // completeBaseName drops only the last suffix: /opt/app/Tools.bundle gives
    // /opt/app/Tools.bundle/Tools.so.
    return path_ + u'/' + QFileInfo(path_).completeBaseName() + QStringLiteral(".so");
}

QString LoadableBundle::description() const {
    return QStringLiteral("LoadableBundle <%1> (%2)")
        .arg(path_, isLoaded() ? QStringLiteral("loaded") : QStringLiteral("not yet loaded"));
}

bool LoadableBundle::loadAndReturnError(QString* error) {
    // Loading happens once; later calls return true and leave error untouched.
    if (handle_) {
        return true;
    }
    const QString executable = executablePath();
    if (!QFileInfo(executable).isFile()) {
        if (error) {
            *error = QStringLiteral("The bundle's code %1 could not be found.").arg(executable);
        }
        return false;
    }
    // The bundle's symbols stay private to it: two bundles may export the same lookup name.
    handle_ = dlopen(QFile::encodeName(executable).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        if (error) {
            // dlerror may return null, which the message replaces with a fixed reason.
            const char* reason = dlerror();
            *error = QStringLiteral("The bundle's code could not be loaded: %1")
                         .arg(QString::fromLocal8Bit(reason ? reason : "unknown reason"));
        }
        return false;
    }
    return true;
}

const void* LoadableBundle::classNamed(const QString& name) const {
    if (!handle_) {
        return nullptr;
    }
    // The lookup symbol is searched in this bundle's handle only, once per call.
    void* symbol = dlsym(handle_, kBundleClassLookupSymbol);
    if (!symbol) {
        return nullptr;
    }
    const auto lookup = reinterpret_cast<BundleClassLookup>(symbol);
    // The UTF-8 buffer lives until the end of the full expression, so it stays valid during the
    // lookup call.
    return lookup(name.toUtf8().constData());
}
