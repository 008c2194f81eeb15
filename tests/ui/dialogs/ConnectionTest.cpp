/*
 * Checks how the connection dialog turns a link mask and an address into its controls, and how
 * changes get back. The tests read both values again after the dialog is gone. Inner braces end
 * its life first, because a typed address is stored only on closing.
 */
#include "ui/dialogs/Connection.h"

#include <gtest/gtest.h>

namespace
{
struct Settings
{
    // Bits 1 to 3 (0x0e) hold USB, Thunderbolt and Dante, bit 4 (0x10) TCP/IP.
    juce::uint8 mask;
    juce::String address;
};

void click (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // the click is delivered asynchronously
}
} // namespace

TEST (ConnectionDialog, ShowsTheStoredLinksWithTcpipOff)
{
    Settings s { 0x0e, {} };
    Connection dialog (s.mask, s.address);
    EXPECT_TRUE (dialog.usbToggle.getToggleState());
    EXPECT_TRUE (dialog.thunderboltToggle.getToggleState());
    EXPECT_TRUE (dialog.danteToggle.getToggleState());
    EXPECT_FALSE (dialog.tcpipToggle.getToggleState());
    EXPECT_FALSE (dialog.localSubnetToggle.isEnabled());
    EXPECT_FALSE (dialog.addressEditor.isEnabled());
    EXPECT_EQ (dialog.getWidth(), 400);
    EXPECT_EQ (dialog.getHeight(), 240);
}

TEST (ConnectionDialog, ShowsAFixedAddressWhenTcpipIsOn)
{
    Settings s { 0x10, "10.0.0.7" };
    Connection dialog (s.mask, s.address);
    EXPECT_EQ (dialog.addressEditor.getText(), "10.0.0.7");
    EXPECT_FALSE (dialog.localSubnetToggle.getToggleState());
    EXPECT_TRUE (dialog.localSubnetToggle.isEnabled());
    EXPECT_TRUE (dialog.addressEditor.isEnabled());
}

TEST (ConnectionDialog, TurningTcpipOnWithNoAddressSearchesTheLocalSubnet)
{
    Settings s { 0x0e, {} };
    {
        Connection dialog (s.mask, s.address);
        click (dialog.tcpipToggle);
        EXPECT_TRUE (dialog.localSubnetToggle.getToggleState());
        EXPECT_TRUE (dialog.localSubnetToggle.isEnabled());
        EXPECT_FALSE (dialog.addressEditor.isEnabled());
    }
    // Ticking TCP/IP adds its bit: 0x0e | 0x10 = 0x1e.
    EXPECT_EQ (s.mask, 0x1e);
    EXPECT_EQ (s.address, "");
}

TEST (ConnectionDialog, LocalSubnetThenCloseStoresAnEmptyAddress)
{
    Settings s { 0x10, "192.168.1.9" };
    {
        Connection dialog (s.mask, s.address);
        click (dialog.localSubnetToggle);
        EXPECT_FALSE (dialog.addressEditor.isEnabled());
    }
    // An empty address is how a search of the local subnet is stored, so the old one must not
    // survive.
    EXPECT_EQ (s.address, "");
}

TEST (ConnectionDialog, ATypedAddressIsStoredOnCloseWithoutReturn)
{
    Settings s { 0x10, "" };
    {
        Connection dialog (s.mask, s.address);
        click (dialog.localSubnetToggle); // off: the field becomes editable
        // The false suppresses the text change message, so closing alone has to pick up the text.
        dialog.addressEditor.setText ("127.0.0.1", false);
        EXPECT_EQ (s.address, "") << "nothing is stored while typing";
    }
    EXPECT_EQ (s.address, "127.0.0.1");
}

TEST (ConnectionDialog, UntickingEveryLinkKeepsTheOtherBits)
{
    Settings s { 0xff, "" };
    {
        Connection dialog (s.mask, s.address);
        for (auto* toggle : { &dialog.usbToggle, &dialog.thunderboltToggle, &dialog.danteToggle, &dialog.tcpipToggle })
            click (*toggle);
    }
    // The four links cover 0x1e, and 0xff without them is 0xe1.
    EXPECT_EQ (s.mask, 0xe1);
}
