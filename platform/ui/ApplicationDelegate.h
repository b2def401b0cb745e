/*
 * Declares the lifecycle callbacks an application reports to its delegate. Each callback defaults
 * to doing nothing, so a delegate overrides only the ones it needs.
 */
#pragma once

#include <QUrl>

class Application;

// The application's lifecycle callbacks (see Application.h for their desktop meaning).
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(Application*) {}
    virtual void applicationDidBecomeActive(Application*) {}
    virtual void applicationWillResignActive(Application*) {}
    virtual void applicationDidEnterBackground(Application*) {}
    virtual void applicationWillEnterForeground(Application*) {}
    virtual void applicationWillTerminate(Application*) {}
    virtual void applicationDidReceiveMemoryWarning(Application*) {}
    // The default returns false, which reports the URL as not handled.
    virtual bool handleOpenURL(Application*, const QUrl&) { return false; }
};
