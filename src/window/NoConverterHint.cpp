/*
 * Lays out a panel of four labels and one button. The constructor sets the three fixed texts,
 * while the search line stays empty until setSearch fills it with the sentence that searchText
 * makes from the link mask and the address. The button only runs the function handed to the
 * constructor.
 */
#include "window/NoConverterHint.h"

#include "devices/manager/CMidiConnections.h"
#include "settings/SettingsReaders.h"

NoConverterHint::NoConverterHint (std::function<void()> onConnection)
{
    // An opaque component has to paint its whole area, which paint does with a single fill.
    setOpaque (true);
    title.setText ("No converter found", juce::dontSendNotification);
    title.setFont (juce::Font (22.0f, juce::Font::bold));
    nothing.setText ("Nothing has answered yet. Check that the converter is switched on and connected, or choose "
                     "the links to look on:",
                     juce::dontSendNotification);
    simulator.setText ("No converter at hand? Try the program with the simulated one: ./run in the source folder, "
                       "or tavo-sim --tcp 127.0.0.1 with TCP/IP at the address 127.0.0.1.",
                       juce::dontSendNotification);
    for (auto* label : { &title, &search, &nothing, &simulator })
    {
        if (label != &title)
            label->setFont (juce::Font (16.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colour (0xffe0e0e0));
        label->setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (*label);
    }
    // Comes after the loop, which would otherwise set the common text colour over it.
    simulator.setColour (juce::Label::textColourId, juce::Colour (0xffaeaeae));

    connectionButton.onClick = std::move (onConnection);
    addAndMakeVisible (connectionButton);
}

juce::String NoConverterHint::searchText (juce::uint8 linkMask, const juce::String& tcpipAddress)
{
    // The links named come from the mask linksToScan returns, not from the one passed in.
    const auto mask = tavo::settingsKeys::linksToScan (linkMask);
    juce::StringArray links;
    if ((mask & CMidiConnections::midiPortsBit) != 0)
        links.add ("USB");
    if ((mask & CMidiConnections::pcieBit) != 0)
        links.add ("Thunderbolt");
    if ((mask & CMidiConnections::danteBit) != 0)
        links.add ("Dante");
    // An address of blanks only counts as none.
    if ((mask & CMidiConnections::tcpipBit) != 0)
        links.add (tcpipAddress.trim().isNotEmpty() ? "TCP/IP at " + tcpipAddress.trim() : "TCP/IP on the local subnet");

    if (links.isEmpty())
        return "No link is switched on: Tavo Remote is not looking for a converter.";

    // Two links give "USB and Dante"; three give "USB, Dante and TCP/IP at ...", since only the
    // last one is joined with " and ".
    auto list = links[0];
    for (int i = 1; i < links.size(); ++i)
        list << (i == links.size() - 1 ? " and " : ", ") << links[i];
    return "Tavo Remote is looking for a Tavo converter on " + list + ".";
}

void NoConverterHint::setSearch (juce::uint8 linkMask, const juce::String& tcpipAddress)
{
    const auto text = searchText (linkMask, tcpipAddress);
    if (search.getText() != text)
        search.setText (text, juce::dontSendNotification);
}

juce::String NoConverterHint::getText() const
{
    return title.getText() + "\n" + search.getText() + "\n" + nothing.getText() + "\n" + simulator.getText();
}

void NoConverterHint::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f3f));
}

void NoConverterHint::resized()
{
    // The strips and gaps below add up to 186 pixels; with the 36 pixel margins the panel needs a
    // height of 258, and in a lower one the last strips shrink or vanish.
    auto area = getLocalBounds().reduced (40, 36);
    title.setBounds (area.removeFromTop (34));
    area.removeFromTop (8);
    search.setBounds (area.removeFromTop (26));
    nothing.setBounds (area.removeFromTop (26));
    area.removeFromTop (10);
    connectionButton.setBounds (area.removeFromTop (30).withWidth (140).withX (area.getX() + 4));
    area.removeFromTop (26);
    simulator.setBounds (area.removeFromTop (26));
}
