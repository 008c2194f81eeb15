#include "platform/midi/JuceMidiBackend.h"

#include "log/LoggedCondition.h"

namespace tavo
{
namespace
{
    // Forwards JUCE's callback with this wrapper as the source. JUCE destroys its input (and
    // waits for a callback in progress) before the wrapper's members go.
    class JuceInputPort : public MidiInputPort, private juce::MidiInputCallback
    {
    public:
        JuceInputPort (const juce::String& identifier, MidiInputPortCallback* cb) : callback (cb)
        {
            input = juce::MidiInput::openDevice (identifier, this);
        }

        ~JuceInputPort() override
        {
            if (input != nullptr)
                input->stop();
            input.reset();
        }

        bool isOpen() const { return input != nullptr; }
        void start() override { input->start(); }
        void stop() override { input->stop(); }
        juce::String getName() const override { return input->getName(); }
        juce::String getIdentifier() const override { return input->getIdentifier(); }

    private:
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
        {
            if (callback != nullptr)
                callback->handleIncomingMidiMessage (this, message);
        }

        MidiInputPortCallback* callback;
        std::unique_ptr<juce::MidiInput> input;
    };

    class JuceOutputPort : public MidiOutputPort
    {
    public:
        explicit JuceOutputPort (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}
        void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }
        juce::String getName() const override { return output->getName(); }
        juce::String getIdentifier() const override { return output->getIdentifier(); }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };

    /** A machine without the ALSA sequencer (a container, a server) has no MIDI ports: a state,
        noted in the log once, not an error that ALSA would print on the terminal at each scan. */
    bool systemHasMidi()
    {
#if JUCE_LINUX
        static LoggedCondition noSequencer;
        const bool present = juce::File ("/dev/snd/seq").exists();
        noSequencer.update (present ? juce::String() : "No MIDI sequencer (/dev/snd/seq): the MIDI link finds no ports");
        return present;
#else
        return true;
#endif
    }
} // namespace

juce::Array<juce::MidiDeviceInfo> JuceMidiBackend::getAvailableInputs()
{
    if (! systemHasMidi())
        return {};
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiBackend::getAvailableOutputs()
{
    if (! systemHasMidi())
        return {};
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiInputPort> JuceMidiBackend::openInput (const juce::String& identifier, MidiInputPortCallback* callback)
{
    auto port = std::make_unique<JuceInputPort> (identifier, callback);
    if (! port->isOpen())
        return nullptr;
    return port;
}

std::unique_ptr<MidiOutputPort> JuceMidiBackend::openOutput (const juce::String& identifier)
{
    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceOutputPort> (std::move (output));
    return nullptr;
}
} // namespace tavo
