/*
 * Answers the update checker from live data. The flags are handed out as references into the
 * ApplicationState, so what the checker writes is the application's own setting; serial numbers
 * and driver version are gathered anew on each call. The window and the state are held by
 * reference and must outlive this object.
 */
#include "window/WindowUpdateHost.h"

#include "app/ApplicationState.h"
#include "devices/links/pcie/PcieCard.h"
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
    // The stored count may exceed the record array, so the loop stops at maxConnectionRecords.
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
        const auto card = tavo::PcieCard::of (d->GetLink(), d->GetConnectionIndex());
        if (card.link == nullptr)
            continue;
        juce::uint32 version = 0;
        // The first PCIe card decides the answer. A failed read gives 0, which tells "card
        // present, version unknown" from nullopt, "no PCIe card".
        if (! card.read (CMixerAPI::controlDriverVersion, version))
            version = 0;
        return version;
    }
    return std::nullopt;
}

void WindowUpdateHost::requestQuit()
{
    appState.requestQuit();
}
