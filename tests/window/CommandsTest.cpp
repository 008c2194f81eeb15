/*
 * Drives the main window's commands against simulated converters and a fake application, and
 * checks what each one ticks, sends or stores. A typical test puts devices in the pending links,
 * opens the window, invokes a command through the command manager and then compares the device's
 * wire record, the local registers or the application's settings. Devices meant to be present from
 * the start have to be set up before the window opens. Ticks are asked of the window afresh each
 * time, so they show the state at that moment.
 */
#include "WindowFixture.h"

#include "devices/protocol/RegisterMap.h"
#include "platform/SystemRestart.h"
#include "support/Gestures.h"
#include "ui/dialogs/Connection.h"
#include "window/CommandIds.h"

using simlinks::heard;
namespace ids = CommandIds;

namespace
{
// Stands in for the real system restart, so a test can count requests without taking the machine
// down.
struct FakeRestart : public tavo::SystemRestart
{
    int calls = 0;
    bool restart() override
    {
        ++calls;
        return true;
    }
};

bool ticked (MainAppWindow& window, juce::CommandID id)
{
    // Asks the window itself and not the command manager, whose stored copy of the info dates from
    // an earlier query and could hold an old tick.
    juce::ApplicationCommandInfo info (id);
    window.getCommandInfo (id, info);
    return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
}

/** The commands among the ids that show a tick. */
std::vector<juce::CommandID> tickedAmong (MainAppWindow& window, juce::CommandID first, int count)
{
    std::vector<juce::CommandID> out;
    // Relies on the ids of a menu group being consecutive from the first one.
    for (int k = 0; k < count; ++k)
        if (ticked (window, first + k))
            out.push_back (first + k);
    return out;
}

void invoke (MainAppWindow& window, juce::CommandID id)
{
    // The false makes the call synchronous, so its effects can be checked on the next line. A
    // disabled command is refused and fails here. The assertion leaves only this helper, and the
    // calling test carries on.
    ASSERT_TRUE (window.getCommandManager().invokeDirectly (id, false)) << std::hex << id;
}
} // namespace

TEST_F (WindowFixture, EveryCommandIsRegisteredInTableOrderWithItsKeys)
{
    openWindow();

    juce::Array<juce::CommandID> all;
    window->getAllCommands (all);
    ASSERT_EQ (all.size(), 77);
    EXPECT_EQ (all.getFirst(), ids::mainMenu);
    EXPECT_EQ (all.getLast(), ids::exitApp) << "quit comes last";
    // Strictly rising ids also rule out duplicates. The loop stops before the last entry because
    // exit sits at the end whatever its id is.
    for (int i = 1; i < all.size() - 1; ++i)
        EXPECT_LT (all[i - 1], all[i]) << "position " << i;

    struct Keyed
    {
        juce::CommandID id;
        juce::KeyPress key;
    };
    const auto ctrl = juce::ModifierKeys::commandModifier;
    // Redo has two entries, and their order counts: the key arrays are compared element by element
    // below, so Ctrl+Shift+Z has to be registered before Ctrl+Y.
    const Keyed keyed[] = {
        { ids::exitApp, juce::KeyPress (juce::KeyPress::F4Key, juce::ModifierKeys::altModifier, 0) },
        { ids::restoreDefaults, juce::KeyPress ('r', ctrl, 0) },
        { ids::openScene, juce::KeyPress ('o', ctrl, 0) },
        { ids::saveScene, juce::KeyPress ('s', ctrl, 0) },
        { ids::undo, juce::KeyPress ('z', ctrl, 0) },
        { ids::redo, juce::KeyPress ('z', ctrl | juce::ModifierKeys::shiftModifier, 0) },
        { ids::redo, juce::KeyPress ('y', ctrl, 0) },
        { ids::history, juce::KeyPress ('h', ctrl, 0) },
    };
    // The quick slots: Ctrl+1..8 recall, Ctrl+Shift+1..8 (or the shifted character) store.
    std::vector<Keyed> slotKeys;
    // For k = 2, Ctrl+3 recalls the third slot, while Ctrl+Shift+3 and Ctrl+Shift+# both store it.
    // The digit form comes first in the expected order.
    for (int k = 0; k < ids::numSlots; ++k)
    {
        const auto both = ctrl | juce::ModifierKeys::shiftModifier;
        slotKeys.push_back ({ ids::recallSlotFirst + k, juce::KeyPress ('1' + k, ctrl, 0) });
        slotKeys.push_back ({ ids::storeSlotFirst + k, juce::KeyPress ('1' + k, both, 0) });
        slotKeys.push_back ({ ids::storeSlotFirst + k, juce::KeyPress ("!@#$%^&*"[k], both, 0) });
    }

    auto& manager = window->getCommandManager();
    for (const auto id : all)
    {
        const auto* info = manager.getCommandForID (id);
        ASSERT_NE (info, nullptr) << std::hex << id;
        EXPECT_TRUE (info->shortName.isNotEmpty()) << std::hex << id;
        EXPECT_EQ (info->categoryName, "General") << std::hex << id;
        // One range spans the recall and the store slots, which works as long as the recall ids
        // come before the store ids with no unrelated command in between.
        const bool slot = id >= ids::recallSlotFirst && id < ids::storeSlotFirst + ids::numSlots;
        if (id == ids::renameConverter || id == ids::undo || id == ids::redo || id == ids::revertScene || slot)
            EXPECT_EQ (info->flags, juce::ApplicationCommandInfo::isDisabled) << "no converter to name, nothing to undo or revert, no slots";
        else
            EXPECT_EQ (info->flags & ~juce::ApplicationCommandInfo::isTicked, 0) << "never disabled: " << std::hex << id;

        // A command in neither list ends up with an empty array, so a shortcut added without a
        // matching row here fails the test.
        juce::Array<juce::KeyPress> expected;
        for (const auto& k : keyed)
            if (k.id == id)
                expected.add (k.key);
        for (const auto& k : slotKeys)
            if (k.id == id)
                expected.add (k.key);
        EXPECT_EQ (manager.getKeyMappings()->getKeyPressesAssignedToCommand (id), expected) << std::hex << id;
    }
}

