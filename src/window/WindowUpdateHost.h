#pragma once

#include "update/UpdateEnvironment.h"

class MainAppWindow;
namespace tavo { class ApplicationState; }

/** The update checker's view of the program: the application's update settings, the serial
    numbers of the devices and the connection records, the PCIe driver's version and the quit. */
class WindowUpdateHost : public tavo::UpdateHost
{
public:
    WindowUpdateHost (MainAppWindow& window, tavo::ApplicationState& appState);

    bool& ignoreAppUpdate() override;
    bool& ignoreDrvUpdate() override;
    bool& updateCheckRequested() override;
    std::vector<tavo::DeviceSerials> activeDeviceSerials() override;
    std::vector<tavo::DeviceSerials> rememberedSerials() override;
    std::optional<juce::uint32> installedDriverVersion() override;
    void requestQuit() override;

private:
    MainAppWindow& window;
    tavo::ApplicationState& appState;
};
