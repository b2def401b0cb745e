#pragma once

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/common/TestSandbox.h"

#include <gtest/gtest.h>
#include <memory>

// A shown window with a plain root screen, in a private sandbox, with instant transitions.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        View::setAnimationsEnabled(false);
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        root.reset();
        View::setAnimationsEnabled(true);
        // Let deferred deletions and releases run before the next test.
        waitUntil([] { return false; }, 30);
    }
    View& rootView() { return *root->view(); }

    TestSandbox sandbox;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
};
