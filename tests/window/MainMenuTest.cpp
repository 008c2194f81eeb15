/*
 * Compares the window's main menu, flattened to lines of text, with the menu expected for a given
 * link, board and card firmware. The fixture's application, link factory and simulated driver are
 * filled in first, because openWindow() connects to what it finds there; registers are set after
 * that, once device (0) exists. The expected menus are joined from shared pieces, so a change of
 * one menu entry is made in one constant. The later tests use the same setup to check the facts
 * that the support report, the latency display and the update check draw on.
 */
#include "WindowFixture.h"

#include "app/SystemReport.h"
#include "app/Version.h"
#include "devices/protocol/RegisterMap.h"
#include "ui/dialogs/SupportReport.h"
#include "window/CommandIds.h"
#include "window/WindowUpdateHost.h"

namespace
{
/** The menu as text: one line per entry, sub-menu entries indented, ticks marked. */
juce::StringArray describe (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray lines;
    // next() has to run before getItem(), also for the first entry. The entries of a sub-menu
    // directly follow their parent, two spaces deeper per level: the buffer size 256 lies two
    // levels down and reads "    256 *".
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            lines.add (indent + "---");
            continue;
        }
        lines.add (indent + item.text + (item.isTicked ? " *" : ""));
        if (item.subMenu != nullptr)
            lines.addArray (describe (*item.subMenu, indent + "  "));
    }
    return lines;
}

juce::StringArray lines (std::initializer_list<const char*> parts)
{
    // Splits at newlines alone, so the leading spaces that mark the level survive. No piece ends
    // in a newline, as that would add an empty line to the expected menu.
    juce::StringArray out;
    for (auto* p : parts)
        out.addTokens (p, "\n", {});
    return out;
}

const char* const head = "Undo\nRedo\nHistory...\n---\nConnection...\nRename Converter...\nRemote Control...\nRestore Defaults\n---\nOpen Scene...\nSave Scene...\nRevert Last Scene...\n---\n"
                         "Zoom\n  Auto\n  50%\n  66%\n  80%\n  100% *\n  125%\n  150%\n  175%\n  200%\n  300%";
const char* const tail = "Always on top\nCheck for Updates\nAbout...\n---\nExit";
// The ticks here and in payloadPart are the values the test gives the driver: an ASIO buffer of
// 256 and a payload of 16.
const char* const adapterPart = "  Adapter Settings...\n  ASIO Buffer Size\n    32\n    64\n    128\n    256 *\n    512\n"
                                "    1024\n    2048\n    4096\n    8192";
const char* const payloadPart = "  Hardware Payload Size\n    Auto\n    2\n    4\n    8\n    16 *\n    32\n    64";
const char* const latencyPart = "  Show PCIe DMA Completion Latency";
// The ticks follow the registers the tests write. REG_OUTPUT_GROUPS = 1 ticks "Group A enable";
// REG_FILTERS = (2 << 3) | 1 = 17 ticks entry 1 of the ADC filters and entry 2 of the DAC filters,
// counted from 0.
const char* const converterPart =
    "  Group A enable *\n  Group A+B enable\n"
    "  ADC Filter Type\n    Minimum Phase\n    Linear Phase - Apodizing *\n    Linear Phase - Fast Rolloff\n"
    "    Linear Phase - Fast Rolloff - Low Ripple\n    Linear Phase - Slow Rolloff\n    Minimum Phase - Fast Rolloff\n"
    "    Minimum Phase - Slow Rolloff\n    Minimum Phase - Slow Rolloff - Low Dispersion\n"
    "  DAC Filter Type\n    Minimum Phase\n    Linear Phase - Apodizing\n    Linear Phase - Fast Rolloff *\n"
    "    Linear Phase - Fast Rolloff - Low Ripple\n    Linear Phase - Slow Rolloff\n    Minimum Phase - Fast Rolloff\n"
    "    Minimum Phase - Slow Rolloff\n    Minimum Phase - Slow Rolloff - Low Dispersion";
} // namespace

