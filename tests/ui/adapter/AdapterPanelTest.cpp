/*
 * Drives the adapter panel of the routing page against a simulated device. To check the display, a
 * test sets registers, calls refresh and compares the panel's texts and selections. To check the
 * other direction, it operates a control and searches the simulator's wire record for the
 * resulting writes. The record is cleared just before such an action, so that earlier traffic is
 * not counted.
 */
#include "devices/protocol/RegisterMap.h"
#include "support/HeardOnTheWire.h"
#include "support/PageFixture.h"
#include "ui/adapter/Adapter.h"

using simlinks::heardStarting;

namespace
{
class AdapterPanel : public tavo::test::PageFixture
{
protected:
    Adapter& openPanel()
    {
        sim = &addDevice();
        auto& adapter = routingPage().getAdapter();
        sim->getWireRecord().clear();
        return adapter;
    }

    // Null until openPanel has run.
    tavo::sim::SimulatedDevice* sim = nullptr;
};
} // namespace

TEST (AdapterRates, textsRoundToATenthAndNameAMissingSignal)
{
    EXPECT_EQ (Adapter::rateText (96000), "96.0 kHz");
    EXPECT_EQ (Adapter::rateText (44149), "44.1 kHz");
    EXPECT_EQ (Adapter::rateText (10000000), "10.0 MHz");
    // Exactly 1000 is still written in hertz and without a decimal; the switch to kHz lies above
    // it.
    EXPECT_EQ (Adapter::rateText (1000), "1000 Hz");
    EXPECT_EQ (Adapter::rateText (0), "Not Present");
}

TEST_F (AdapterPanel, showsMeasuredRatesTrimsAndDigitalInputFromTheRegisters)
{
    auto& a = openPanel();
    // Codes are three bits wide and packed from bit 0: 0x0B is binary 00 001 011, giving 3, then
    // 1, then the low two bits of the third code. That third code continues in bit 0 of the next
    // register, so 0xFF there and 0xC0 here are both needed to make it 7.
    set (REG_RATE_CODES, 0x0B); // current clock code 3, Word Clock code 1, the rest 0 ...
    set (REG_RATE_CODES + 1, 0xFF); // ... until the codes of Digital In, XBay, ADAT In read 7: no signal
    set (REG_RATE_CODES, 0x0B | 0xC0);
    set (REG_ADAPTER_FLAGS, 0x01);
    // The low nibble, 7, is the line-in trim and the high nibble, 3, the line-out trim.
    set (REG_TRIM, 0x37);
    set (REG_DIGITAL_IO, 0x03);
    a.refresh();

    EXPECT_EQ (a.rateIndicators[0].getButtonText(), "96.0 kHz");
    EXPECT_EQ (a.rateIndicators[1].getButtonText(), "48.0 kHz");
    for (int i : { 2, 3, 4 })
        EXPECT_EQ (a.rateIndicators[i].getButtonText(), "Not Present") << i;
    EXPECT_EQ (a.lineInTrimBox.getText(), "+24dBu");
    EXPECT_EQ (a.lineOutTrimBox.getText(), "+18dBu");
    EXPECT_EQ (a.digitalInBox.getSelectedId(), 0) << "source 3 selects nothing";

    set (REG_TRIM, 0x8C); // line-in code 12, line-out bit 7: both read as +20dBu
    a.refresh();
    EXPECT_EQ (a.lineInTrimBox.getText(), "+20dBu");
    EXPECT_EQ (a.lineOutTrimBox.getText(), "+20dBu");
}

TEST_F (AdapterPanel, anOpticalInputCarryingAdatCannotBeTheDigitalInput)
{
    auto& a = openPanel();
    set (REG_DIGITAL_IO, 0x01);
    set (REG_ADAPTER_FLAGS, 0x80);
    a.refresh();
    sim->getWireRecord().clear();

    // Selection ids are the register's source plus one: source 1 shows as id 2, and choosing id 3
    // would write source 2. Flag 0x80 makes the panel refuse that choice.
    a.digitalInBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (a.digitalInBox.getSelectedId(), 2) << "put back";
    EXPECT_TRUE (heardStarting (*sim, "write 42 = ").isEmpty());

    set (REG_ADAPTER_FLAGS, 0x00);
    sim->getWireRecord().clear();
    a.digitalInBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (heardStarting (*sim, "write 42 = "), juce::StringArray ("write 42 = 2"));
}

TEST_F (AdapterPanel, synchroLockOnACurrentConverterStaysOnAndTheBarShowsDisabledOnlyWithoutIt)
{
    auto& a = openPanel();
    // The upper nibble is kept because the register holds other settings there; bit 3 is
    // SynchroLock and the low three bits are the clock source.
    set (REG_CLOCK, (device (0)->GetRegister (REG_CLOCK) & 0xF0) | 0x08 | 5); // Internal, SynchroLock on
    set (REG_ADAPTER_FLAGS, 0x01);
    a.refresh();
    EXPECT_TRUE (a.synchroLockButton.getToggleState());
    sim->getWireRecord().clear();
    a.synchroLockButton.triggerClick();
    // triggerClick only posts the click, so the write appears after the message loop has run.
    settle();
    ASSERT_EQ (heardStarting (*sim, "write 3 = ").size(), 1);
    EXPECT_NE (device (0)->GetRegister (REG_CLOCK) & 0x08, 0) << "board 4: SynchroLock cannot be turned off";

    set (REG_CLOCK, (device (0)->GetRegister (REG_CLOCK) & 0xF0) | 4); // Word Clock, SynchroLock off
    a.refresh();
    EXPECT_EQ (a.getLockStatusText(), "Disabled");
    set (REG_CLOCK, device (0)->GetRegister (REG_CLOCK) | 0x08); // on again, flags unchanged
    a.refresh();
    EXPECT_EQ (a.getLockStatusText(), "Locked");
    EXPECT_EQ (a.currentSourceIndicator.getButtonText(), "Word Clock");
}
