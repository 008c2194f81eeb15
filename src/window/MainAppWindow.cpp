#include "window/MainAppWindow.h"

#include "app/SystemReport.h"
#include "app/TavoRemoteApplication.h"
#include "app/log/ProgramLog.h"

MainAppWindow::MainAppWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xff1f1f1f), juce::DocumentWindow::allButtons)
{
    logLine (systemReport());

    auto* app = getApp();
    if (app != nullptr)
        app->registerMainWindow (this);

    setUsingNativeTitleBar (true);
    setResizable (true, false);
    updateResizeLimits();

    if (app != nullptr && ! app->windowBounds.isEmpty())
        setBounds (app->windowBounds);
    else
        centreWithSize (1060, 780);
}

MainAppWindow::~MainAppWindow() = default;

void MainAppWindow::closeButtonPressed()
{
    juce::JUCEApplication::quit();
}

void MainAppWindow::updateResizeLimits()
{
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    setResizeLimits (400, 300, juce::jmax (400, area.getWidth()), juce::jmax (300, area.getHeight()));
}