TEST_F (WindowFixture, ZoomAlwaysOnTopAndLatencyTicksFollowTheirSettingsAndExitAsksTheApplication)
{
    openWindow();

    struct Case
    {
        float zoom;
        std::vector<juce::CommandID> ticked;
    };
    // The ids count up from the first zoom item, so 1.5 ticks item 6 and 3.0 ticks item 9. A zoom
    // of 0.6666 is close enough to tick item 2, but 0.67 matches no item and leaves the whole
    // group without a tick.
    const Case cases[] = { { -1.0f, { 0x200020 } }, { 0.6666f, { 0x200022 } }, { 0.67f, {} }, { 1.5f, { 0x200026 } }, { 3.0f, { 0x200029 } } };
    for (const auto& c : cases)
    {
        // Set directly and not through a command, which shows that the tick follows the setting
        // however it was changed.
        app.zoom = c.zoom;
        EXPECT_EQ (tickedAmong (*window, ids::zoomFirst, ids::numZoomItems), c.ticked) << "zoom " << c.zoom;
    }

    EXPECT_FALSE (ticked (*window, ids::alwaysOnTop));
    invoke (*window, ids::alwaysOnTop);
    EXPECT_TRUE (app.alwaysOnTop);
    EXPECT_TRUE (ticked (*window, ids::alwaysOnTop));
    invoke (*window, ids::alwaysOnTop);
    EXPECT_FALSE (app.alwaysOnTop);

    EXPECT_FALSE (ticked (*window, ids::showLatency));
    invoke (*window, ids::showLatency);
    EXPECT_TRUE (main->showLatency);
    EXPECT_TRUE (ticked (*window, ids::showLatency));
    invoke (*window, ids::showLatency);
    EXPECT_FALSE (main->showLatency);

    invoke (*window, ids::zoomFirst + 6);
    EXPECT_EQ (app.zoom, 1.5f);

    // Both flags start out set, so the check has to clear them: asking by hand brings back updates
    // the user had chosen to ignore.
    app.ignoreAppUpdate = app.ignoreDrvUpdate = true;
    invoke (*window, ids::checkForUpdates);
    EXPECT_FALSE (app.ignoreAppUpdate);
    EXPECT_FALSE (app.ignoreDrvUpdate);
    EXPECT_FALSE (app.updateCheckRequested) << "answered at once: this window's checker names no server";

    // Exit goes through the application, which saves the settings before it quits.
    invoke (*window, ids::exitApp);
    EXPECT_EQ (app.quitRequests, 1);
}

