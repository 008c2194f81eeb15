/*
 * Follows a choice in the toolbar's rate or clock selector down to the device. On the PCIe-type
 * link it ends as a register write in the simulated converter's wire record; with a USB card the
 * rate goes to a fake driver instead and the selector is disabled for a while. The fixture is
 * itself the owner that the selectors are given, and it passes a hold on to the routing page,
 * whose refresh() ends it. Time comes from a manual clock, so the hold can be checked to the
 * millisecond.
 */
#include "devices/usb/FakeUsbDriver.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterMap.h"
#include "platform/MillisecondClock.h"
#include "platform/Notifier.h"
#include "simulator/InProcessTransport.h"
#include "ui/DevicePageOwner.h"
#include "ui/routing/MonitorSource.h"
#include "ui/toolbar/ComboBoxToolbarItem.h"
#include "ui/toolbar/ToolbarItemIds.h"

#include <gtest/gtest.h>

namespace
{
/** A device page owner whose current device is one simulated converter on a PCIe-type link,
    with one routing page that takes the rate selector's hold. */
class SelectorFixture : public ::testing::Test, public DevicePageOwner
{
protected:
    // Replaces converter, transport and device. The old device and transport are destroyed before
    // the simulated converter that the transport was built on. The clock steps by itself while the
    // device opens and then stands still, so that later time moves only through advance().
    void open (tavo::sim::IdentityOptions identity)
    {
        device.reset();
        transport.reset();
        clock.setStepPerReading (1);
        tavo::sim::SimulatedDevice::Options options;
        options.identity = identity;
        simulated = std::make_unique<tavo::sim::SimulatedDevice> (options);
        transport = std::make_unique<tavo::sim::InProcessTransport> (link, *simulated);
        device = std::make_unique<CMidiDevice>();
        ASSERT_TRUE (device->Open (&link, 0));
        clock.setStepPerReading (0);
        rate.setOwner (this);
        clockItem.setOwner (this);
        // Forgets the traffic of opening, so that writes() holds just what a later choice causes.
        simulated->getWireRecord().clear();
    }

    // Runs before the members are destroyed, so the page and the two selectors, still alive here,
    // already get null from getCurrentDevice().
    ~SelectorFixture() override
    {
        device.reset();
        transport.reset();
    }

    // The notification is synchronous: the selector has acted on the choice when this returns, and
    // the checks need no message loop.
    void choose (ComboBoxToolbarItem& item, int itemId) { item.getComboBox().setSelectedId (itemId, juce::sendNotificationSync); }

    juce::StringArray writes() const { return simulated->getWireRecord().summaries(); }

    // DevicePageOwner
    CMidiDevice* getDeviceAt (int index) override { return index == 0 ? device.get() : nullptr; }
    CMidiDevice* getCurrentDevice() override { return device.get(); }
    void setPage (tavo::Page) override {}
    bool isAdapterShown() const override { return true; }
    void setAdapterShown (bool) override {}
    bool isXBayShown() const override { return false; }
    void setXBayShown (bool) override {}
    void layoutDevicePages() override {}
    void holdRateSelector (juce::ComboBox& selector, juce::uint32 now) override
    {
        ++holds;
        page.holdRateSelector (selector, now);
    }

    tavo::RecordingNotifier boxes;
    // Declared after boxes, as installedClock is after clock: members are destroyed in reverse
    // order, so each scoped object ends before the one it was built from.
    tavo::ScopedNotifier scopedBoxes { boxes };
    tavo::ManualClock clock { 50000, 1 };
    tavo::ScopedMillisecondClock installedClock { clock };
    InMemoryLink link { 1, CMidiInterface::interfacePcie };
    std::unique_ptr<tavo::sim::SimulatedDevice> simulated;
    std::unique_ptr<tavo::sim::InProcessTransport> transport;
    std::unique_ptr<CMidiDevice> device;
    ComboBoxToolbarItem rate { RateItem }, clockItem { ClockItem };
    MonitorSource page { *this, 0 };
    int holds = 0;
};
} // namespace

