#pragma once

#include "cli/CommandLine.h"
#include "cli/Session.h"
#include "scenes/SceneDocument.h"

#include <ostream>

class CMidiDevice;

namespace tavo::cli
{
/** What the application's settings say about its window, for the scenes tavoctl saves: the pane
    flags and the link masks of the strips. */
struct SceneSettings
{
    scenes::PaneFlags panes;
    scenes::LinkMasks links;
};

/** What a command works with: the command line, the session and the chosen device. */
class CommandContext
{
public:
    CommandContext (const Invocation& invocation, Session& activeSession, CMidiDevice& chosenDevice, const juce::PropertySet& applicationSettings)
        : inv (invocation)
        , session (activeSession)
        , device (chosenDevice)
        , settings (applicationSettings)
        , out (activeSession.environment().out)
        , err (activeSession.environment().err)
    {
    }

    /** One line on standard error; returns the exit code. */
    int fail (int code, const juce::String& message) const;

    /** The exit code and message of a wait that did not end in done. */
    int waitFailed (Session::Wait result) const;

    /** Prints a result: JSON with --json, otherwise the text. */
    void print (const juce::var& json, const juce::String& text) const;

    /** Reads the registers from the device, neighbours in one request; false (with the message
        printed and code set) when a read failed. */
    bool readRegisters (const std::vector<int>& addresses, int& code) const;

    /** Writes a register through the device and reads it back; false (with the message printed
        and code set to exitRefused or exitNoDevice) when it did not take. */
    bool confirm (const std::vector<int>& addresses, int& code) const;

    const Invocation& inv;
    Session& session;
    CMidiDevice& device;
    /** The application's settings file as read; empty when there is none. */
    const juce::PropertySet& settings;
    std::ostream& out;
    std::ostream& err;
    SceneSettings sceneSettings;
};

// The commands, as the command table (cli/CommandTable.h) runs them.
int runList (CommandContext& c);
int runGet (CommandContext& c);
int runSet (CommandContext& c);
int runDump (CommandContext& c);
int runClock (CommandContext& c);
int runVolume (CommandContext& c);
int runMute (CommandContext& c);
int runMix (CommandContext& c);
int runMeters (CommandContext& c);
int runScene (CommandContext& c);

/** The name the user gave the converter in the application ("Rename Converter..."), or empty. */
juce::String givenName (const juce::PropertySet& applicationSettings, CMidiDevice& device);

/** The whole program after the command line: tavoctl's main. */
int runTavoctl (const juce::StringArray& arguments, Environment& environment);
} // namespace tavo::cli