TEST_F (WindowFixture, GroupAndFilterTicksReadTheirRegisters)
{
    // A port listed before the window opens is connected by the time openWindow returns, as the
    // assertion on the device expects.
    pendingLinks->midiPorts = { &makeDevice() };
    openWindow();
    ASSERT_NE (device (0), nullptr);

    struct Case
    {
        int groups;
        bool a, ab;
    };
    // Only the two lowest bits decide. The value 01 ticks A, and a set second bit ticks AB
    // whatever the first one is. 0xFD ends in 01, so it ticks A despite its high bits.
    for (auto c : { Case { 0, false, false }, Case { 1, true, false }, Case { 2, false, true }, Case { 3, false, true }, Case { 0xFD, true, false } })
    {
        device (0)->SetRegister (REG_OUTPUT_GROUPS, (juce::uint8) c.groups);
        EXPECT_EQ (ticked (*window, ids::groupA), c.a) << "register 551 = " << c.groups;
        EXPECT_EQ (ticked (*window, ids::groupAB), c.ab) << "register 551 = " << c.groups;
    }

    // The low three bits select the ADC filter, here 5, and the next three the DAC filter, here 3.
    // The top two bits are set to show that they don't disturb either tick.
    device (0)->SetRegister (REG_FILTERS, 0xC0 | (3 << 3) | 5);
    EXPECT_EQ (tickedAmong (*window, ids::adcFilterFirst, ids::numFilters), std::vector<juce::CommandID> { ids::adcFilterFirst + 5 });
    EXPECT_EQ (tickedAmong (*window, ids::dacFilterFirst, ids::numFilters), std::vector<juce::CommandID> { ids::dacFilterFirst + 3 });
    EXPECT_TRUE (tickedAmong (*window, ids::asioBufferFirst, ids::numAsioBufferSizes).empty()) << "not on the PCIe link";
    EXPECT_TRUE (tickedAmong (*window, ids::payloadFirst, ids::numPayloadSizes).empty());
}

TEST_F (WindowFixture, GroupAndFilterCommandsWriteTheirRegisters)
{
    auto& simulatedDevice = makeDevice();
    pendingLinks->midiPorts = { &simulatedDevice };
    openWindow();
    ASSERT_NE (device (0), nullptr);

    struct Case
    {
        juce::CommandID command;
        int before, written;
    };
    // A group command toggles. A turns 01 into 00 and anything else into 01; AB clears the second
    // bit if it is set (3 becomes 1) and otherwise sets both (0 becomes 3). The upper six bits
    // survive, as 0xF1 to 0xF0 shows. A filter command replaces its own three bits and keeps the
    // other filter's, but writes the top two bits as zero: 0xD5 becomes 0x11 for ADC filter 1.
    const Case cases[] = {
        { ids::groupA, 0, 1 },          { ids::groupA, 1, 0 },          { ids::groupA, 2, 1 },
        { ids::groupA, 0xF1, 0xF0 },    { ids::groupAB, 3, 1 },         { ids::groupAB, 2, 0 },
        { ids::groupAB, 0, 3 },         { ids::groupAB, 0x81, 0x83 },
        { ids::adcFilterFirst + 1, 0xC0 | (2 << 3) | 5, (2 << 3) | 1 },
        { ids::dacFilterFirst + 7, 0xC0 | (2 << 3) | 5, (7 << 3) | 5 },
    };

    for (const auto& c : cases)
    {
        const int address = c.command == ids::groupA || c.command == ids::groupAB ? REG_OUTPUT_GROUPS
                                                                                   : REG_FILTERS;
        device (0)->SetRegister (address, (juce::uint8) c.before);
        // Cleared after the starting value is set, so the record holds only what the command
        // itself sends.
        simulatedDevice.getWireRecord().clear();

        invoke (*window, c.command);

        const auto where = "command " + juce::String::toHexString (c.command) + " on " + juce::String (c.before);
        // The whole record is compared, so a second write or a read back would fail too. The next
        // check shows that the local register is updated without one.
        EXPECT_EQ (heard (simulatedDevice), juce::StringArray ("write " + juce::String (address) + " = " + juce::String (c.written)))
            << where;
        EXPECT_EQ (device (0)->GetRegister (address), c.written) << where;
    }
}

