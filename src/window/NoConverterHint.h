#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the main window shows instead of a device page while no converter answers: the links
    the program looks on (and the TCP/IP address, if one is set), that nothing answered yet, a
    "Connection..." button and how to try the program with the simulator. */
class NoConverterHint : public juce::Component
{
public:
    /** onConnection opens the Connection dialog. */
    explicit NoConverterHint (std::function<void()> onConnection);

    /** Names the links of the link mask and the fixed TCP/IP address (empty: the local subnet). */
    void setSearch (juce::uint8 linkMask, const juce::String& tcpipAddress);

    /** "Looking for a Tavo converter on USB, Dante and TCP/IP at 192.168.1.20." */
    static juce::String searchText (juce::uint8 linkMask, const juce::String& tcpipAddress);

    juce::TextButton& getConnectionButton() noexcept { return connectionButton; }
    juce::String getText() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label title, search, nothing, simulator;
    juce::TextButton connectionButton { "Connection..." };
};
