#pragma once

#include "devices/manager/DeviceManager.h"

#include <functional>
#include <iosfwd>
#include <memory>

class CMidiDevice;

namespace tavo::cli
{
/** What tavoctl runs on: the links, where its output goes, how time passes between service
    rounds, and whether a signal asked it to stop. The program gives the system's links and
    sleeps; tests give simulated links and move a manual clock. */
struct Environment
{
    LinkFactory& links;
    std::ostream& out;
    std::ostream& err;
    /** Called between service rounds: sleeps a few milliseconds, or lets simulated time pass. */
    std::function<void()> idle;
    /** The signal that asked the program to stop (SIGINT, SIGTERM), or 0. */
    std::function<int()> stopSignal;
    /** The application's settings file, read for the links and the TCP/IP address. */
    juce::File settingsFile;
    /** The TCP/IP redirector's port when another program holds it, else 0; unset where nobody
        can tell. */
    std::function<int()> heldRedirectorPort = {};
};

/** The devices of one run of tavoctl: the device manager of the application with this program
    as its host. Scans the links, services the devices while a command waits for them, and on
    destruction tells every device goodbye exactly as the application does at exit. */
class Session : private DeviceManagerHost, private RegisterListener
{
public:
    Session (Environment& environment, juce::uint8 linkMask, const juce::String& tcpipAddress, double timeoutSeconds);
    ~Session() override;

    /** Scans, and scans again every 2 seconds while nothing is found, until the timeout.
        False when no device was found (or a signal came). */
    bool scan();

    const std::vector<CMidiDevice*>& devices() const;

    /** Makes device the one the commands below work on, and watches its answers. */
    void select (CMidiDevice& device);

    enum class Wait
    {
        done,
        timedOut,    // no answer within the timeout
        lost,        // the device was dropped: it stopped answering
        interrupted, // a signal asked the program to stop
        unreachable  // registers above 511 on firmware without long addressing
    };

    /** Services the devices until done() is true, the timeout passes with nothing from the
        device, the device is lost, or a signal comes. */
    Wait waitUntil (const std::function<bool()>& done, double seconds);

    /** Reads first..last from the selected device into its image (in pieces), asking again
        every 500 ms, until the timeout. Short messages reach registers up to 511 only. */
    Wait read (int first, int last);

    /** Waits for the next meter block from the selected device. */
    Wait nextMeterBlock();

    /** Lets the device's streams run for a while, servicing; lost or interrupted end it early. */
    Wait serviceFor (double seconds);

    int meterBlockCount() const noexcept { return meterBlocks; }
    double timeoutSeconds() const noexcept { return timeout; }
    Environment& environment() noexcept { return env; }

private:
    // RegisterListener: counts meter blocks and notices the answer a read waits for.
    void answerStored (CSysExRegisters& device, uint16_t first, int count) override;
    bool selectedIsActive() const;
    Wait serviceRound();

    // DeviceManagerHost
    juce::uint8 getValidConnections() override { return mask; }
    void setValidConnections (juce::uint8 newMask) override { mask = newMask; }
    juce::String getTcpipAddress() override { return address; }
    void setNumConnections (juce::uint8) override {}
    void setConnectionRecord (int, const ConnectionRecord&) override {}
    bool isShowingAnalyserPage() override { return false; }
    bool isMinimised() override { return false; }
    void refreshMainComponent() override {}

    Environment& env;
    juce::uint8 mask;
    juce::String address;
    double timeout;
    std::unique_ptr<DeviceManager> manager;
    CMidiDevice* selected = nullptr;
    int meterBlocks = 0;
    int pendingRead = -1;
    bool readAnswered = false;
};
} // namespace tavo::cli
