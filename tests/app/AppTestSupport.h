#pragma once

#include "app/QuorvelApplication.h"
#include "app/WelcomeViewController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/common/TestSandbox.h"
#include "tests/support/LogReader.h"

#include <functional>
#include <memory>

// A sandbox of the given system version and device model with the application launched in it
// (window and welcome screen); presentations are instant. The application goes before its sandbox.
struct LaunchedApp {
    explicit LaunchedApp(const QString& systemVersion = QStringLiteral("6.1"),
                         const QString& deviceModel = QStringLiteral("iPhone Simulator"))
        : sandbox(systemVersion, deviceModel) {
        View::setAnimationsEnabled(false);
        app = std::make_shared<QuorvelApplication>();
        app->setDelegate(app.get());
        app->applicationDidFinishLaunching(app.get());
    }
    ~LaunchedApp() { app.reset(); }
    LaunchedApp(const LaunchedApp&) = delete;
    LaunchedApp& operator=(const LaunchedApp&) = delete;

    std::shared_ptr<WelcomeViewController> welcome() const { return app->welcomeViewController(); }

    TestSandbox sandbox;
    std::shared_ptr<QuorvelApplication> app;
};

// The first view of type T (depth first, the root included) that satisfies the predicate.
template <class T>
T* findView(
    View& root, const std::function<bool(T&)>& predicate = [](T&) { return true; }) {
    if (auto* candidate = dynamic_cast<T*>(&root); candidate && predicate(*candidate)) {
        return candidate;
    }
    for (const auto& sub : root.subviews()) {
        if (T* found = findView<T>(*sub, predicate)) {
            return found;
        }
    }
    return nullptr;
}

// The log's entries without the session marker.
inline QStringList logEntries() {
    QStringList lines = logLines();
    lines.removeAll(QStringLiteral("=== NEW SESSION ==="));
    return lines;
}
