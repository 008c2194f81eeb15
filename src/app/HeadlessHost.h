#pragma once

#include "devices/manager/DeviceManager.h"
#include "platform/TickClock.h"
#include "settings/RemoteSettings.h"

#include <juce_events/juce_events.h>

#include <memory>

class LinkFactory;
namespace tavo::service { class ControlEndpoint; class ServiceRunner; }
namespace scenes { class LoadRunner; class QuickSlots; }

namespace tavo
{
class RemoteControlHost;
struct RemoteListeners;

/** tavo-remote --headless: the device manager and the control service without a window. The
    links and the TCP/IP address come from the application's settings file, which is read at
    start; the quick slots are kept in it too, each stored slot written into the file at once
    (read again, the one value changed: a window started later keeps what it saved and finds the
    slots). Destroying it ends the service, then tells every converter goodbye as the window does
    at exit. */
class HeadlessHost : private DeviceManagerHost
{
public:
    HeadlessHost (const juce::File& settingsFile, std::unique_ptr<service::ControlEndpoint> endpoint,
                  const juce::String& version, std::unique_ptr<LinkFactory> links = {});
    ~HeadlessHost() override;

    /** The remote control settings of the settings file. */
    const settingsKeys::RemoteSettings& storedRemoteSettings() const noexcept { return remoteSettings; }

    /** Starts the remote listeners asked for (OSC, the web page): one line for each that cannot start. */
    juce::StringArray startRemoteControl (const RemoteListeners& listeners);

    /** The port OSC listens on, 0 when it does not. */
    int oscPort() const;
    /** The web page's address without the token, empty when it is not served. */
    juce::String webRemoteAddress() const;

private:

    // DeviceManagerHost
    juce::uint8 getValidConnections() override { return mask; }
    void setValidConnections (juce::uint8 newMask) override { mask = newMask; }
    juce::String getTcpipAddress() override { return address; }
    void setNumConnections (juce::uint8) override {}
    void setConnectionRecord (int, const ConnectionRecord&) override {}
    bool isShowingAnalyserPage() override { return false; }
    bool isMinimised() override { return false; }
    void refreshMainComponent() override {}

    juce::uint8 mask = 14;
    juce::String address;
    std::unique_ptr<LinkFactory> linkFactory;
    std::unique_ptr<DeviceManager> devices;
    std::unique_ptr<scenes::LoadRunner> sceneLoads;
    std::unique_ptr<scenes::QuickSlots> quickSlots;
    std::unique_ptr<service::ServiceRunner> runner;
    std::unique_ptr<RemoteControlHost> remote;
    settingsKeys::RemoteSettings remoteSettings;
    std::unique_ptr<TickClock::Subscription> ticks;
};
} // namespace tavo
