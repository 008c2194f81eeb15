#include "cli/Commands.h"
#include "cli/HelpText.h"

#include "devices/manager/CMidiConnections.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "files/SafeXmlReader.h"

#include <csignal>
#include <map>
#include <set>

namespace tavo::cli
{
namespace
{
    constexpr juce::int64 settingsFileLimit = 1024 * 1024;

    /** The links and address the application's settings name, read without changing the file.
        A file that cannot be read safely counts as no settings. */
    struct ToolSettings
    {
        juce::uint8 mask = CMidiConnections::tcpipBit;
        juce::String address;
        SceneSettings scene;
    };

    ToolSettings readSettings (const juce::File& file)
    {
        ToolSettings settings;
        juce::String error;
        const auto xml = file.existsAsFile() ? readXmlFile (file, settingsFileLimit, error) : nullptr;
        if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
            return settings;

        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = value->getStringAttribute ("name");
            if (name == "ValidConnections")
            {
                const auto mask = (juce::uint8) value->getIntAttribute ("val");
                settings.mask = mask == 0 ? (juce::uint8) 14 : mask; // as the application reads it
            }
            else if (name == "TCPIPAddress")
                settings.address = value->getStringAttribute ("val").trim();
            else if (name == "ShowAdapter" || name == "ShowXBay")
                (name == "ShowAdapter" ? settings.scene.panes.showAdapter : settings.scene.panes.showXBay) = value->getStringAttribute ("val").getIntValue() != 0;
            else if (name == "InputsLinkState" || name == "OutputsLinkState")
                (name == "InputsLinkState" ? settings.scene.links.inputs : settings.scene.links.outputs) = (juce::uint32) value->getStringAttribute ("val").getLargeIntValue();
        }
        return settings;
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

    int runList (Session& session, const Invocation& inv, std::ostream& out)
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

            auto* entry = new juce::DynamicObject();
            entry->setProperty ("index", index);
            entry->setProperty ("link", linkName (*d));
            entry->setProperty ("name", d->GetDisplayName());
            entry->setProperty ("model", modelName (d->GetModel()));
            entry->setProperty ("model_code", d->GetModel());
            entry->setProperty ("firmware", firmware);
            entry->setProperty ("firmware_date", date == 0 ? juce::var() : juce::var (isoDate (date)));
            entry->setProperty ("serial", serial.isEmpty() ? juce::var() : juce::var (serial));

            juce::String line;
            line << index << ": " << d->GetDisplayName() << " [" << linkName (*d) << "] model " << modelName (d->GetModel())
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
        return runList (session, inv, env.out);

    const auto& devices = session.devices();
    int index = inv.device.value_or (0);
    // A scene covers every converter, as the application's does.
    if (! inv.device && devices.size() > 1 && inv.command != "scene")
    {
        env.err << "tavoctl: " << (int) devices.size() << " converters found; choose one with --device N (see tavoctl list)" << std::endl;
        return exitUsage;
    }
    if (! juce::isPositiveAndBelow (index, (int) devices.size()))
    {
        env.err << "tavoctl: no converter with index " << index << " (" << (int) devices.size() << " found)" << std::endl;
        return exitNoDevice;
    }

    auto& device = *devices[(size_t) index];
    session.select (device);
    CommandContext context (inv, session, device);
    context.sceneSettings = settings.scene;
    return dispatch (context);
}
} // namespace tavo::cli
