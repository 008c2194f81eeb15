#pragma once

#include "devices/manager/ConnectionRecord.h"

/** What the device manager needs from its owner (the main window and the application's settings),
    so that it can be tested without either. */
class DeviceManagerHost
{
public:
    virtual ~DeviceManagerHost() = default;

    /** The link mask ("ValidConnections"). */
    virtual juce::uint8 getValidConnections() = 0;
    virtual void setValidConnections (juce::uint8 mask) = 0;

    /** The fixed TCP/IP address the user chose; empty to search the network. */
    virtual juce::String getTcpipAddress() = 0;

    virtual void setNumConnections (juce::uint8 count) = 0;
    virtual void setConnectionRecord (int slot, const ConnectionRecord& record) = 0;

    /** Whether the main component exists and shows page 1 (the analyser page). */
    virtual bool isShowingAnalyserPage() = 0;

    /** Whether the window's native peer exists and is minimised. */
    virtual bool isMinimised() = 0;

    /** Lets the main component refresh every panel from the register images. */
    virtual void refreshMainComponent() = 0;
};
