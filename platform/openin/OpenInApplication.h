#pragma once

#include <QString>

// An application that can open a file: its desktop id (how it is launched) and what it is
// called in the menu.
struct OpenInApplication {
    QString id;
    QString name;
    QString iconName;
};
