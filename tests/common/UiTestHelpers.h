#pragma once

// Helpers for tests that drive screens built on platform/ui (link papyrant_ui).

#include "platform/ui/UserInput.h"
#include "tests/common/TestSandbox.h"

#include <gtest/gtest.h>

// Waits (bounded) for an alert or action sheet titled `title`, then presses its button
// `buttonTitle`. Fails when no such alert came or it has no such button.
inline ::testing::AssertionResult pressAlertButton(const QString& title, const QString& buttonTitle,
                                                   int timeoutMs = 5000) {
    const bool came = waitUntil(
        [&] {
            return UserInput::visibleAlert(title) != nullptr ||
                   UserInput::visibleActionSheet(title) != nullptr;
        },
        timeoutMs);
    if (!came) {
        return ::testing::AssertionFailure()
               << "no alert or sheet titled \"" << title.toStdString() << "\" came; on screen: ["
               << UserInput::visibleAlertTitles().join(QStringLiteral(" | ")).toStdString() << "]";
    }
    if (!UserInput::pressAlertButton(title, buttonTitle)) {
        return ::testing::AssertionFailure() << "\"" << title.toStdString() << "\" has no button \""
                                             << buttonTitle.toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
}

// True when an alert or sheet titled `title` shows up within the bound.
inline bool alertAppears(const QString& title, int timeoutMs = 5000) {
    return waitUntil(
        [&] {
            return UserInput::visibleAlert(title) != nullptr ||
                   UserInput::visibleActionSheet(title) != nullptr;
        },
        timeoutMs);
}
