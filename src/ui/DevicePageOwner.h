#pragma once

#include "settings/Page.h"
#include "ui/metering/RtaBallistics.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CMidiDevice;

/** What the toolbar items and the device pages need from the main component that holds them:
    the device behind a page, the page switch and the panel flags. Lets those panels be built and
    tested without the main window. */
class DevicePageOwner
{
public:
    virtual ~DevicePageOwner() = default;

    /** The active device at index, or nullptr (no device means an empty page). */
    virtual CMidiDevice* getDeviceAt (int index) = 0;

    /** The device whose page is shown, or nullptr. */
    virtual CMidiDevice* getCurrentDevice() = 0;

    /** Shows the analyser or the routing page. */
    virtual void setPage (tavo::Page page) = 0;

    virtual bool isAdapterShown() const = 0;
    virtual void setAdapterShown (bool shown) = 0;
    virtual bool isXBayShown() const = 0;
    virtual void setXBayShown (bool shown) = 0;

    /** Re-runs the layout of every routing page (after the adapter or XBay flag changed). */
    virtual void layoutDevicePages() = 0;

    /** Disables the rate selector for the USB hold-off: the current routing page re-enables it
        rateSelectorRestMs after the given time. */
    virtual void holdRateSelector (juce::ComboBox& selector, juce::uint32 now) = 0;

    static constexpr juce::uint32 rateSelectorRestMs = 2000;

    /** The analyser pages' peak hold and fall speed: one value for the pages of every device. */
    RtaBallistics& getRtaBallistics() noexcept { return rtaBallistics; }

private:
    RtaBallistics rtaBallistics;
};
