/*
 * Turns the device manager's timer ticks into blocking waits for one command. After a scan has
 * found devices, select picks one, and the waits run through waitUntil, which alternates service
 * rounds with the environment's idle. Answers come in through answerStored, which changes the
 * counter or flag that the waiting condition tests, so a device must be selected before read or
 * nextMeterBlock.
 */
#include "cli/Session.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/RegisterMap.h"
#include "platform/MillisecondClock.h"

#include <algorithm>

namespace tavo::cli
{
namespace
{
    constexpr juce::uint32 rescanMs = 2000;
    constexpr juce::uint32 askAgainMs = 500;

    // Clamped to between 1 ms and one day, so zero or negative seconds still give a limit of 1 ms.
    juce::uint32 msOf (double seconds) { return (juce::uint32) juce::jlimit (1.0, 86400000.0, seconds * 1000.0); }
    // Unsigned subtraction keeps the elapsed time right when the counter wraps past zero.
    juce::uint32 since (juce::uint32 start) { return tavo::millisecondCounter() - start; }
} // namespace

Session::Session (Environment& environment, juce::uint8 linkMask, const juce::String& tcpipAddress, double timeoutSeconds)
    : env (environment)
    , mask (linkMask)
    , address (tcpipAddress)
    , timeout (timeoutSeconds)
    , manager (std::make_unique<DeviceManager> (environment.links, static_cast<DeviceManagerHost&> (*this)))
{
}

Session::~Session()
{
    // Command 2 to every device, host mode 0 to every Tavo, links closed: the application's exit.
    manager.reset();
}

bool Session::scan()
{
    const auto start = tavo::millisecondCounter();
    for (;;)
    {
        manager->buildDeviceList();
        if (! manager->getActiveDevices().empty())
            return true;
        // Gives up when the next scan would start after the timeout: with 5 s and instant scans,
        // they run at 0, 2 and 4 s.
        if (since (start) + rescanMs > msOf (timeout))
            return false;

        const auto waitStart = tavo::millisecondCounter();
        while (since (waitStart) < rescanMs)
        {
            if (env.stopSignal() != 0)
                return false;
            env.idle();
        }
    }
}

const std::vector<CMidiDevice*>& Session::devices() const { return manager->getActiveDevices(); }

void Session::select (CMidiDevice& device)
{
    if (selected == &device)
        return;
    // The manager may have destroyed the old device, so it is touched only while still in the
    // active list.
    if (selected != nullptr && selectedIsActive())
        selected->RemoveListener (this);
    selected = &device;
    selected->AddListener (this);
}

void Session::answerStored (CSysExRegisters& device, uint16_t first, int)
{
    if (&device != selected)
        return;
    if (first == REG_METERS)
        ++meterBlocks;
    if ((int) first == pendingRead)
        readAnswered = true;
}

// Compares pointers without following them, so selected may already point to a destroyed device.
bool Session::selectedIsActive() const
{
    const auto& active = manager->getActiveDevices();
    return std::find (active.begin(), active.end(), selected) != active.end();
}

Session::Wait Session::serviceRound()
{
    manager->timerTick();
    if (selected != nullptr && ! selectedIsActive())
    {
        selected = nullptr; // the manager dropped and destroyed it
        return Wait::lost;
    }
    return Wait::done;
}

Session::Wait Session::waitUntil (const std::function<bool()>& done, double seconds)
{
    const auto start = tavo::millisecondCounter();
    for (;;)
    {
        if (done())
            return Wait::done;
        if (env.stopSignal() != 0)
            return Wait::interrupted;
        if (serviceRound() == Wait::lost)
            return Wait::lost;
        // Asked again after the round, so an answer arriving in the last round wins over the
        // timeout.
        if (done())
            return Wait::done;
        if (since (start) > msOf (seconds))
            return Wait::timedOut;
        env.idle();
    }
}

Session::Wait Session::read (int first, int last)
{
    if (selected == nullptr)
        return Wait::lost;
    if (last > 511 && ! selected->GetLongAddressing())
        return Wait::unreachable;

    // One clock for the whole read: the pieces share the timeout.
    const auto start = tavo::millisecondCounter();
    for (int from = first; from <= last;)
    {
        // Short messages carry at most 256 registers and start below 512; long ones go further.
        const bool longForm = from > 255 && selected->GetLongAddressing();
        // With long addressing, 0..2000 goes as 0-127, 128-255, 256-1279 and 1280-2000.
        const int to = std::min (last, from + (longForm ? 1023 : 127));

        pendingRead = from;
        readAnswered = false;

        Wait result = Wait::timedOut;
        while (result == Wait::timedOut && since (start) <= msOf (timeout))
        {
            selected->RequestRegisters ((uint16_t) from, (uint16_t) to);
            result = waitUntil ([this]
                                { return readAnswered; },
                                std::min (askAgainMs / 1000.0, timeout));
        }
        // No register has address -1, so a late answer sets no flag.
        pendingRead = -1;
        if (result != Wait::done)
            return result;
        from = to + 1;
    }
    return Wait::done;
}

Session::Wait Session::nextMeterBlock()
{
    // Only blocks arriving from here on end the wait.
    const int before = meterBlocks;
    return waitUntil ([this, before]
                      { return meterBlocks != before; },
                      timeout);
}

Session::Wait Session::serviceFor (double seconds)
{
    const auto result = waitUntil ([]
                                   { return false; },
                                   seconds);
    // The condition is never true, so running out of time is the normal end.
    return result == Wait::timedOut ? Wait::done : result;
}
} // namespace tavo::cli
