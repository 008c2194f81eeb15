#include "cli/Commands.h"
#include "cli/HelpText.h"

#include "devices/manager/CMidiConnections.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "app/SettingsKeys.h"
#include "app/SettingsStorage.h"
#include "files/PropertiesXml.h"
#include "files/StrictNumbers.h"

#include <csignal>
#include <map>
#include <set>

namespace tavo::cli
{
namespace
{
    /** The links, address, pane state and converter names the application's settings hold,
        read as the application reads its settings file, without changing the file. A file that
        cannot be read safely counts as no settings. */
    struct ToolSettings
    {
        juce::uint8 mask = CMidiConnections::tcpipBit;
        juce::String address;
        SceneSettings scene;
        juce::PropertySet values;
    };

    ToolSettings readSettings (const juce::File& file)
    {
        namespace keys = settingsKeys;
        ToolSettings settings;
        juce::String error;
        if (! file.existsAsFile() || ! readPropertiesFile (file, maxSettingsFileBytes, settings.values, error))
        {
            settings.values.clear();
            return settings;
        }

        const auto& values = settings.values;
        if (values.containsKey (keys::validConnections))
        {
            // As the application reads it: not a number, or 0, is the scan's default.
            const auto mask = (juce::uint8) parseInteger (values.getValue (keys::validConnections)).value_or (14);
            settings.mask = mask == 0 ? (juce::uint8) 14 : mask;
        }
        settings.address = values.getValue (keys::tcpipAddress).trim();
        auto& panes = settings.scene.panes;
        panes.showAdapter = values.getIntValue (keys::showAdapter, panes.showAdapter ? 1 : 0) != 0;
        panes.showXBay = values.getIntValue (keys::showXBay, panes.showXBay ? 1 : 0) != 0;
        if (values.containsKey (keys::inputsLinkState))
            settings.scene.links.inputs = keys::readLinkState (values, keys::inputsLinkState);
        if (values.containsKey (keys::outputsLinkState))
            settings.scene.links.outputs = keys::readLinkState (values, keys::outputsLinkState);
        return settings;
    }

    /** The name the user gave the converter in the application, or empty. */
    juce::String givenName (const ToolSettings& settings, CMidiDevice& device)
    {
        return settingsKeys::readConverterName (settings.values, serialText (device.GetSerial()));
    }

    juce::String linkName (CMidiDevice& device)
    {
        switch (device.GetLink() != nullptr ? device.GetLink()->GetInterfaceType() : 0)
        {
            case CMidiInterface::interfacePcie:
                return "PCIe";
            case CMidiInterface::interfaceMidi:
                return "USB";
            case CMidiInterface::interfaceDante:
                return "Dante";
            case CMidiInterface::interfaceTcpip:
                return "TCP/IP";
            default:
                return "?";
        }
    }

    juce::String isoDate (uint16_t code)
    {
        if (code == 0)
            return {};
        const auto d = decodeDateCode (code);
        return juce::String::formatted ("%04d-%02d-%02d", d.year, d.month, d.day);
    }

