/*
 * Runs one tavoctl command from its arguments to its exit code. The command line is parsed first,
 * then the settings are read, and unless the direct path was asked for, a running control service
 * is tried before the links are opened here. Both paths end alike: a list of converters, a choice
 * among them, and a CommandContext handed to the command's run. The context's helpers read
 * registers through the session, check what was written, and turn failed waits into messages and
 * exit codes.
 */
#include "cli/CommandTable.h"
#include "cli/Commands.h"
#include "cli/HelpText.h"
#include "cli/ServiceClient.h"

#include "devices/manager/CMidiConnections.h"
#include "devices/protocol/CMidiDevice.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsReaders.h"

#include <csignal>
#include <map>
#include <set>

namespace tavo::cli
{
namespace
{
    /** The links, address, pane state and converter names the application's settings hold, read
        from its settings file through the application's own readers, without changing the file.
        A file that cannot be read safely counts as no settings, as the application takes it. */
    struct ToolSettings
    {
        // The link bits to scan when the command line names neither links nor an address.
        juce::uint8 mask = 0;
        juce::String address;
        SceneSettings scene;
        // Kept whole because choose looks up converter names in it and the command's context is
        // built with it.
        juce::PropertySet values;
    };

    ToolSettings readSettings (const juce::File& file)
    {
        namespace keys = settingsKeys;
        ToolSettings settings;
        juce::String error;
        // The error text is not reported; the readers below work on whatever values holds.
        readSettingsFile (file, settings.values, error);

        const auto& values = settings.values;
        settings.mask = keys::readLinkMask (values);
        settings.address = keys::readTcpipAddress (values);
        settings.scene.panes = { keys::readShowAdapter (values), keys::readShowXBay (values) };
        settings.scene.links = { keys::readLinkState (values, keys::inputsLinkState), keys::readLinkState (values, keys::outputsLinkState) };
        return settings;
    }

    // Follows the shell's convention: SIGINT (2) gives 130, SIGTERM (15) gives 143, and no signal
    // gives exitDone.
    int signalExitCode (int signal) { return signal == 0 ? exitDone : 128 + signal; }

    /** The command line with the converter it works on as --device: the one --device names (by
        index or the name given in the application), or the only one found. Nothing, with the
        message printed and code set, when that is none or not clear. */
    std::optional<Invocation> choose (const Command& command, const Invocation& inv, const std::vector<service::ConverterEntry>& converters,
                                      const ToolSettings& settings, Environment& env, int& code)
    {
        auto chosen = inv;
        // Tested before anything else, so for these commands a --device name or index is dropped
        // without being checked.
        if (command.reach == Reach::allFound)
        {
            chosen.device.reset(); // the context's converter is the first found
            return chosen;
        }
        if (inv.deviceName.isNotEmpty())
        {
            std::vector<int> named;
            // The typed name is cleaned before the comparison and case is ignored. All matches are
            // collected rather than the first, because two converters can bear the same name.
            for (int i = 0; i < (int) converters.size(); ++i)
                if (givenName (settings.values, converters[(size_t) i].serial).equalsIgnoreCase (settingsKeys::cleanConverterName (inv.deviceName)))
                    named.push_back (i);
            if (named.empty())
            {
                env.err << "tavoctl: no converter named \"" << inv.deviceName << "\" (see tavoctl list)" << std::endl;
                // The comma sets the caller's code first and then returns the empty result.
                return (code = exitNoDevice), std::nullopt;
            }
            if (named.size() > 1)
            {
                env.err << "tavoctl: " << (int) named.size() << " converters are named \"" << inv.deviceName << "\"; choose one with --device N (see tavoctl list)" << std::endl;
                return (code = exitUsage), std::nullopt;
            }
            chosen.device = named.front();
        }
        // Index 0 stands in when no device was given; the next test refuses that default if it
        // would be a guess among several converters.
        const int index = chosen.device.value_or (0);
        // An allOrChosen command passes with several converters and no --device. Its device then
        // stays unset, so callers must use value_or (0) and the command can still tell that none
        // was chosen.
        if (! chosen.device && converters.size() > 1 && command.reach != Reach::allOrChosen)
        {
            env.err << "tavoctl: " << (int) converters.size() << " converters found; choose one with --device N or NAME (see tavoctl list)" << std::endl;
            return (code = exitUsage), std::nullopt;
        }
        // Refuses negative indexes as well as those past the end: with 2 converters, only 0 and 1
        // pass. An empty list fails here too, since even 0 is out of range.
        if (! juce::isPositiveAndBelow (index, (int) converters.size()))
        {
            env.err << "tavoctl: no converter with index " << index << " (" << (int) converters.size() << " found)" << std::endl;
            return (code = exitNoDevice), std::nullopt;
        }
        return chosen;
    }

