/*
 * Keeps the running OSC and web listeners in line with the latest request. apply() takes each in
 * turn: one that runs with an unchanged configuration is left alone, otherwise it is destroyed
 * and, if still asked for, built anew and started. A failed start destroys the listener at once,
 * so a non-null pointer between calls means that it started.
 */
#include "app/RemoteControlHost.h"

#include "log/ProgramLog.h"
#include "remote/osc/OscRemote.h"

namespace tavo
{
namespace
{
    // False when either side is empty, so a withdrawn request goes on to the reset in applyOsc().
    bool same (const std::optional<osc::OscConfig>& a, const std::optional<osc::OscConfig>& b)
    {
        return a && b && a->address == b->address && a->port == b->port && a->allowed == b->allowed;
    }

    bool same (const std::optional<remote::WebRemoteConfig>& a, const std::optional<remote::WebRemoteConfig>& b)
    {
        return a && b && a->address == b->address && a->port == b->port && a->token == b->token;
    }
} // namespace

RemoteListeners remoteListeners (const settingsKeys::RemoteSettings& settings)
{
    RemoteListeners listeners;
    if (settings.oscEnabled)
        listeners.osc = osc::OscConfig { settings.interface, settings.oscPort, settings.oscAllowed };
    if (settings.webEnabled)
        listeners.web = remote::WebRemoteConfig { settings.interface, settings.webPort,
                                                  settings.onLoopback() ? juce::String() : settings.token };
    return listeners;
}

RemoteControlHost::RemoteControlHost (service::ControlService& s) : service (s) {}

RemoteControlHost::~RemoteControlHost() = default;

juce::StringArray RemoteControlHost::apply (const RemoteListeners& listeners)
{
    juce::StringArray problems;
    applyOsc (listeners.osc, problems);
    applyWeb (listeners.web, problems);
    // Stored after both calls, because they compare against the previous request. It is stored
    // even when a start failed: the listener is then null, which makes the next apply() try again
    // with the same configuration.
    applied = listeners;
    return problems;
}

void RemoteControlHost::applyOsc (const std::optional<osc::OscConfig>& config, juce::StringArray& problems)
{
    if (osc != nullptr && same (config, applied.osc))
        return;
    if (osc != nullptr)
        logLine ("OSC stops listening");
    // The old listener goes before the new one starts, so the two do not compete for one port.
    osc.reset();
    if (! config)
        return;
    osc = std::make_unique<osc::OscRemote> (service, *config);
    if (const auto error = osc->start(); error.isNotEmpty())
    {
        problems.add ("No OSC: " + error);
        logLine (problems[problems.size() - 1]);
        osc.reset();
        return;
    }
    osc->runOnMessageLoop();
}

void RemoteControlHost::applyWeb (const std::optional<remote::WebRemoteConfig>& config, juce::StringArray& problems)
{
    if (web != nullptr && same (config, applied.web))
        return;
    if (web != nullptr)
        logLine ("The web page stops being served");
    web.reset(); // its clients leave the service, and its port is free again before a restart
    if (! config)
        return;
    web = std::make_unique<remote::WebRemote> (service, *config);
    if (const auto error = web->start(); error.isNotEmpty())
    {
        problems.add ("No web page: " + error);
        logLine (problems[problems.size() - 1]);
        web.reset();
    }
}
} // namespace tavo