TEST_F (WindowFixture, WithoutADeviceTheHardwareCommandsDoNothing)
{
    openWindow();
    ASSERT_EQ (device (0), nullptr);

    // The casts give the braced list a single element type, which it needs because the sums are
    // plain integers and the bare names may not be.
    for (juce::CommandID id : { (juce::CommandID) ids::groupA, (juce::CommandID) ids::groupAB, (juce::CommandID) ids::adcFilterFirst,
                                (juce::CommandID) ids::dacFilterFirst + 7, (juce::CommandID) ids::asioBufferFirst,
                                (juce::CommandID) ids::payloadFirst + 6, (juce::CommandID) ids::restoreDefaults })
    {
        // The commands stay enabled without a device, so they really run here and have to cope
        // with the missing one.
        invoke (*window, id);
        EXPECT_FALSE (ticked (*window, id)) << std::hex << id;
    }
}

TEST_F (WindowFixture, RestoreDefaultsSendsCommandOneAndReadsTheFourBlocksBackFromEveryDevice)
{
    auto& first = makeDevice();
    auto& second = makeDevice();
    pendingLinks->midiPorts = { &first, &second };
    openWindow();
    ASSERT_EQ (main->deviceCount, 2);

    invoke (*window, ids::restoreDefaults);

    // The exact sequence matters: the command goes out before the reads, which then fetch the
    // values the device has fallen back to.
    for (auto* d : { &first, &second })
        EXPECT_EQ (heard (*d), juce::StringArray ({ "command 1", "read 0..127", "read 256..511", "read 512..575", "read 1024..2047" }));

    // A device that has fallen silent holds the window up for one wait, not four.
    tavo::sim::FaultOptions silent;
    silent.silent = true;
    first.setFaults (silent);
    first.getWireRecord().clear();
    second.getWireRecord().clear();
    invoke (*window, ids::restoreDefaults);
    // The first unanswered read ends the work on this device and the other three blocks are not
    // requested. The second device still gets its command and all four reads.
    EXPECT_EQ (heard (first), juce::StringArray ({ "command 1", "read 0..127" }));
    EXPECT_EQ (heard (second).size(), 5);
}

TEST_F (WindowFixture, OnlyTheRestartChoiceOfTheAdapterSettingsDialogRestarts)
{
    openWindow();
    FakeRestart restart;
    // Installed before any result is handled, so that no path in this test can reach the real
    // restart.
    window->setSystemRestart (&restart);

    for (int result : { 0, 1, 2, 4, -1 })
        window->handleAdapterSettingsResult (result);
    EXPECT_EQ (restart.calls, 0);

    // No other command restarts anything (the ones that open a modal box or quit are left out,
    // and undo, redo, the scene revert and the slots, disabled with nothing to act on).
    juce::Array<juce::CommandID> all;
    window->getAllCommands (all);
    // Walking the full list takes in new commands automatically. One that opens a modal box has to
    // be added to the exclusions, or the test would wait in that box, and one that starts out
    // disabled would fail in invoke.
    for (auto id : all)
        if (id != ids::mainMenu && id != ids::connection && id != ids::remoteControl && id != ids::openScene && id != ids::saveScene && id != ids::about
            && id != ids::adapterSettings && id != ids::exitApp && id != ids::renameConverter && id != ids::undo && id != ids::redo
            && id != ids::revertScene && ! (id >= ids::recallSlotFirst && id < ids::storeSlotFirst + ids::numSlots))
            invoke (*window, id);
    EXPECT_EQ (restart.calls, 0);

    window->handleAdapterSettingsResult (3);
    EXPECT_EQ (restart.calls, 1);
}