    int runList (Session& session, const Invocation& inv, const ToolSettings& settings, std::ostream& out)
    {
        juce::Array<juce::var> list;
        juce::String text;
        int index = 0;
        for (auto* d : session.devices())
        {
            const juce::String firmware = juce::String (d->GetFirmwareMajor()) + "." + juce::String (d->GetFirmwareMinor());
            const auto date = d->GetFirmwareDate();
            const auto serial = serialText (d->GetSerial());
            const int kind = d->GetXBayKind();
            const auto given = givenName (settings, *d);

            auto* entry = new juce::DynamicObject();
            entry->setProperty ("index", index);
            entry->setProperty ("link", linkName (*d));
            entry->setProperty ("name", d->GetDisplayName());
            entry->setProperty ("given_name", given.isEmpty() ? juce::var() : juce::var (given));
            entry->setProperty ("model", modelName (d->GetModel()));
            entry->setProperty ("model_code", d->GetModel());
            entry->setProperty ("firmware", firmware);
            entry->setProperty ("firmware_date", date == 0 ? juce::var() : juce::var (isoDate (date)));
            entry->setProperty ("serial", serial.isEmpty() ? juce::var() : juce::var (serial));

            juce::String line;
            line << index << ": " << (given.isEmpty() ? d->GetDisplayName() : given + " (" + d->GetDisplayName() + ")") << " [" << linkName (*d) << "] model " << modelName (d->GetModel())
                 << ", firmware " << firmware << (date == 0 ? juce::String() : " of " + isoDate (date))
                 << ", serial " << (serial.isEmpty() ? "none" : serial);

            if (kind == 0)
            {
                entry->setProperty ("xbay", juce::var());
                line << ", XBay empty";
            }
            else
            {
                const auto cardSerial = serialText (d->GetXBaySerial());
                auto* card = new juce::DynamicObject();
                card->setProperty ("kind", modelName (kind));
                card->setProperty ("kind_code", kind);
                card->setProperty ("serial", cardSerial.isEmpty() ? juce::var() : juce::var (cardSerial));
                entry->setProperty ("xbay", juce::var (card));
                line << ", XBay " << modelName (kind) << " serial " << (cardSerial.isEmpty() ? "none" : cardSerial);
            }
            list.add (juce::var (entry));
            text << line << "\n";
            ++index;
        }

        if (inv.json)
            out << juce::JSON::toString (juce::var (list)) << "\n";
        else
            out << text;
        return exitDone;
    }

    int dispatch (CommandContext& c)
    {
        const auto& command = c.inv.command;
        if (command == "get")
            return runGet (c);
        if (command == "set")
            return runSet (c);
        if (command == "dump")
            return runDump (c);
        if (command == "clock")
            return runClock (c);
        if (command == "volume")
            return runVolume (c);
        if (command == "mute")
            return runMute (c);
        if (command == "mix")
            return runMix (c);
        if (command == "meters")
            return runMeters (c);
        if (command == "scene")
            return runScene (c);
        return c.fail (exitUsage, "unknown command \"" + command + "\"");
    }

