/*
 * Hooks a NavigationBar consults around pushes and pops: the should-methods may veto (by default
 * they allow), and the did-methods follow.
 */
#pragma once

class NavigationBar;
class NavigationItem;

// Optional callbacks of a navigation bar's delegate.
class NavigationBarDelegate {
public:
    virtual ~NavigationBarDelegate() = default;
    virtual bool shouldPushItem(NavigationBar*, NavigationItem*) { return true; }
    virtual void didPushItem(NavigationBar*, NavigationItem*) {}
    virtual bool shouldPopItem(NavigationBar*, NavigationItem*) { return true; }
    virtual void didPopItem(NavigationBar*, NavigationItem*) {}
};