TEST_F (SelectorFixture, ChoosingARateWritesItsIndexIntoTheClockRegisterUnlessTheCardFixesIt)
{
    struct Case
    {
        bool cardFixesClock;
        int choice;
        bool written;
    };
    const Case cases[] = { { false, 4, true }, { false, 6, true }, { true, 4, false } };

    for (const auto& c : cases)
    {
        tavo::sim::IdentityOptions identity;
        identity.xbayFixesClock = c.cardFixesClock;
        open (identity);
        const int before = device->GetRegister (REG_CLOCK);

        choose (rate, c.choice);

        // The rate index (item id - 1) replaces bits 4-6; the clock code and bit 3 stay.
        const auto expected = c.written ? juce::StringArray ({ "write 3 = " + juce::String ((before & 0x8F) | ((c.choice - 1) << 4)) })
                                        : juce::StringArray();
        // For example, 0x1A with choice 4 gives 0x0A | 0x30 = 0x3A, so the record reads "write 3 =
        // 58".
        EXPECT_EQ (writes(), expected) << "choice " << c.choice << (c.cardFixesClock ? ", card fixes the clock" : "");
        EXPECT_TRUE (rate.getComboBox().isEnabled());
        EXPECT_EQ (holds, 0);
    }

    // A new default converter is needed because the last case left one whose card fixes the clock.
    open ({});
    const int before = device->GetRegister (REG_CLOCK);
    choose (clockItem, 2); // Word Clock: code 4
    EXPECT_EQ (writes(), juce::StringArray ({ "write 3 = " + juce::String ((before & 0xF8) | 4) }));
}

TEST_F (SelectorFixture, WithoutADeviceAChoiceDoesNothing)
{
    // It is given no owner, so there is nobody to ask for a device.
    ComboBoxToolbarItem lonely (RateItem);
    lonely.getComboBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (lonely.getComboBox().isEnabled());
}

TEST_F (SelectorFixture, OnAUsbCardDeviceTheRateGoesToTheDriverAndTheSelectorRestsForJustOverTwoSeconds)
{
    struct Case
    {
        juce::uint32 openStatus;
        juce::uint32 rateAfter;
        bool imageFollows;
    };
    // A driver that does not open refuses the rate: the image keeps its rate, the selector rests all the same.
    for (auto c : { Case { 0, 96000, true }, Case { 0xE0000001, 48000, false } })
    {
        FakeUsbDriver driver;
        FakeTusbConfig config;
        config.openStatus = c.openStatus;
        driver.install (FakeUsbDriver::tavoDriver, config);
        tavo::sim::IdentityOptions identity;
        identity.xbayKind = 50;
        open (identity);
        holds = 0;
        const int rateBitsBefore = (device->GetRegister (REG_CLOCK) >> 4) & 7;

        choose (rate, 4);

        const auto where = "open status " + std::to_string (c.openStatus);
        EXPECT_EQ (driver.state().currentRate, c.rateAfter) << where;
        // Item 4 is index 3, 96 kHz. When the driver accepts it, the device's own copy of the
        // register takes 3 in bits 4-6 although nothing was sent.
        EXPECT_EQ ((device->GetRegister (REG_CLOCK) >> 4) & 7, c.imageFollows ? 3 : rateBitsBefore) << where;
        EXPECT_TRUE (writes().isEmpty()) << "no register message for a USB-card device";
        EXPECT_FALSE (rate.getComboBox().isEnabled()) << where;
        EXPECT_EQ (holds, 1);

        // The limit itself still belongs to the hold, which is over one millisecond later, at the
        // next refresh.
        clock.advance (2000);
        page.refresh();
        EXPECT_FALSE (rate.getComboBox().isEnabled()) << "still resting at 2000 ms";
        clock.advance (1);
        page.refresh();
        EXPECT_TRUE (rate.getComboBox().isEnabled()) << "back after 2001 ms";
        // Clears the selection silently, so that choosing 4 in the next pass is a change again; a
        // combo box sends no notification when the selected item stays the same.
        rate.getComboBox().setSelectedId (0, juce::dontSendNotification);
        // The device has to go before the fake driver, which ends with this pass of the loop.
        device.reset();
    }
}
