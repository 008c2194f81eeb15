#pragma once

#include "remote/osc/OscConfig.h"
#include "remote/web/WebRemote.h"
#include "settings/RemoteSettings.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace tavo::service { class ControlService; }
namespace tavo::osc { class OscRemote; }

namespace tavo
{
/** The remote listeners to run, each with its own place (none: stopped). */
struct RemoteListeners
{
    std::optional<osc::OscConfig> osc;
    std::optional<remote::WebRemoteConfig> web;
};

/** What the remote control settings ask for: each listener enabled there on the settings'
    interface; the web page with the pairing token unless it is on loopback, where none is asked. */
RemoteListeners remoteListeners (const settingsKeys::RemoteSettings& settings);

/** The remote listeners beside the control service: OSC and the web page. Both programs hold
    one, the only owner of either listener; apply() starts, restarts or stops each to match, on
    the message loop. */
class RemoteControlHost
{
public:
    explicit RemoteControlHost (service::ControlService& service);
    ~RemoteControlHost();

    /** Starts what is asked and stops the rest; a listener asked for as it runs keeps running.
        Returns one line per listener that could not start (also logged). */
    juce::StringArray apply (const RemoteListeners& listeners);

    /** OSC as running, or nullptr. */
    osc::OscRemote* oscRemote() const noexcept { return osc.get(); }
    /** The web page's server as running, or nullptr. */
    remote::WebRemote* webRemote() const noexcept { return web.get(); }

private:
    void applyOsc (const std::optional<osc::OscConfig>& config, juce::StringArray& problems);
    void applyWeb (const std::optional<remote::WebRemoteConfig>& config, juce::StringArray& problems);

    service::ControlService& service;
    std::unique_ptr<osc::OscRemote> osc;
    std::unique_ptr<remote::WebRemote> web;
    RemoteListeners applied;
};
} // namespace tavo
