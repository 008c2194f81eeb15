/*
 * Shows one button per named port in a modal dialog and ends the dialog with the index of the port
 * clicked. The constructor asks the selector which port to light, and a click stores the new index
 * before closing. The popup doesn't touch the device: the caller checks hasChoice and applies the
 * result.
 */
#include "ui/metering/PopupMeterSource.h"

namespace
{
struct Place
{
    int x, y, w;
};

// Where each port's button sits: two columns of named ports, then the ADAT groups.
constexpr Place places[16] = {
    { 16, 26, 100 }, { 16, 65, 100 },
    { 120, 26, 100 }, { 120, 65, 100 }, { 120, 143, 100 }, { 120, 182, 100 }, { 120, 221, 100 }, { 120, 104, 100 },
    { 237, 26, 55 }, { 237, 64, 55 }, { 237, 101, 55 }, { 237, 138, 55 },
    { 325, 26, 55 }, { 325, 64, 55 }, { 325, 101, 55 }, { 325, 138, 55 },
};
} // namespace

PopupMeterSource::PopupMeterSource (MeterSelector* s) : selector (s)
{
    // Added before the buttons, so the group frames lie behind them.
    for (auto* group : { &adatInGroup, &adatOutGroup })
        addAndMakeVisible (group);
    adatInGroup.setText ("ADAT In");
    adatInGroup.setBounds (226, 10, 79, 174);
    adatOutGroup.setText ("ADAT Out");
    adatOutGroup.setBounds (309, 10, 88, 174);

    // The index i is the port index, so places and the named ports must keep the same order.
    for (int i = 0; i < 16; ++i)
    {
        auto& b = buttons[i];
        b.setButtonText (tavo::meterports::named[i].button);
        b.setRadioGroupId (1);
        b.setClickingTogglesState (true);
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff555555));
        b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00ff00));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xfff5f5f5));
        b.setBounds (places[i].x, places[i].y, places[i].w, 35);
        b.addListener (this);
        addAndMakeVisible (b);
    }

    setSize (407, 268);
    // Without a selector, Line Out (2) is assumed. An index from 16 up has no button, so none is
    // lit.
    selectedIndex = selector != nullptr ? selector->getSelectedSource() : 2;
    if (juce::isPositiveAndBelow (selectedIndex, 16))
        buttons[selectedIndex].setToggleState (true, juce::dontSendNotification);
}

PopupMeterSource::~PopupMeterSource()
{
    for (auto& b : buttons)
        b.removeListener (this);
}

void PopupMeterSource::buttonClicked (juce::Button* button)
{
    // The radio group reports the button it turns off as clicked too; only the one on counts.
    if (! button->getToggleState())
        return;
    for (int i = 0; i < 16; ++i)
        if (button == &buttons[i])
            selectedIndex = i;
    // Set before the dialog ends, because the caller reads it afterwards. Clicking the port
    // already lit counts as a choice too.
    chosen = true;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (selectedIndex);
}
