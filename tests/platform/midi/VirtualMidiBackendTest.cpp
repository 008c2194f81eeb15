/*
 * Checks a MIDI backend whose ports the test creates and feeds itself. Bytes sent to an input are
 * joined into messages and handed to the callback on the backend's own thread. A test therefore
 * sends, calls waitUntilIdle and only then looks at what the Recorder holds.
 */
#include "platform/midi/VirtualMidiBackend.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<uint8_t>;

// Adds one entry to each vector per message, so equal indexes belong together. The vectors are
// filled on the delivery thread and read on the test's thread, hence the lock.
struct Recorder : tavo::MidiInputPortCallback
{
    void handleIncomingMidiMessage (tavo::MidiInputPort* source, const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl (lock);
        sources.push_back (source);
        threads.push_back (juce::Thread::getCurrentThreadId());
        messages.emplace_back (message.getRawData(), message.getRawData() + message.getRawDataSize());
    }

    juce::CriticalSection lock;
    std::vector<tavo::MidiInputPort*> sources;
    std::vector<juce::Thread::ThreadID> threads;
    std::vector<Bytes> messages;
};
} // namespace

TEST (VirtualMidiBackend, DeliversToStartedInputsOnItsOwnThreadAndJoinsSplitSysEx)
{
    tavo::VirtualMidiBackend backend;
    const auto in = backend.addInput ("Tavo In");
    const auto out = backend.addOutput ("Tavo Out");
    ASSERT_EQ (backend.getAvailableInputs().size(), 1);
    EXPECT_EQ (backend.getAvailableInputs()[0].name, "Tavo In");
    EXPECT_EQ (backend.openInput (out, nullptr), nullptr) << "an output is no input";

    Recorder recorder;
    auto input = backend.openInput (in, &recorder);
    ASSERT_NE (input, nullptr);

    const Bytes first { 0xF0, 0x01, 0xF7 };
    backend.sendBytesToInput (in, first.data(), 3);
    ASSERT_TRUE (backend.waitUntilIdle (5000));
    EXPECT_TRUE (recorder.messages.empty()) << "not started yet";

    input->start();
    // 0x33 is a data byte outside any message and is dropped. F0 02 03 F7 is complete. F0 04 stays
    // open until the next call brings 05 F7, which makes F0 04 05 F7.
    const Bytes stream { 0x33, 0xF0, 0x02, 0x03, 0xF7, 0xF0, 0x04 };
    backend.sendBytesToInput (in, stream.data(), (int) stream.size());
    const Bytes rest { 0x05, 0xF7 };
    backend.sendBytesToInput (in, rest.data(), (int) rest.size());
    ASSERT_TRUE (backend.waitUntilIdle (5000));

    const juce::ScopedLock sl (recorder.lock);
    EXPECT_EQ (recorder.messages, (std::vector<Bytes> { { 0xF0, 0x02, 0x03, 0xF7 }, { 0xF0, 0x04, 0x05, 0xF7 } }));
    ASSERT_EQ (recorder.threads.size(), 2u);
    EXPECT_EQ (recorder.threads[0], backend.getDeliveryThreadId());
    EXPECT_NE (recorder.threads[0], juce::Thread::getCurrentThreadId());
    EXPECT_EQ (recorder.sources[0], input.get());
}

TEST (VirtualMidiBackend, OutputsReachTheirHandlerAndClosedInputsHearNothing)
{
    tavo::VirtualMidiBackend backend;
    const auto in = backend.addInput ("Tavo In");
    const auto out = backend.addOutput ("Tavo Out");
    Recorder recorder;
    // Loops the output back into the input, so a single sendMessageNow exercises both the handler
    // and the delivery.
    backend.setOutputHandler (out, [&] (const juce::MidiMessage& m) { backend.sendToInput (in, m); });

    auto output = backend.openOutput (out);
    ASSERT_NE (output, nullptr);
    {
        // input lives only to the end of this block; destroying it closes the port before the
        // second message is sent.
        auto input = backend.openInput (in, &recorder);
        input->start();
        output->sendMessageNow (juce::MidiMessage (0x90, 60, 100));
        ASSERT_TRUE (backend.waitUntilIdle (5000));
    }
    output->sendMessageNow (juce::MidiMessage (0x80, 60, 0));
    ASSERT_TRUE (backend.waitUntilIdle (5000));
    // The note-off still went through the handler to sendToInput, but no open input was there to
    // receive it.
    EXPECT_EQ (recorder.messages, (std::vector<Bytes> { { 0x90, 60, 100 } }));

    backend.setOpenFails (out, true);
    EXPECT_EQ (backend.openOutput (out), nullptr);
    // The refused open is not counted, which leaves the one made at the top.
    EXPECT_EQ (backend.getOpenCount (out), 1);
}
