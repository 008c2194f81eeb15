#pragma once

#include "update/UpdateEnvironment.h"

class MainAppWindow;
class TavoRemoteApplication;

/** The update checker's view of the program: the application's update settings, the serial
    numbers of the devices and the connection records, the PCIe driver's version and the quit. */
class WindowUpdateHost : public tavo::UpdateHost
{
public:
    WindowUpdateHost (MainAppWindow& window, TavoRemoteApplication* application);

    bool& ignoreAppUpdate() override;
    bool& ignoreDrvUpdate() override;
    bool& updateCheckRequested() override;
    std::vector<tavo::DeviceSerials> activeDeviceSerials() override;
    std::vector<tavo::DeviceSerials> rememberedSerials() override;
    std::optional<juce::uint32> installedDriverVersion() override;
    void requestQuit() override;

private:
    MainAppWindow& window;
    TavoRemoteApplication* const application;
    bool ownIgnoreApp = false, ownIgnoreDrv = false, ownRequested = false; // without an application
};
