// Test helpers that reach into the toolkit behind the class library.
#pragma once

#include "platform/TApplication.h"
#include "platform/TControl.h"
#include "platform/qt/ControlHandle.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// A fresh application object for each test, as the program entry makes one.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Runs action on the next modal widget that appears (polled from a timer), within
// timeoutMs. If none appears in time the test fails and nothing is run. A widget still
// open after action is rejected, so a failing test does not hang.
void WhenModal(std::function<void(QWidget* modal)> action, int timeoutMs = 5000);

// Spins the event loop until done() holds or timeoutMs passes; returns done().
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000);

// Shows the form's window and waits until it is exposed and active.
bool ShowAndActivate(QWidget* window);
