#pragma once

#include "cli/CommandLine.h"
#include "cli/ConverterValues.h"
#include "cli/Session.h"
#include "devices/values/DeviceValues.h"
#include "scenes/SceneDocument.h"
#include "service/ConverterEntry.h"

#include <ostream>

class CMidiDevice;

namespace tavo::cli
{
class ServiceClient;

/** What the application's settings say about its window, for the scenes tavoctl saves: the pane
    flags and the link masks of the strips. */
struct SceneSettings
{
    scenes::PaneFlags panes;
    scenes::LinkMasks links;
};

/** What a command works with: the command line, the converters found and the chosen one's
    values. Through the links the session and the chosen device are there too; through the
    control service they are not, and only the commands the table marks for it run. */
class CommandContext
{
public:
    CommandContext (const Invocation& invocation, Environment& environment, const juce::PropertySet& applicationSettings)
        : inv (invocation)
        , env (environment)
        , settings (applicationSettings)
        , out (environment.out)
        , err (environment.err)
    {
    }

    /** One line on standard error; returns the exit code. */
    int fail (int code, const juce::String& message) const;

    /** The exit code and message of a wait that did not end in done. */
    int waitFailed (Session::Wait result) const;

    /** Prints a result: JSON with --json, otherwise the text. */
    void print (const juce::var& json, const juce::String& text) const;

    /** Reads the registers from the device, neighbours in one request; false (with the message
        printed and code set) when a read failed. Through the links only. */
    bool readRegisters (const std::vector<int>& addresses, int& code) const;

    /** Reads the registers the values occupy, as readRegisters. */
    bool readValues (const std::vector<tavo::values::ValueRef>& refs, int& code) const;

    /** Writes a register through the device and reads it back; false (with the message printed
        and code set to exitRefused or exitNoDevice) when it did not take. */
    bool confirm (const std::vector<int>& addresses, int& code) const;

    const Invocation& inv;
    Environment& env;
    /** The application's settings file as read; empty when there is none. */
    const juce::PropertySet& settings;
    std::ostream& out;
    std::ostream& err;
    SceneSettings sceneSettings;

    /** Every converter found, in the order of tavoctl list. */
    std::vector<tavo::service::ConverterEntry> converters;
    /** The chosen converter's values. */
    ConverterValues* converter = nullptr;
    /** Through the links: the session and the chosen device; null through the service. */
    Session* session = nullptr;
    CMidiDevice* device = nullptr;
    /** Through the service: its client; null through the links. */
    ServiceClient* service = nullptr;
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
int runHistory (CommandContext& c);

/** The name the user gave the converter of this serial number in the application
    ("Rename Converter..."), or empty. */
juce::String givenName (const juce::PropertySet& applicationSettings, const juce::String& serial);

/** The whole program after the command line: tavoctl's main. */
int runTavoctl (const juce::StringArray& arguments, Environment& environment);
} // namespace tavo::cli