TEST_F (WindowFixture, TheAdvancedMenuDependsOnTheLinkAndTheBoardOfTheFirstDevice)
{
    enum Link { none, midi, pcie };
    struct Case
    {
        const char* description;
        Link link;
        int board, firmwareMajor;
        juce::uint16 cardKind;
        int cardFirmware; // -1: the driver cannot read it
        juce::StringArray expected;
    };
    // The payload sizes are expected for card kind 0x3114 at firmware 6 but not at 5, while the
    // 0x3116 row has them at firmware 0. A low number is therefore not the same as an unreadable
    // one, which hides them.
    const Case cases[] = {
        { "no device", none, 4, 7, 0, 0, lines ({ head, tail }) },
        { "converter of board 4 on USB", midi, 4, 7, 0, 0, lines ({ head, "Advanced", converterPart, tail }) },
        { "board 3 on USB, though firmware 7", midi, 3, 7, 0, 0, lines ({ head, tail }) },
        { "board 3 on Thunderbolt", pcie, 3, 6, 0x3114, 6, lines ({ head, "Advanced", adapterPart, payloadPart, latencyPart, tail }) },
        { "card firmware too old for payloads", pcie, 3, 6, 0x3114, 5, lines ({ head, "Advanced", adapterPart, latencyPart, tail }) },
        { "card firmware unreadable", pcie, 3, 6, 0x3116, -1, lines ({ head, "Advanced", adapterPart, latencyPart, tail }) },
        { "board 4 on Thunderbolt", pcie, 4, 7, 0x3116, 0,
          lines ({ head, "Advanced", adapterPart, payloadPart, latencyPart, converterPart, tail }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        closeWindow();
        pendingLinks = std::make_unique<simlinks::SimulatedLinkFactory>();
        app.validConnections = CMidiConnections::midiPortsBit;
        if (c.link == midi)
            pendingLinks->midiPorts = { &makeDevice (identity (c.board, c.firmwareMajor)) };
        if (c.link == pcie)
        {
            makePcieDevice (0, c.cardKind, identity (c.board, c.firmwareMajor));
            // Firmware 6 is stored as 0x1200 | 6 = 0x1206. For -1 the control is left unset.
            if (c.cardFirmware >= 0)
                driver.setControl (0, CMixerAPI::lineCard, CMixerAPI::controlFirmware, 0x1200 | (juce::uint32) c.cardFirmware);
            driver.setControl (0, CMixerAPI::lineCard, CMixerAPI::controlAsioBuffer, 256);
            driver.setControl (0, CMixerAPI::lineCard, CMixerAPI::controlPayload, 16);
        }
        openWindow();
        // Without a link there is no device (0) whose registers could be set.
        if (c.link != none)
        {
            ASSERT_NE (device (0), nullptr);
            device (0)->SetRegister (REG_OUTPUT_GROUPS, 1);
            device (0)->SetRegister (REG_FILTERS, (2 << 3) | 1);
        }

        EXPECT_EQ (describe (window->createMainMenu()), c.expected);
        // Closed before card 0 is replaced, so that no card changes under an open window.
        closeWindow();
        driver.addCard (0, 0); // a fresh card of no kind the link accepts
    }
}

// The in-memory links of tests report the PCIe type number too. Only the PCIe/Thunderbolt link
// itself leads to the driver: a converter with a Thunderbolt card on such a link gets no card
// items, no latency, no driver lines in the report and no driver version for the update check.
TEST_F (WindowFixture, ALinkThatOnlyReportsThePcieTypeIsNotTakenForTheDriverCard)
{
    pendingLinks->pcie = { &makeDevice (identity (4, 7, 20)) };
    app.validConnections = CMidiConnections::pcieBit;
    openWindow();
    ASSERT_NE (device (0), nullptr);
    // The premise of the test: the link gives the PCIe type. If it did not, the missing card items
    // below would prove nothing.
    ASSERT_EQ (device (0)->GetLink()->GetInterfaceType(), CMidiInterface::interfacePcie);
    device (0)->SetRegister (REG_OUTPUT_GROUPS, 1);
    device (0)->SetRegister (REG_FILTERS, (2 << 3) | 1);

    EXPECT_EQ (describe (window->createMainMenu()), lines ({ head, "Advanced", converterPart, tail }));

    // The latency display is switched on and checked first; otherwise the label would be hidden
    // for the wrong reason.
    ASSERT_TRUE (window->getCommandManager().invokeDirectly (CommandIds::showLatency, false));
    ASSERT_TRUE (main->showLatency);
    tick();
    refreshNow();
    EXPECT_FALSE (main->getLatencyLabel().isVisible());

    const auto report = SupportReport::compose (window->gatherSupportFacts()).report;
    // Shows that the report does describe the converter, which gives the absence of "Driver" its
    // meaning.
    EXPECT_TRUE (report.contains ("Firmware Version")) << report;
    EXPECT_FALSE (report.contains ("Driver")) << report;

    WindowUpdateHost host (*window, app);
    EXPECT_EQ (host.installedDriverVersion(), std::nullopt);
}

TEST_F (WindowFixture, AboutBoxFactsComeFromTheApplicationAndTheDeviceList)
{
    pendingLinks->midiPorts.push_back (&makeDevice());
    openWindow();
    // Changed after the window is open: the facts must hold the application's values at the time
    // they are gathered.
    app.numConnections = 2;
    app.connections[1].pcbRev = 3;

    const auto facts = window->gatherSupportFacts();
    EXPECT_EQ (facts.applicationName, "Tavo Remote");
    EXPECT_EQ (facts.applicationVersion, tavo::applicationVersion);
    EXPECT_EQ (facts.buildDate, buildDateText());
    EXPECT_EQ (facts.computerDescription, systemReport());
    EXPECT_EQ (facts.devices, window->getActiveDevices());
    EXPECT_EQ (facts.numConnections, 2);
    EXPECT_EQ (facts.connections[1].pcbRev, 3);
}
