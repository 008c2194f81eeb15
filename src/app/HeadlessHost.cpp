/*
 * Runs the device manager and the control service without a window. The constructor reads the
 * settings, builds the device list, then sets up scene loading, quick slots and the service on top
 * of the device manager, and last subscribes to the tick that drives it. Each layer is given the
 * ones below it, so the destructor takes them down from the top. Remote listeners are added later,
 * on request.
 */
#include "app/HeadlessHost.h"

#include "app/RemoteControlHost.h"
#include "app/SystemReport.h"
#include "app/links/SystemLinkFactory.h"
#include "log/ProgramLog.h"
#include "remote/osc/OscRemote.h"
#include "remote/web/WebRemote.h"
#include "scenes/LoadRunner.h"
#include "scenes/QuickSlots.h"
#include "service/ServiceRunner.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsReaders.h"

namespace tavo
{
HeadlessHost::HeadlessHost (const juce::File& settingsFile, std::unique_ptr<service::ControlEndpoint> endpoint,
                            const juce::String& version, std::unique_ptr<LinkFactory> links)
    : linkFactory (links != nullptr ? std::move (links) : createSystemLinkFactory())
{
    // The links and the address as the application reads them.
    juce::PropertySet settings;
    juce::String error;
    // A failed read is logged and the start goes on.
    if (! readSettingsFile (settingsFile, settings, error))
        logLine ("Settings not read (" + error + "): the default links are searched");
    mask = settingsKeys::readLinkMask (settings);
    address = settingsKeys::readTcpipAddress (settings);
    remoteSettings = settingsKeys::readRemoteSettings (settings);

    devices = std::make_unique<DeviceManager> (*linkFactory, static_cast<DeviceManagerHost&> (*this));
    logLine (systemReport());
    logLine ("Running without a window (--headless)");
    devices->buildDeviceList();

    sceneLoads = std::make_unique<scenes::LoadRunner> (*devices);
    quickSlots = std::make_unique<scenes::QuickSlots> (*devices, *sceneLoads, std::make_unique<scenes::SettingsFileSlots> (settingsFile));

    service::ServiceOptions options;
    options.version = version;
    options.localOrigin = "headless";
    options.sceneLoads = sceneLoads.get();
    options.sceneSlots = quickSlots.get();
    runner = std::make_unique<service::ServiceRunner> (std::make_unique<service::ControlService> (std::move (endpoint), *devices, options));

    devices->restartTickCount();
    // Subscribed last, so that no tick arrives before the objects above are built.
    ticks = TickClock::subscribe (16, [this] { devices->timerTick(); });
}

HeadlessHost::~HeadlessHost()
{
    // The tick callback uses devices, so it has to end before devices goes.
    ticks.reset();
    remote.reset();  // its clients leave the service first
    runner.reset();  // no client hears of the goodbye's changes
    quickSlots.reset();
    sceneLoads.reset(); // the ramps end where they got to
    devices.reset(); // command 2 to every active device, then devices, links and the mixer handle
}

juce::StringArray HeadlessHost::startRemoteControl (const RemoteListeners& listeners)
{
    // Made on the first call and then kept, so that later calls can compare a new request with
    // what runs. It is given the runner's service and must go before the runner.
    if (remote == nullptr)
        remote = std::make_unique<RemoteControlHost> (runner->service());
    return remote->apply (listeners);
}

// Also 0 before startRemoteControl() has been called.
int HeadlessHost::oscPort() const
{
    return remote != nullptr && remote->oscRemote() != nullptr ? remote->oscRemote()->port() : 0;
}

juce::String HeadlessHost::webRemoteAddress() const
{
    // The query part is cut off, as the token travels there; a URL without a "?" comes back whole.
    auto* web = remote != nullptr ? remote->webRemote() : nullptr;
    return web != nullptr ? web->url().upToFirstOccurrenceOf ("?", false, false) : juce::String();
}
} // namespace tavo
