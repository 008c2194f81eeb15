/*
 * Ties the parts of the simulated converter together behind one lock. Host bytes enter through
 * receive, are cut into messages by the framer and then change or read the registers, with answers
 * going to the outbox. pump moves the clock, the meters and the status reports on; both paths end
 * by flushing the outbox. Helpers such as handleMessage and pumpLocked expect the lock to be held
 * already. Whoever carries the bytes reports the start and end of a connection and collects drop
 * requests.
 */
#include "simulator/SimulatedDevice.h"

#include "devices/protocol/DeviceCommandCheck.h"
#include "platform/MillisecondClock.h"

#include <algorithm>

namespace tavo::sim
{
namespace
{
    // The signed difference stays right when the counter wraps, as long as the two times are less
    // than 2^31 ms, about 24 days, apart.
    bool reached (uint32_t now, uint32_t due) { return (int32_t) (now - due) >= 0; }

    /** The start of a range of the same length that is not the one asked for. */
    int otherRange (int first, int n)
    {
        // Takes the range right after the one asked for, or the one before it when that would pass
        // the end: a read of 1..31 is answered with 32..62.
        int other = first + n;
        if (other + n > reg::count)
            other = first - n;
        return std::max (0, other);
    }

    juce::String rangeText (int first, int n) { return juce::String (first) + ".." + juce::String (first + n - 1); }
} // namespace

SimulatedDevice::SimulatedDevice() : SimulatedDevice (Options {}) {}

SimulatedDevice::SimulatedDevice (const Options& options)
    : registers (options.identity)
    , streams (options.streamRate)
{
    outbox.setFaults (options.faults, tavo::millisecondCounter());
    // Starts from the status as it stands, so reportStatusIfChanged stays quiet until something
    // changes.
    std::copy_n (registers.data() + reg::adapterFlags, reportedStatus.size(), reportedStatus.begin());
}

void SimulatedDevice::setOutput (Output output)
{
    const juce::ScopedLock sl (lock);
    // Flushes run under the same lock, so no other thread is still inside the old sink once this
    // returns.
    outbox.setSink (std::move (output));
}

void SimulatedDevice::setMessageListener (MessageListener newListener)
{
    const juce::ScopedLock sl (lock);
    listener = std::move (newListener);
}

void SimulatedDevice::receive (const uint8_t* bytes, int length)
{
    const juce::ScopedLock sl (lock);
    const auto now = tavo::millisecondCounter();
    // All messages in one call share a single time, which the flush below uses too.
    framer.feed (bytes, length, [this, now] (const uint8_t* m, int n) { handleMessage (m, n, now); });
    outbox.flush (now);
}

void SimulatedDevice::handleMessage (const uint8_t* bytes, int length, uint32_t now)
{
    const auto hex = toHex (bytes, length);
    const auto message = decodeHostMessage (bytes, length);
    if (! message.has_value())
    {
        // Still recorded, but it changes nothing and gets no answer.
        record.add (hex, "not for this device (ignored)");
        note ("host: not for this device (ignored): " + hex);
        return;
    }

    auto summary = describe (*message);
    switch (message->kind)
    {
        case HostMessage::Kind::write:
            if (! registers.applyHostWrite (message->address, (uint8_t) message->value, now))
                summary << " (ignored)";
            break;
        case HostMessage::Kind::command:
            runCommand (*message, summary);
            break;
        case HostMessage::Kind::read:
        case HostMessage::Kind::answer:
        case HostMessage::Kind::unknown:
            break;
    }

    record.add (hex, summary);
    note ("host: " + summary);

    // Comes after the record and the note, so the log shows a request ahead of its answer.
    if (message->kind == HostMessage::Kind::read)
        answerRead (*message, now);
}

void SimulatedDevice::answerRead (const HostMessage& m, uint32_t now)
{
    int first = m.address;
    if (first >= reg::count)
        return;

    // The count field is one less than the number of registers wanted. The answer is cut at the
    // end of the register space and at the longest allowed answer, so it can be shorter than the
    // request.
    const int n = std::min ({ m.count + 1, reg::count - first, maxAnswerRegisters });
    if (outbox.getFaults().wrongRange)
        first = otherRange (first, n);

    // An answer goes back in the form of its request, except where the short form would read
    // back as a long one (start addresses whose bits 7..5 are all set) or cannot hold the range.
    const auto form = m.form == Form::shortForm && shortAnswerIsUnambiguous (first, n) ? Form::shortForm : Form::longForm;
    outbox.post (encodeAnswer (form, first, registers.data() + first, n), true, now);
    note ("device: answer " + rangeText (first, n) + (form == Form::longForm ? " (long)" : ""));
}

void SimulatedDevice::runCommand (const HostMessage& m, juce::String& summary)
{
    const auto c = (uint8_t) m.command;
    // In a command the address and value fields carry check bytes that depend on the command code.
    // Both must match, or the registers stay as they are.
    if (m.address != DeviceCommandCheck::addressByteFor (c) || m.value != DeviceCommandCheck::checkByteFor (c))
    {
        summary << " rejected (bad check byte)";
        return;
    }

    // Every code other than 1 that passes the check is taken as the goodbye, so a further command
    // would need a branch of its own.
    if (c == 1)
        registers.restoreMixerAndOutputs();
    else
        registers.set (reg::hostMode, reg::hostModeGone); // the host said goodbye: streams stop
}

void SimulatedDevice::sendBlock (int first, int count, uint32_t now)
{
    // There is no request whose form could be followed, so the short form is used whenever it is
    // unambiguous.
    const auto form = shortAnswerIsUnambiguous (first, count) ? Form::shortForm : Form::longForm;
    outbox.post (encodeAnswer (form, first, registers.data() + first, count), false, now);
}

void SimulatedDevice::reportStatusIfChanged (uint32_t now)
{
    // The lock status and measured rates have no block of their own in the stream: a change is
    // sent as it happens, so the host's adapter panel follows the locking steps.
    const auto* status = registers.data() + reg::adapterFlags;
    // Compares with the bytes last sent, not with the previous pump. A change made while the mode
    // sends no meters therefore goes out at the first pump in a metering mode, if it still stands.
    if (std::equal (reportedStatus.begin(), reportedStatus.end(), status))
        return;
    std::copy (status, status + reportedStatus.size(), reportedStatus.begin());
    sendBlock (reg::adapterFlags, (int) reportedStatus.size(), now);
}

void SimulatedDevice::pump()
{
    const juce::ScopedLock sl (lock);
    pumpLocked (tavo::millisecondCounter());
}

void SimulatedDevice::pumpLocked (uint32_t now)
{
    const auto faults = outbox.getFaults();
    // A negative dropAfterMs turns this off. Clearing connected makes it fire once per connection;
    // the connection itself ends only when the request is picked up through takeDropRequest.
    if (connected && faults.dropAfterMs >= 0 && reached (now, connectedAt + (uint32_t) faults.dropAfterMs))
    {
        connected = false;
        dropRequested = true;
        note ("device: dropping the connection (fault)");
    }

    // Runs before the status report, so a locking step is sent in the same pump that makes it.
    registers.advanceClock (now);
    const auto mode = registers.hostMode();
    if (StreamScheduler::modeSendsMeters (mode))
        reportStatusIfChanged (now);

    const auto due = streams.poll (mode, now);
    if (due.meters)
    {
        // Must come before the blocks, which are encoded from the registers as they stand. The RTA
        // blocks go out only along with meters.
        signal.update (registers, now);
        sendBlock (reg::meters, reg::metersEnd - reg::meters, now);
        if (due.rta)
        {
            sendBlock (reg::rtaLeft, 2 * reg::rtaBands, now);
            sendBlock (reg::rtaRight, 2 * reg::rtaBands, now);
        }
    }
    outbox.flush (now);
}

void SimulatedDevice::connectionOpened()
{
    const juce::ScopedLock sl (lock);
    connected = true;
    dropRequested = false;
    connectedAt = tavo::millisecondCounter();
    // The remains of a message cut off earlier must not run into the first one of this connection.
    framer.reset();
}

void SimulatedDevice::connectionClosed()
{
    const juce::ScopedLock sl (lock);
    connected = false;
    // Ends a metering mode, so the next host does not receive streams it has not asked for; other
    // modes are left alone.
    if (StreamScheduler::modeSendsMeters (registers.hostMode()))
        registers.set (reg::hostMode, reg::hostModeNone);
    outbox.clear();
    framer.reset();
}

bool SimulatedDevice::isConnected() const
{
    const juce::ScopedLock sl (lock);
    return connected;
}

void SimulatedDevice::requestDrop()
{
    const juce::ScopedLock sl (lock);
    dropRequested = true;
}

bool SimulatedDevice::takeDropRequest()
{
    const juce::ScopedLock sl (lock);
    // Reads and clears the flag in one step, so each request is handed out once.
    return std::exchange (dropRequested, false);
}

void SimulatedDevice::setFaults (const FaultOptions& faults)
{
    const juce::ScopedLock sl (lock);
    outbox.setFaults (faults, tavo::millisecondCounter());
}

FaultOptions SimulatedDevice::getFaults() const
{
    const juce::ScopedLock sl (lock);
    return outbox.getFaults();
}

void SimulatedDevice::setStreamRate (double blocksPerSecond)
{
    const juce::ScopedLock sl (lock);
    streams.setRate (blocksPerSecond);
}

void SimulatedDevice::setInputLevel (int channel, std::optional<double> dbfs)
{
    const juce::ScopedLock sl (lock);
    signal.setInputLevel (channel, dbfs);
}

uint8_t SimulatedDevice::getRegister (int address) const
{
    const juce::ScopedLock sl (lock);
    return registers.get (address);
}

void SimulatedDevice::setRegister (int address, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    registers.set (address, value);
}

Bytes SimulatedDevice::getRegisters (int first, int count) const
{
    const juce::ScopedLock sl (lock);
    Bytes out;
    for (int a = first; a < first + count; ++a)
        out.push_back (registers.get (a));
    return out;
}

uint16_t SimulatedDevice::getMeterWord (int channel) const
{
    const juce::ScopedLock sl (lock);
    const int a = reg::meters + 2 * channel;
    // Low byte first, as the signal model stores it: 0x00 followed by 0x40 is 0x4000, full scale.
    return (uint16_t) (registers.get (a) | (registers.get (a + 1) << 8));
}

void SimulatedDevice::updateSignals()
{
    const juce::ScopedLock sl (lock);
    // Refreshes meters and bands without sending anything, so they can be read with no stream
    // running.
    signal.update (registers, tavo::millisecondCounter());
}

IdentityOptions SimulatedDevice::getIdentity() const
{
    const juce::ScopedLock sl (lock);
    return registers.getIdentity();
}

void SimulatedDevice::note (const juce::String& line)
{
    // Runs with the lock held, so a listener must not wait for another thread that is calling into
    // this device.
    if (listener)
        listener (line);
}
} // namespace tavo::sim
