#include "app/HeadlessHost.h"

#include "app/SettingsKeys.h"
#include "app/SettingsStorage.h"
#include "app/SystemReport.h"
#include "app/links/SystemLinkFactory.h"
#include "files/PropertiesXml.h"
#include "files/StrictNumbers.h"
#include "log/ProgramLog.h"
#include "service/ServiceRunner.h"

namespace tavo
{
HeadlessHost::HeadlessHost (const juce::File& settingsFile, std::unique_ptr<service::ControlEndpoint> endpoint,
                            const juce::String& version, std::unique_ptr<LinkFactory> links)
    : linkFactory (links != nullptr ? std::move (links) : createSystemLinkFactory())
{
    // The links and the address as the application reads them: 0 or not a number is the default.
    juce::PropertySet settings;
    juce::String error;
    if (settingsFile.existsAsFile() && ! readPropertiesFile (settingsFile, maxSettingsFileBytes, settings, error))
        logLine ("Settings not read (" + error + "): every link is searched");
    if (const auto stored = parseInteger (settings.getValue (settingsKeys::validConnections)); stored && *stored > 0 && *stored < 256)
        mask = (juce::uint8) *stored;
    address = settings.getValue (settingsKeys::tcpipAddress).trim();

    devices = std::make_unique<DeviceManager> (*linkFactory, static_cast<DeviceManagerHost&> (*this));
    logLine (systemReport());
    logLine ("Running without a window (--headless)");
    devices->buildDeviceList();

    service::ServiceOptions options;
    options.version = version;
    options.localOrigin = "headless";
    runner = std::make_unique<service::ServiceRunner> (std::make_unique<service::ControlService> (std::move (endpoint), *devices, options));

    devices->restartTickCount();
    startTimer (16);
}

HeadlessHost::~HeadlessHost()
{
    stopTimer();
    runner.reset();  // no client hears of the goodbye's changes
    devices.reset(); // command 2 to every active device, then devices, links and the mixer handle
}

void HeadlessHost::timerCallback()
{
    devices->timerTick();
}
} // namespace tavo
