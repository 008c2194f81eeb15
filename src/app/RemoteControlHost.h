#pragma once

#include "settings/RemoteSettings.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace tavo::service { class ControlService; }
namespace tavo::osc { class OscRemote; }

namespace tavo
{
/** The remote listeners beside the control service, as the remote control settings ask: OSC,
    and the web page. Both programs hold one; apply() starts, restarts or stops each to match
    the settings, on the message loop. */
class RemoteControlHost
{
public:
    explicit RemoteControlHost (service::ControlService& service);
    ~RemoteControlHost();

    /** Starts what the settings enable and stops the rest; a listener whose settings did not
        change keeps running. Returns one line per listener that could not start (also logged). */
    juce::StringArray apply (const settingsKeys::RemoteSettings& settings);

    /** OSC as running, or nullptr. */
    osc::OscRemote* oscRemote() const noexcept { return osc.get(); }

private:
    service::ControlService& service;
    std::unique_ptr<osc::OscRemote> osc;
    settingsKeys::RemoteSettings applied;
};
} // namespace tavo