    /** A command through the control service of the running Tavo Remote, which holds the links. */
    int runThroughService (const Command& command, const Invocation& inv, const ToolSettings& settings, ServiceClient& client, Environment& env)
    {
        // Checked before any request is sent, because a client with another protocol is still
        // returned by connect.
        if (client.incompatible().isNotEmpty())
        {
            env.err << "tavoctl: " << client.incompatible() << std::endl;
            return exitNoDevice;
        }
        if (! command.throughService)
        {
            env.err << "tavoctl: " << command.name << " needs the converters' links, which Tavo Remote holds while it runs; "
                    << "close it (or stop tavo-remote --headless) and use tavoctl --direct " << command.name << std::endl;
            return exitNeedsLinks;
        }
        int code = exitDone;
        std::vector<service::ConverterEntry> converters;
        if (! client.list (converters, code))
            return code;
        if (converters.empty())
        {
            env.err << "tavoctl: no converter found (Tavo Remote runs and has none)" << std::endl;
            return exitNoDevice;
        }
        const auto chosen = choose (command, inv, converters, settings, env, code);
        if (! chosen)
            return code;
        // Must come before the list is moved into the context below, and before run, since the
        // client's value methods work on the chosen converter.
        client.choose (converters[(size_t) chosen->device.value_or (0)]);
        CommandContext context (*chosen, env, settings.values);
        context.converters = std::move (converters);
        // The client serves both as the source of values and as the service itself. The context's
        // session and device are filled in only on the direct path.
        context.converter = &client;
        context.service = &client;
        context.sceneSettings = settings.scene;
        return command.run (context);
    }
} // namespace

//==============================================================================
int CommandContext::fail (int code, const juce::String& message) const
{
    err << "tavoctl: " << message << std::endl;
    return code;
}

// Gives the exit code for a wait's result, printing a message for the failures. An interruption
// prints nothing and becomes 128 plus the signal; done gives exitDone.
int CommandContext::waitFailed (Session::Wait result) const
{
    switch (result)
    {
        case Session::Wait::done:
            return exitDone;
        case Session::Wait::interrupted:
            return signalExitCode (env.stopSignal());
        case Session::Wait::lost:
            return fail (exitNoDevice, "the converter stopped answering");
        case Session::Wait::unreachable:
            return fail (exitUsage, "registers above 511 are out of reach of this converter's firmware");
        case Session::Wait::timedOut:
            break;
    }
    return fail (exitNoDevice, "no answer from the converter within " + juce::String (inv.timeoutSeconds) + " s");
}

// JSON gets a line end here, but text is written as it stands, so the caller supplies its own line
// ends.
void CommandContext::print (const juce::var& json, const juce::String& text) const
{
    if (inv.json)
        out << juce::JSON::toString (json) << std::endl;
    else
        out << text << std::flush;
}

// Reduces the values to register addresses; readRegisters then sorts them, drops duplicates and
// groups them.
bool CommandContext::readValues (const std::vector<tavo::values::ValueRef>& refs, int& code) const
{
    std::vector<int> addresses;
    for (const auto& ref : refs)
        for (const auto& span : tavo::values::registersOf (ref))
            addresses.push_back (span.address);
    return readRegisters (addresses, code);
}

// Reads the addresses in as few spans as the limits allow, which also refreshes the registers
// lying between them. An empty list succeeds without a request and leaves code alone.
bool CommandContext::readRegisters (const std::vector<int>& addresses, int& code) const
{
    std::set<int> sorted (addresses.begin(), addresses.end());
    for (auto it = sorted.begin(); it != sorted.end();)
    {
        const int first = *it;
        int last = first;
        // A span grows while the next address is less than 64 above the last and less than 1024
        // above the first. For 10, 12, 70 and 200 the gaps are 2, 58 and 130, so it reads 10..70
        // and then 200 alone. The first address has both differences 0, so each pass takes at
        // least one and the loop ends.
        for (; it != sorted.end() && *it - last < 64 && *it - first < 1024; ++it)
            last = *it;
        if (const auto result = session->read (first, last); result != Session::Wait::done)
        {
            code = waitFailed (result);
            return false;
        }
    }
    return true;
}

// Checks that the converter holds the values now in the device's image. The caller must have set
// them there already, and device must be the one the session has selected.
bool CommandContext::confirm (const std::vector<int>& addresses, int& code) const
{
    // Copied before the read, which overwrites the image with the converter's answer; afterwards
    // the wanted values would be gone.
    std::map<int, uint8_t> wanted;
    for (int a : addresses)
        wanted[a] = device->GetRegister (a);

    // Read back in few requests: neighbouring registers go in one read.
    if (! readRegisters (addresses, code))
        return false;

    for (const auto& [address, value] : wanted)
    {
        // Stops at the lowest address that differs, as the map is in address order; later
        // differences are not reported.
        if (device->GetRegister (address) != value)
        {
            code = fail (exitRefused, "the converter did not take register " + juce::String (address) + " = " + juce::String (value) + " (it reads " + juce::String (device->GetRegister (address)) + ")");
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

    // A parse error wins over --version and --help, and --version over --help. All three end
    // before the settings are read or a link is opened.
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
    const auto* command = findCommand (inv.command);
    if (inv.help)
    {
        env.out << (command != nullptr ? commandHelpText (*command) : programHelpText()) << std::flush;
        return exitDone;
    }
    if (command == nullptr) // the command line names one unless it asks for help or the version
    {
        env.err << "tavoctl: unknown command \"" << inv.command << "\"" << std::endl;
        return exitUsage;
    }

    const auto settings = readSettings (env.settingsFile);
    if (inv.path != Path::direct)
    {
        juce::String whyNot;
        // A program speaking another protocol also gives a client, so it ends in runThroughService
        // with a message and never falls through to the direct path.
        if (auto client = ServiceClient::connect (env, inv.timeoutSeconds, whyNot))
            return runThroughService (*command, inv, settings, *client, env);
        // A signal may be what ended the attempt to connect, so it is tested before a scan could
        // start.
        if (const int signal = env.stopSignal())
            return signalExitCode (signal);
        // With --service there is no falling back to the links; otherwise the command goes on and
        // whyNot is not shown.
        if (inv.path == Path::service)
        {
            env.err << "tavoctl: --service: " << whyNot << std::endl;
            return exitNoDevice;
        }
    }
    if (command->reach == Reach::running)
    {
        env.err << "tavoctl: no Tavo Remote is running, so there is no " << command->name << " to show (it lives in the running program)" << std::endl;
        return exitNoDevice;
    }

    // Links on the command line replace those of the settings rather than adding to them. If both
    // links and an address are given, the links decide the mask and the address is still used.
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
        // The scan also returns false on a signal, which must not be reported as a missing
        // converter.
        if (const int signal = env.stopSignal())
            return signalExitCode (signal);
        env.err << "tavoctl: no converter found" << std::endl;
        // The port is asked for only when TCP/IP was among the scanned links and the environment
        // can tell; 0 prints nothing more.
        if (const int port = (mask & CMidiConnections::tcpipBit) != 0 && env.heldRedirectorPort ? env.heldRedirectorPort() : 0)
            env.err << "tavoctl: another program holds TCP port " << port
                    << ", where converters connect back over TCP/IP; Tavo Remote does while it runs" << std::endl;
        return exitNoDevice;
    }

    const auto& devices = session.devices();
    std::vector<service::ConverterEntry> converters;
    // Built in the order of devices, so an index chosen from converters also fits devices.
    for (auto* d : devices)
        converters.push_back (service::ConverterEntry::of (*d, {}));
    int code = exitDone;
    const auto chosen = choose (*command, inv, converters, settings, env, code);
    if (! chosen)
        return code;

    // In range even when no device was chosen, because a successful scan found at least one.
    auto& device = *devices[(size_t) chosen->device.value_or (0)];
    if (command->reach != Reach::allFound) // such a command reads what the scan found and selects none
        session.select (device);
    CommandContext context (*chosen, env, settings.values);
    DirectValues direct (context);
    context.converters = std::move (converters);
    context.converter = &direct;
    context.session = &session;
    context.device = &device;
    context.sceneSettings = settings.scene;
    // The session was built before the context, so it is destroyed after it, and the devices get
    // their goodbye once the command is over.
    return command->run (context);
}
} // namespace tavo::cli
