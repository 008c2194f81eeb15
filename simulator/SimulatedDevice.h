#pragma once

#include "simulator/Faults.h"
#include "simulator/MessageFramer.h"
#include "simulator/RegisterModel.h"
#include "simulator/SignalModel.h"
#include "simulator/StreamScheduler.h"
#include "simulator/WireRecord.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <optional>

namespace tavo::sim
{
/** The converter firmware: takes the host's bytes in, answers read requests (in the form they
    came in), applies writes and the two guarded device commands, and sends its meter and RTA
    blocks on its own as the host-mode register asks. Time comes from tavo::millisecondCounter(),
    so tests drive it with a manual clock; nothing here starts a thread or opens a port.
    Transports connect it to a link: they feed receive(), call pump() often, and carry what
    arrives at the output. All members are thread-safe; the output is called under the device's
    lock, from whichever thread called receive() or pump(). */
class SimulatedDevice
{
public:
    struct Options
    {
        IdentityOptions identity;
        double streamRate = 30.0; // meter (and RTA) blocks per second
        FaultOptions faults;
    };

    using Output = std::function<void (const uint8_t* bytes, int length)>;
    using MessageListener = std::function<void (const juce::String& line)>;

    SimulatedDevice();
    explicit SimulatedDevice (const Options& options);

    /** Where the device's bytes go. */
    void setOutput (Output output);

    /** One line per host message and per answer, for --verbose. */
    void setMessageListener (MessageListener listener);

    /** Bytes from the host, in pieces of any size. */
    void receive (const uint8_t* bytes, int length);
    void receive (const Bytes& bytes) { receive (bytes.data(), (int) bytes.size()); }

    /** Lets time pass: clock locking, due stream blocks, delayed answers, chunk tails, the
        drop fault. Call it every few milliseconds (threaded transports) or when a test moves
        its clock. */
    void pump();

    /** A transport reports that a host connected or went away. When a host goes away the
        streams stop (host mode 0) and what was not yet sent is forgotten. */
    void connectionOpened();
    void connectionClosed();
    bool isConnected() const;

    /** The drop fault asks the transport to cut the connection; the transport takes the request. */
    void requestDrop();
    bool takeDropRequest();

    void setFaults (const FaultOptions& faults);
    FaultOptions getFaults() const;
    void setStreamRate (double blocksPerSecond);

    /** Test handles on the signal and the registers (device-side access, no write rules). */
    void setInputLevel (int channel, std::optional<double> dbfs);
    uint8_t getRegister (int address) const;
    void setRegister (int address, uint8_t value);
    Bytes getRegisters (int first, int count) const;
    /** The 16-bit meter word of channel c (inputs 0..31, outputs 32..63) as last computed. */
    uint16_t getMeterWord (int channel) const;

    /** Computes the meters now, as a stream tick would, without sending anything. */
    void updateSignals();

    IdentityOptions getIdentity() const;
    WireRecord& getWireRecord() { return record; }

    /** Largest answer the device sends: a read of more registers is answered in part. */
    static constexpr int maxAnswerRegisters = 2048;

private:
    void handleMessage (const uint8_t* bytes, int length, uint32_t now);
    void answerRead (const HostMessage& m, uint32_t now);
    void runCommand (const HostMessage& m, juce::String& summary);
    void sendBlock (int first, int count, uint32_t now);
    void pumpLocked (uint32_t now);
    void reportStatusIfChanged (uint32_t now);
    void note (const juce::String& line);

    mutable juce::CriticalSection lock;
    RegisterModel registers;
    SignalModel signal;
    StreamScheduler streams;
    Outbox outbox;
    MessageFramer framer;
    WireRecord record;
    MessageListener listener;
    std::array<uint8_t, 4> reportedStatus {}; // registers 124..127 as last sent
    bool connected = false, dropRequested = false;
    uint32_t connectedAt = 0;
};
} // namespace tavo::sim
