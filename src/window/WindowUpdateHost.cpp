#include "window/WindowUpdateHost.h"

#include "app/ApplicationState.h"
#include "devices/links/pcie/CMidiHal.h"
#include "devices/links/pcie/CMixerAPI.h"
#include "devices/protocol/CMidiDevice.h"
#include "window/MainAppWindow.h"

WindowUpdateHost::WindowUpdateHost (MainAppWindow& w, tavo::ApplicationState& state)
    : window (w), appState (state)
{
}

bool& WindowUpdateHost::ignoreAppUpdate() { return appState.ignoreAppUpdate; }
bool& WindowUpdateHost::ignoreDrvUpdate() { return appState.ignoreDrvUpdate; }
bool& WindowUpdateHost::updateCheckRequested() { return appState.updateCheckRequested; }

std::vector<tavo::DeviceSerials> WindowUpdateHost::activeDeviceSerials()
{
    std::vector<tavo::DeviceSerials> serials;
    for (auto* d : window.getActiveDevices())
        serials.push_back ({ d->GetSerial(), d->GetXBaySerial() });
    return serials;
}

std::vector<tavo::DeviceSerials> WindowUpdateHost::rememberedSerials()
{
    std::vector<tavo::DeviceSerials> serials;
    for (int i = 0; i < juce::jmin ((int) appState.numConnections, maxConnectionRecords); ++i)
    {
        const auto& r = appState.connections[(size_t) i];
        serials.push_back ({ (juce::uint32) r.serialNumber, (juce::uint32) r.xbaySerialNumber });
    }
    return serials;
}

std::optional<juce::uint32> WindowUpdateHost::installedDriverVersion()
{
    for (auto* d : window.getActiveDevices())
    {
        auto* hal = dynamic_cast<CMidiHal*> (d->GetLink());
        if (hal == nullptr || hal->GetInterfaceType() != CMidiInterface::interfacePcie)
            continue;
        juce::uint32 version = 0;
        if (auto* mixer = hal->GetMixerAPI())
            if (mixer->GetControl (hal->GetCardNumber (d->GetConnectionIndex()), CMixerAPI::lineCard,
                                   CMixerAPI::controlDriverVersion, version) != 0)
                version = 0;
        return version;
    }
    return std::nullopt;
}

void WindowUpdateHost::requestQuit()
{
    appState.requestQuit();
}
