#pragma once

#include "app/ApplicationState.h"
#include "app/Version.h"

/** The program's state for a main window built without an application object: plain values,
    zoom and always-on-top kept as values only, stored settings only when a test gives them,
    quits counted. */
class FakeApplicationState : public tavo::ApplicationState
{
public:
    FakeApplicationState() { useOpenGL = false; }

    const juce::String getApplicationName() override { return "Tavo Remote"; }
    const juce::String getApplicationVersion() override { return tavo::applicationVersion; }
    void setZoom (float newZoom) override { zoom = newZoom; }
    void setAlwaysOnTop (bool shouldBeOnTop) override { alwaysOnTop = shouldBeOnTop; }
    juce::PropertySet* getStoredSettings() override { return storedSettings; }
    void requestQuit() override { ++quitRequests; }

    int quitRequests = 0;
    juce::PropertySet* storedSettings = nullptr; // none unless a test gives them
};