TEST_F (WindowFixture, BufferAndPayloadSizesGoToTheAdapterOfAThunderboltDevice)
{
    makePcieDevice (0, 0x3114);
    openWindow();
    ASSERT_NE (device (0), nullptr);

    struct Case
    {
        juce::CommandID command;
        int control;
        juce::uint32 value;
    };
    // The buffer sizes double from 32, so item 8 is 32 * 256 = 8192. The first payload item writes
    // 0 and the fifth writes 16.
    const Case cases[] = {
        { ids::asioBufferFirst, CMixerAPI::controlAsioBuffer, 32 },
        { ids::asioBufferFirst + 8, CMixerAPI::controlAsioBuffer, 8192 },
        { ids::payloadFirst, CMixerAPI::controlPayload, 0 },
        { ids::payloadFirst + 4, CMixerAPI::controlPayload, 16 },
    };
    for (const auto& c : cases)
    {
        invoke (*window, c.command);
        // A value none of the rows expects, so a read that succeeds without filling it in can't
        // pass.
        juce::uint32 value = 12345;
        // Read back from the driver to prove that the setting left the window. The tick is checked
        // separately afterwards.
        EXPECT_TRUE (driver.getControl (0, CMixerAPI::lineCard, c.control, value));
        EXPECT_EQ (value, c.value) << std::hex << c.command;
        EXPECT_TRUE (ticked (*window, c.command)) << std::hex << c.command;
    }
}

TEST_F (WindowFixture, TheWindowKeepsTheLinkMaskAndTheConnectionRecordsInTheApplication)
{
    // An empty mask doesn't leave the window without links: opening it turns the mask into 14,
    // binary 1110, and the three matching links are created.
    app.validConnections = 0;
    pendingLinks->midiPorts = { &makeDevice (identity (4, 7, 0x17)) };
    openWindow();

    EXPECT_EQ (app.validConnections, 14) << "saved at exit from here";
    EXPECT_EQ (links->created, juce::StringArray ({ "dante", "pcie", "midi" }));
    EXPECT_EQ (app.numConnections, 1);
    EXPECT_EQ (app.connections[0].deviceId, 0x31);
    EXPECT_EQ (app.connections[0].xbayId, 0x13);
    EXPECT_EQ (app.connections[1].deviceId, 0xFF) << "untouched";
}

TEST_F (WindowFixture, TheConnectionDialogKeepsTheSavedAddressUnlessTheUserChangesIt)
{
    // The window has to be on screen, because the dialog is worked with simulated mouse clicks and
    // key presses.
    openWindow().setVisible (true);

    struct Case
    {
        const char* what;
        juce::uint8 mask;
        std::function<void (Connection&)> gesture;
        juce::uint8 maskAfter;
        const char* addressAfter;
    };
    using tavo::test::clickWithMouse;
    // TCP/IP is bit 0x10 of the mask, so the toggle moves it between 0x0e and 0x1e and leaves the
    // other links alone. Switching TCP/IP off keeps the address for the next time; only choosing
    // the local subnet empties it.
    const Case cases[] = {
        { "TCP/IP off, opened and closed", 0x0e, [] (Connection&) {}, 0x0e, "10.0.0.7" },
        { "TCP/IP off, turned on", 0x0e, [] (Connection& c) { clickWithMouse (c.tcpipToggle); }, 0x1e, "10.0.0.7" },
        { "TCP/IP on, turned off", 0x1e, [] (Connection& c) { clickWithMouse (c.tcpipToggle); }, 0x0e, "10.0.0.7" },
        { "TCP/IP on, Local Subnet chosen", 0x1e, [] (Connection& c) { clickWithMouse (c.localSubnetToggle); }, 0x1e, "" },
    };
    for (const auto& c : cases)
    {
        // Set again for each row, since the gesture of the row before may have changed both
        // values.
        app.validConnections = c.mask;
        app.tcpipAddress = "10.0.0.7";
        auto gesture = c.gesture;
        // Has to be armed before the command is invoked: the dialog runs modally, so invoke
        // returns only after this callback has closed it.
        auto shown = tavo::test::whenDialogShows ("Select Connection", [gesture] (juce::DialogWindow& dialog)
        {
            if (auto* content = dynamic_cast<Connection*> (dialog.getContentComponent()))
                gesture (*content);
            // Escape closes the dialog without undoing the gesture, so the rows also show that
            // changes take effect without a confirming button.
            tavo::test::pressKey (dialog, juce::KeyPress (juce::KeyPress::escapeKey));
        });
        invoke (*window, ids::connection);
        // Without this check the first row, which expects no change, would pass even if no dialog
        // had opened.
        ASSERT_TRUE (*shown) << c.what;
        EXPECT_EQ (app.validConnections, c.maskAfter) << c.what;
        EXPECT_EQ (app.tcpipAddress, c.addressAfter) << c.what;
    }
}