    int signalExitCode (int signal) { return signal == 0 ? exitDone : 128 + signal; }
} // namespace

//==============================================================================
int CommandContext::fail (int code, const juce::String& message) const
{
    err << "tavoctl: " << message << std::endl;
    return code;
}

int CommandContext::waitFailed (Session::Wait result) const
{
    switch (result)
    {
        case Session::Wait::done:
            return exitDone;
        case Session::Wait::interrupted:
            return signalExitCode (session.environment().stopSignal());
        case Session::Wait::lost:
            return fail (exitNoDevice, "the converter stopped answering");
        case Session::Wait::unreachable:
            return fail (exitUsage, "registers above 511 are out of reach of this converter's firmware");
        case Session::Wait::timedOut:
            break;
    }
    return fail (exitNoDevice, "no answer from the converter within " + juce::String (session.timeoutSeconds()) + " s");
}

void CommandContext::print (const juce::var& json, const juce::String& text) const
{
    if (inv.json)
        out << juce::JSON::toString (json) << std::endl;
    else
        out << text << std::flush;
}

bool CommandContext::readRegisters (const std::vector<int>& addresses, int& code) const
{
    std::set<int> sorted (addresses.begin(), addresses.end());
    for (auto it = sorted.begin(); it != sorted.end();)
    {
        const int first = *it;
        int last = first;
        for (; it != sorted.end() && *it - last < 64 && *it - first < 1024; ++it)
            last = *it;
        if (const auto result = session.read (first, last); result != Session::Wait::done)
        {
            code = waitFailed (result);
            return false;
        }
    }
    return true;
}

bool CommandContext::confirm (const std::vector<int>& addresses, int& code) const
{
    std::map<int, uint8_t> wanted;
    for (int a : addresses)
        wanted[a] = device.GetRegister (a);

    // Read back in few requests: neighbouring registers go in one read.
    if (! readRegisters (addresses, code))
        return false;

    for (const auto& [address, value] : wanted)
    {
        if (device.GetRegister (address) != value)
        {
            code = fail (exitRefused, "the converter did not take register " + juce::String (address) + " = " + juce::String (value) + " (it reads " + juce::String (device.GetRegister (address)) + ")");
            return false;
        }
    }
    return true;
}

//==============================================================================
int runTavoctl (const juce::StringArray& arguments, Environment& env)
{
    const auto parsed = parseCommandLine (arguments);
    const auto& inv = parsed.invocation;

    if (parsed.error.isNotEmpty())
    {
        env.err << "tavoctl: " << parsed.error << "\nTry 'tavoctl --help'." << std::endl;
        return exitUsage;
    }
    if (inv.version)
    {
        env.out << "tavoctl " << JUCE_STRINGIFY (TAVO_VERSION) << std::endl;
        return exitDone;
    }
    if (inv.help)
    {
        const auto* help = findCommandHelp (inv.command);
        env.out << (help != nullptr ? commandHelpText (*help) : programHelpText()) << std::flush;
        return exitDone;
    }

    const auto settings = readSettings (env.settingsFile);
    juce::uint8 mask = settings.mask;
    if (! inv.links.isEmpty())
    {
        mask = 0;
        for (const auto& link : inv.links)
            mask |= linkBitOf (link);
    }
    else if (inv.address.isNotEmpty())
        mask = CMidiConnections::tcpipBit; // an address names one converter on TCP/IP
    const auto address = inv.address.isNotEmpty() ? inv.address : settings.address;

    Session session (env, mask, address, inv.timeoutSeconds);
    if (! session.scan())
    {
        if (const int signal = env.stopSignal())
            return signalExitCode (signal);
        env.err << "tavoctl: no converter found" << std::endl;
        if (const int port = (mask & CMidiConnections::tcpipBit) != 0 && env.heldRedirectorPort ? env.heldRedirectorPort() : 0)
            env.err << "tavoctl: another program holds TCP port " << port
                    << ", where converters connect back over TCP/IP; Tavo Remote does while it runs" << std::endl;
        return exitNoDevice;
    }

    if (inv.command == "list")
        return runList (session, inv, settings, env.out);

    const auto& devices = session.devices();
    auto chosen = inv;
    if (inv.deviceName.isNotEmpty())
    {
        std::vector<int> named;
        for (int i = 0; i < (int) devices.size(); ++i)
            if (givenName (settings, *devices[(size_t) i]).equalsIgnoreCase (settingsKeys::cleanConverterName (inv.deviceName)))
                named.push_back (i);
        if (named.empty())
        {
            env.err << "tavoctl: no converter named \"" << inv.deviceName << "\" (see tavoctl list)" << std::endl;
            return exitNoDevice;
        }
        if (named.size() > 1)
        {
            env.err << "tavoctl: " << (int) named.size() << " converters are named \"" << inv.deviceName << "\"; choose one with --device N (see tavoctl list)" << std::endl;
            return exitUsage;
        }
        chosen.device = named.front();
    }
    const int index = chosen.device.value_or (0);
    // A scene covers every converter, as the application's does.
    if (! chosen.device && devices.size() > 1 && inv.command != "scene")
    {
        env.err << "tavoctl: " << (int) devices.size() << " converters found; choose one with --device N or NAME (see tavoctl list)" << std::endl;
        return exitUsage;
    }
    if (! juce::isPositiveAndBelow (index, (int) devices.size()))
    {
        env.err << "tavoctl: no converter with index " << index << " (" << (int) devices.size() << " found)" << std::endl;
        return exitNoDevice;
    }

    auto& device = *devices[(size_t) index];
    session.select (device);
    CommandContext context (chosen, session, device);
    context.sceneSettings = settings.scene;
    return dispatch (context);
}
} // namespace tavo::cli
