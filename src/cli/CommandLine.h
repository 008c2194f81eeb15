#pragma once

#include "scenes/SceneLoadOptions.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace tavo::cli
{
/** Exit codes of tavoctl. */
enum ExitCode
{
    exitDone = 0,
    exitNoDevice = 1, // no such device, or it stopped answering
    exitUsage = 2,
    exitRefused = 3,   // the device refused a write or did not confirm it
    exitNeedsLinks = 4 // the command needs the links, which a running Tavo Remote holds
};

/** How tavoctl reaches the converters. */
enum class Path
{
    automatic, // through a running Tavo Remote's control service, else its own links
    service,   // --service
    direct     // --direct
};

/** What the command line asks for. */
struct Invocation
{
    juce::String command; // "list", "get", ..., "scene"; empty for the program's own --help
    juce::StringArray arguments;

    juce::StringArray links;   // "tcpip", "dante", "midi", "pcie"; empty: the user's settings
    juce::String address;      // --address
    std::optional<int> device; // --device N
    juce::String deviceName;   // --device NAME: the name given in the application
    bool json = false, raw = false, dryRun = false, watch = false, digital = false, help = false, version = false;
    Path path = Path::automatic;
    double timeoutSeconds = 5.0;
    double intervalSeconds = 0.5;
    scenes::LoadOptions sceneLoad; // scene load: --only, --ramp and --no-ramp, --dry-run
};

struct ParsedInvocation
{
    Invocation invocation;
    juce::String error; // a usage error, one line; empty when the command line is good
};

/** Reads the arguments (without the program name). Options may come before or after the
    command; "--" ends them. A word starting with '-' and a digit or '.' is a value (a level in
    dB), not an option. Options a command does not take are usage errors. */
ParsedInvocation parseCommandLine (const juce::StringArray& arguments);

/** The link mask bits of link names; 0 for an unknown name. */
juce::uint8 linkBitOf (const juce::String& name);
} // namespace tavo::cli
