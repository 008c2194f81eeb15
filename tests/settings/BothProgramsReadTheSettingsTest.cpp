#include "app/SettingsStorage.h"
#include "app/SettingsStore.h"
#include "app/TavoRemoteApplication.h"
#include "cli/Commands.h"
#include "devices/manager/DeviceManager.h"
#include "devices/protocol/CMidiDevice.h"
#include "platform/MillisecondClock.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsReaders.h"
#include "support/SimulatedLinks.h"
#include "support/TempFolder.h"

#include "devices/manager/ManagerFixture.h" // FakeHost: the window's side of the device scan

#include <sstream>

namespace
{
/** One simulated converter on each link, so that the links a program scans are the converters it finds. */
class BothPrograms : public TempFolderTest
{
protected:
    BothPrograms()
    {
        for (int i = 0; i < 4; ++i)
        {
            tavo::sim::SimulatedDevice::Options options;
            options.identity.serial = { 22, 8, i + 1 };
            devices.push_back (std::make_unique<tavo::sim::SimulatedDevice> (options));
        }
    }

    void putConvertersOn (simlinks::SimulatedLinkFactory& links)
    {
        links.dante = { devices[0].get() };
        links.pcie = { devices[1].get() };
        links.midiPorts = { devices[2].get() };
        links.tcpip = { devices[3].get() };
    }

    /** The links of the converters `tavoctl list --json` shows, in the order found. */
    juce::StringArray tavoctlFinds (simlinks::SimulatedLinkFactory& links)
    {
        putConvertersOn (links);
        std::ostringstream out, err;
        const auto pause = [&]
        {
            clock.advance (16);
            links.pump();
        };
        const auto noSignal = [] { return 0; };
        tavo::cli::Environment env { links, out, err, pause, noSignal, file };
        juce::StringArray found;
        if (tavo::cli::runTavoctl ({ "list", "--json", "--timeout", "1" }, env) != 0)
            return { "exit: " + juce::String (err.str()) };
        const auto list = juce::JSON::parse (juce::String (out.str()));
        for (int i = 0; i < list.size(); ++i)
            found.add (list[i]["link"].toString());
        return found;
    }

    /** The links of the converters the application's first scan finds after its settings store
        has loaded the file, in the order found. The store writes the file again when it goes. */
    juce::StringArray applicationFinds (simlinks::SimulatedLinkFactory& links)
    {
        putConvertersOn (links);
        TavoRemoteApplication app;
        const auto openFile = [this] (const juce::PropertiesFile::Options& options)
        { return std::make_unique<tavo::FileSettingsStorage> (file, options); };
        const auto noWindow = []() -> tavo::SettingsWindowState* { return nullptr; };
        SettingsStore store (app, openFile, noWindow);
        store.load();

        FakeHost host; // what the main window hands the scan: the application's mask and address
        host.mask = app.validConnections;
        host.address = app.tcpipAddress;
        DeviceManager manager (links, host);
        manager.buildDeviceList();

        const char* names[] = { "?", "PCIe", "USB", "Dante", "TCP/IP" }; // by CMidiInterface's link type
        juce::StringArray found;
        for (auto* device : manager.getActiveDevices())
            found.add (names[juce::jlimit (0, 4, device->GetLink()->GetInterfaceType())]);
        return found;
    }

    tavo::ManualClock clock { 100000, 1 };
    tavo::ScopedMillisecondClock installedClock { clock };
    std::vector<std::unique_ptr<tavo::sim::SimulatedDevice>> devices;
    const juce::File file = folder.getChildFile ("TavoRemote.xml");
};

juce::String settingsFileWith (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

TEST_F (BothPrograms, ReadTheLinksAndTheAddressOfOneSettingsFileAsTheLibraryDoes)
{
    const juce::StringArray defaultLinks { "Dante", "PCIe", "USB" };
    struct Case
    {
        const char* what;
        juce::String content; // empty: no file
        juce::uint8 mask;
        juce::StringArray found;
        const char* address;
    };
    const Case cases[] = {
        { "no file", {}, 0x0E, defaultLinks, "" },
        { "no ValidConnections", settingsFileWith ("<VALUE name=\"TCPIPAddress\" val=\"127.0.0.9\"/>"), 0x0E, defaultLinks, "127.0.0.9" },
        { "ValidConnections 0", settingsFileWith ("<VALUE name=\"ValidConnections\" val=\"0\"/>"), 0x0E, defaultLinks, "" },
        { "not a number", settingsFileWith ("<VALUE name=\"ValidConnections\" val=\"tcpip\"/>"), 0x0E, defaultLinks, "" },
        { "TCP/IP", settingsFileWith ("<VALUE name=\"ValidConnections\" val=\"16\"/><VALUE name=\"TCPIPAddress\" val=\" 127.0.0.5 \"/>"), 0x10, { "TCP/IP" }, "127.0.0.5" },
        { "Dante and TCP/IP", settingsFileWith ("<VALUE name=\"ValidConnections\" val=\"24\"/>"), 0x18, { "Dante", "TCP/IP" }, "" },
        { "above a byte", settingsFileWith ("<VALUE name=\"ValidConnections\" val=\"260\"/>"), 0x04, { "USB" }, "" },
        { "not a settings file", "ValidConnections=16", 0x0E, defaultLinks, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file.deleteFile();
        if (c.content.isNotEmpty())
            ASSERT_TRUE (file.replaceWithText (c.content));

        juce::PropertySet values;
        juce::String error;
        tavo::readSettingsFile (file, values, error);
        EXPECT_EQ (tavo::settingsKeys::readLinkMask (values), c.mask);
        EXPECT_EQ (tavo::settingsKeys::readTcpipAddress (values), c.address);

        // tavoctl first: it never writes the file, while the application's store writes it at exit
        // and moves a damaged one aside.
        simlinks::SimulatedLinkFactory tavoctlLinks, applicationLinks;
        EXPECT_EQ (tavoctlFinds (tavoctlLinks), c.found) << "tavoctl";
        EXPECT_EQ (applicationFinds (applicationLinks), c.found) << "the application";
        if (c.found.contains ("TCP/IP"))
        {
            EXPECT_EQ (tavoctlLinks.tcpipAddress, c.address);
            EXPECT_EQ (applicationLinks.tcpipAddress, c.address);
        }
    }
}
} // namespace
