/*
 * Checks how CXCUSB finds, loads and opens the USB audio driver, using fake driver libraries
 * installed under a temporary base folder. The fixture's driver object sets what each fake answers
 * and reads back what was done to it, while boxes records the messages meant for the user. Fakes
 * are installed before the CXCUSB object is created; later changes go through configure, which
 * resets the library already loaded.
 */
#include "FakeUsbDriver.h"
#include "devices/usb/CXCUSB.h"
#include "platform/Notifier.h"

#include <gtest/gtest.h>

class CXCUSBTest : public ::testing::Test
{
protected:
    FakeUsbDriver driver;
    tavo::RecordingNotifier boxes;
    tavo::ScopedNotifier scopedBoxes { boxes };
};

TEST_F (CXCUSBTest, WithoutALibraryOpenFailsSilently)
{
    CXCUSB usb;
    EXPECT_FALSE (usb.Open (0));
    EXPECT_FALSE (usb.HasOpenDevice());
    EXPECT_TRUE (boxes.taken().empty());
    // Starts at 1 so that the 0 below proves that the failed call wrote to it.
    uint32_t rate = 1;
    EXPECT_NE (usb.GetCurrentSampleRate (rate), 0u);
    EXPECT_EQ (rate, 0u);
    EXPECT_NE (usb.SetSampleRate (48000), 0u);
}

TEST_F (CXCUSBTest, AMissingEntryPointIsNamedInABoxAndFailsTheOpen)
{
    driver.install (FakeUsbDriver::tavoDriver, {}, false);
    // A complete library sits in the next place, so falling back to it would make Open succeed.
    driver.install (FakeUsbDriver::xcUsbFirst);
    CXCUSB usb;
    EXPECT_FALSE (usb.Open (0)) << "the first library that loads is the one used";
    ASSERT_EQ (boxes.taken().size(), 1u);
    EXPECT_EQ (boxes.taken()[0].title, "TUSBAUDIO_GetDfuStatus");
    EXPECT_EQ (boxes.taken()[0].text, "GetProcAddress failed");
    EXPECT_EQ (driver.state (FakeUsbDriver::xcUsbFirst).openDevices, 0);
}

TEST_F (CXCUSBTest, AnIncompatibleInterfaceVersionFailsTheOpen)
{
    FakeTusbConfig config;
    config.checkApiResult = 0;
    driver.install (FakeUsbDriver::tavoDriver, config);
    CXCUSB usb;
    EXPECT_FALSE (usb.Open (0));
    EXPECT_EQ (driver.state().checkedMajor, 4u);
    EXPECT_EQ (driver.state().checkedMinor, 0u);
    EXPECT_EQ (driver.state().openDevices, 0);
}

TEST_F (CXCUSBTest, AnIndexBeyondTheDevicesOrADeviceThatWillNotOpenFails)
{
    FakeTusbConfig none;
    none.deviceCount = 0;
    driver.install (FakeUsbDriver::tavoDriver, none);
    CXCUSB usb;
    EXPECT_FALSE (usb.Open (0));

    FakeTusbConfig refusing;
    refusing.openStatus = 0xE0001005;
    // This also clears the fake's record, open count included, so it must not be done while a
    // device is open: its handle would no longer be accepted.
    driver.configure (FakeUsbDriver::tavoDriver, refusing);
    EXPECT_FALSE (usb.Open (0)) << "a failed open is not reported as success";
    EXPECT_FALSE (usb.HasOpenDevice());

    driver.configure (FakeUsbDriver::tavoDriver, {});
    // The default configuration has one device, so index 1 is just past the end.
    EXPECT_FALSE (usb.Open (1));
    EXPECT_FALSE (usb.Open (-1));
}

TEST_F (CXCUSBTest, OpensTheDeviceAndRoundTripsTheRateThenClosesIt)
{
    FakeTusbConfig config;
    config.deviceCount = 2;
    config.currentRate = 44100;
    driver.install (FakeUsbDriver::tavoDriver, config);
    {
        CXCUSB usb;
        ASSERT_TRUE (usb.Open (1));
        EXPECT_EQ (usb.GetDeviceIndex(), 1);
        EXPECT_EQ (driver.state().lastOpenedIndex, 1u);
        EXPECT_EQ (driver.state().openDevices, 1);

        uint32_t rate = 0;
        EXPECT_EQ (usb.GetCurrentSampleRate (rate), 0u);
        EXPECT_EQ (rate, 44100u);
        EXPECT_EQ (usb.SetSampleRate (176400), 0u);
        EXPECT_EQ (usb.GetCurrentSampleRate (rate), 0u);
        EXPECT_EQ (rate, 176400u);
        // The fake does not know the rate 12345, and a refused change has to leave 176400 in
        // force.
        EXPECT_EQ (usb.SetSampleRate (12345), fakeTusbRateRejected);
        EXPECT_EQ (usb.GetCurrentSampleRate (rate), 0u);
        EXPECT_EQ (rate, 176400u);
    }
    // The state can still be read although usb is gone, because the driver object holds its own
    // handle on the library.
    EXPECT_EQ (driver.state().openDevices, 0) << "the destructor closes the device";
    EXPECT_TRUE (boxes.taken().empty());
}

TEST_F (CXCUSBTest, AMissingCustomIniIsReportedAndTheOpenGoesOn)
{
    FakeTusbConfig config;
    // Enumeration fails while opening by index still works, so a box appears and Open returns
    // true.
    config.enumerateStatus = 0xE0001006;
    driver.install (FakeUsbDriver::tavoDriver, config);
    CXCUSB usb;
    EXPECT_TRUE (usb.Open (0));
    ASSERT_EQ (boxes.taken().size(), 1u);
    EXPECT_EQ (boxes.taken()[0].title, "XC-USB");
    EXPECT_EQ (boxes.taken()[0].text, "Unable to locate \"custom.ini\" file!");
}

TEST_F (CXCUSBTest, TheThreePlacesAreTriedInOrder)
{
    auto at = [] (uint32_t rate) { FakeTusbConfig c; c.currentRate = rate; return c; };
    // Each call builds a new CXCUSB, so the search starts afresh. A result of 0 would mean that
    // nothing opened.
    auto rateSeen = []
    {
        CXCUSB usb;
        uint32_t rate = 0;
        if (usb.Open (0))
            usb.GetCurrentSampleRate (rate);
        return rate;
    };

    // Places are filled from the last to the first, so each new library must take over from the
    // one before. The rates tell which one was used.
    driver.install (FakeUsbDriver::xcUsbSecond, at (96000));
    EXPECT_EQ (rateSeen(), 96000u);
    driver.install (FakeUsbDriver::xcUsbFirst, at (88200));
    EXPECT_EQ (rateSeen(), 88200u);
    driver.install (FakeUsbDriver::tavoDriver, at (192000));
    EXPECT_EQ (rateSeen(), 192000u);

    EXPECT_EQ (tavo::usbDriverLibraryCandidates()[0].getFullPathName(),
               tavo::usbDriverBaseFolder().getFullPathName() + "/Varkworks/Tavo USB Audio Driver/libtavousbapi.so");
}

// There is no fixture here, as it would move the base folder. Fixtures that ran earlier in the
// same process must have put the default back when destroyed.
TEST (UsbDriverLocation, TheDefaultBaseIsOpt)
{
    EXPECT_EQ (tavo::usbDriverBaseFolder(), juce::File ("/opt"));
    EXPECT_EQ (tavo::usbDriverLibraryCandidates()[2], juce::File ("/opt/Varkworks/XC-USB Audio Driver/libxcusbaudapi.so"));
}
