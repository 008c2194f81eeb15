#pragma once

#include "devices/protocol/RegisterEvents.h"
#include "devices/protocol/RegisterMap.h"

#include <juce_core/juce_core.h>

#include <vector>

class CMidiDevice;

namespace tavo
{
/** Reads an open converter's value registers again in the background, so that what changes on
    the converter itself (its front panel, another computer) reaches the image: a full cycle every
    cycleMs, one read request at a time spread evenly over the cycle, never while the device waits
    for another answer, and not before the last one was answered (or answerWaitMs passed): a
    slow or silent converter is not sent a queue of requests. The answers are handled as any answer: the listeners hear each byte that
    differs from the image with the device-answer origin.

    Only the registers of the values the device has are read, neighbours within maxGap joined
    into one request of at most maxRead registers (a request and its answer cost some twenty
    bytes of framing). The plan is made again at the start of each cycle. */
class BackgroundRead : private RegisterListener
{
public:
    static constexpr juce::uint32 cycleMs = 2000;
    static constexpr juce::uint32 answerWaitMs = 1000;
    static constexpr int maxGap = 16;
    static constexpr int maxRead = 128;

    explicit BackgroundRead (CMidiDevice& device);
    ~BackgroundRead() override;

    /** One service tick: sends the next read when it is due. */
    void tick();

    /** The reads of one cycle for this device, in address order. */
    static std::vector<RegisterBlock> planFor (const CMidiDevice& device);

private:
    void answerStored (CSysExRegisters&, uint16_t first, int count) override;

    CMidiDevice& device;
    bool awaiting = false; // the last request has not been answered
    RegisterBlock asked {};
    juce::uint32 askedAt = 0;
    std::vector<RegisterBlock> plan;
    size_t next = 0;
    juce::uint32 cycleStart = 0;

    JUCE_DECLARE_NON_COPYABLE (BackgroundRead)
};
} // namespace tavo
