#include "app/RemoteControlHost.h"

#include "log/ProgramLog.h"
#include "remote/osc/OscRemote.h"

namespace tavo
{
RemoteControlHost::RemoteControlHost (service::ControlService& s) : service (s) {}

RemoteControlHost::~RemoteControlHost() = default;

juce::StringArray RemoteControlHost::apply (const settingsKeys::RemoteSettings& settings)
{
    juce::StringArray problems;
    const bool oscSame = osc != nullptr && settings.oscEnabled && applied.oscEnabled && settings.oscPort == applied.oscPort
                         && settings.interface == applied.interface && settings.oscAllowed == applied.oscAllowed;
    if (! oscSame)
    {
        if (osc != nullptr)
            logLine ("OSC stops listening");
        osc.reset();
        if (settings.oscEnabled)
        {
            osc = std::make_unique<osc::OscRemote> (service, osc::OscConfig { settings.interface, settings.oscPort, settings.oscAllowed });
            if (const auto error = osc->start(); error.isNotEmpty())
            {
                problems.add ("No OSC: " + error);
                logLine (problems[problems.size() - 1]);
                osc.reset();
            }
            else
                osc->runOnMessageLoop();
        }
    }

    // The web page starts here with the same settings once its server is part of the program:
    // settings.webEnabled, settings.webPort, settings.interface and settings.token.
    applied = settings;
    return problems;
}
} // namespace tavo
