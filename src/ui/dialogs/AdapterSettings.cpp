/*
 * Lays out the dialog's controls and turns clicks into edits of the adapter records. Every click
 * arrives in buttonClicked(), which changes the selected record and then calls select() again
 * through reselect() where other controls depend on the change. The selection is kept as a driver
 * slot, not as a list position, so it stays on the same adapter when that adapter moves. Toggles
 * are set without notification, because the dialog listens to its own buttons and would otherwise
 * handle its own updates as clicks. Settings reach the driver through records.save() alone, just
 * before finish() ends the dialog.
 */
#include "ui/dialogs/AdapterSettings.h"

#include "ui/controls/SharedBoldFont.h"

namespace
{
const juce::Colour white (0xffffffff), buttonGrey (0xff4b4b4b);
} // namespace

AdapterSettings::AdapterSettings (CMixerAPI& mixer)
    : records (mixer)
{
    // Positions, shows and styles one control by its actual type, and registers this dialog as
    // listener on anything that is a button. A text button passes both the button and the text
    // button test. The destructor undoes the registration by walking the children.
    const auto place = [this] (juce::Component& c, int x, int y, int w, int h)
    {
        c.setBounds (x, y, w, h);
        addAndMakeVisible (c);
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            button->addListener (this);
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
            toggle->setColour (juce::ToggleButton::textColourId, white);
        if (auto* text = dynamic_cast<juce::TextButton*> (&c))
        {
            text->setColour (juce::TextButton::buttonColourId, buttonGrey);
            text->setColour (juce::TextButton::buttonOnColourId, buttonGrey);
            text->setColour (juce::TextButton::textColourOffId, white);
            text->setColour (juce::TextButton::textColourOnId, white);
        }
        if (auto* group = dynamic_cast<juce::GroupComponent*> (&c))
        {
            group->setColour (juce::GroupComponent::outlineColourId, juce::Colour (0x66ffffff));
            group->setColour (juce::GroupComponent::textColourId, white);
        }
    };

    adapterListGroup.setText ("Adapter List");
    place (adapterListGroup, 0, 4, 330, 234);
    for (int n = 0; n < AdapterRecords::maxAdapters; ++n)
    {
        positionButtons[n].setButtonText ("Adapter " + juce::String (n));
        // The controls all share one parent, so the three sets of radio toggles need different
        // group ids: 1 for positions, 2 for channels, 3 for device channels. With a shared id,
        // choosing a channel count would turn the chosen adapter off.
        positionButtons[n].setRadioGroupId (1);
        place (positionButtons[n], 15, 20 + 26 * n, 300, 24);
    }
    moveUpButton.setButtonText ("Move Up");
    place (moveUpButton, 239, 354, 85, 24);
    moveDownButton.setButtonText ("Move Down");
    place (moveDownButton, 239, 384, 85, 24);

    channelModeGroup.setText ("Channel Mode");
    place (channelModeGroup, 0, 240, 330, 106);
    autoButton.setButtonText ("Auto");
    place (autoButton, 15, 260, 97, 24);
    for (int k = 0; k < 6; ++k)
    {
        channelButtons[k].setButtonText (juce::String (channelValues[k]) + "-Channel");
        channelButtons[k].setRadioGroupId (2);
        // Fills two columns of three from top to bottom: k = 4, the 24-channel toggle, lands at x
        // 223 and y 260 + 26 * 1 = 286.
        place (channelButtons[k], k < 3 ? 119 : 223, 260 + 26 * (k % 3), 97, 24);
    }

    deviceChannelGroup.setText ("Device Channel Mode");
    place (deviceChannelGroup, 0, 352, 230, 56);
    for (int k = 0; k < 2; ++k)
    {
        deviceChannelButtons[k].setButtonText (juce::String (deviceChannelValues[k]) + "-Channel");
        deviceChannelButtons[k].setRadioGroupId (3);
        place (deviceChannelButtons[k], 15 + 104 * k, 372, 97, 24);
    }

    restartNoteLabel.setText ("Restart the computer for changes to take effect.", juce::dontSendNotification);
    restartNoteLabel.setFont (getSharedBoldFont());
    restartNoteLabel.setColour (juce::Label::textColourId, white);
    restartNoteLabel.setJustificationType (juce::Justification::centred);
    place (restartNoteLabel, 15, 408, 309, 40);

    cancelButton.setButtonText ("Cancel");
    place (cancelButton, 19, 446, 85, 24);
    saveButton.setButtonText ("Save");
    place (saveButton, 123, 446, 85, 24);
    restartButton.setButtonText ("Restart");
    place (restartButton, 227, 446, 85, 24);

    setSize (332, 478);

    // The rows need their texts and visibility before one is chosen. The first present slot is
    // selected by its order, since select() takes a list position; with no adapter present,
    // selected stays -1.
    updatePositionTexts();
    for (int i = 0; i < AdapterRecords::maxAdapters; ++i)
        if (records[i].present)
        {
            select (records[i].order);
            break;
        }
}

AdapterSettings::~AdapterSettings()
{
    // The buttons are members and still children here, as they are destroyed after this body has
    // run.
    for (auto* c : getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (c))
            button->removeListener (this);
}

void AdapterSettings::updatePositionTexts()
{
    for (int p = 0; p < AdapterRecords::maxAdapters; ++p)
    {
        const auto text = records.positionText (p);
        // Positions may have gaps, so a row without an adapter is hidden and the rows below it
        // keep their places.
        positionButtons[p].setVisible (text.isNotEmpty());
        if (text.isNotEmpty() && positionButtons[p].getButtonText() != text)
            positionButtons[p].setButtonText (text);
    }
}

// Makes the adapter at a list position the current one and refreshes the controls that depend on
// its record. A position without an adapter leaves the previous selection as it was.
void AdapterSettings::select (int position)
{
    const int adapter = records.findAt (position);
    if (adapter < 0)
        return;
    selected = adapter;
    auto& r = records[adapter];

    for (int p = 0; p < AdapterRecords::maxAdapters; ++p)
        positionButtons[p].setToggleState (p == position, juce::dontSendNotification);

    moveUpButton.setEnabled (r.order != 0);
    moveDownButton.setEnabled (r.order != AdapterRecords::maxAdapters - 1);

    autoButton.setEnabled (r.autoSupported);
    autoButton.setToggleState (r.autoMode, juce::dontSendNotification);
    showChannelToggles();
    channelModeGroup.setVisible (true);

    const bool newDriver = records.driverMajor (adapter) >= 3;
    const bool deviceModeShown = newDriver && r.channelMode >= 8;
    // Below 8 channels a driver of version 3 or later gets device channel mode 2, and this changes
    // the record, not just the display: going from 16 to 4 channels drops a chosen 8, and
    // returning to 16 does not bring it back. With an older driver the value read is kept, though
    // its toggles are hidden.
    if (newDriver && ! deviceModeShown)
        r.deviceChannelMode = 2;
    for (int k = 0; k < 2; ++k)
    {
        deviceChannelButtons[k].setToggleState (r.deviceChannelMode == deviceChannelValues[k], juce::dontSendNotification);
        deviceChannelButtons[k].setVisible (deviceModeShown);
    }
    deviceChannelGroup.setVisible (deviceModeShown);
}

void AdapterSettings::showChannelToggles()
{
    const auto& r = records[selected];
    for (int k = 0; k < 6; ++k)
    {
        // In Auto no channel toggle is on or can be pressed, but channelMode keeps its value and
        // shows again when Auto is turned off. A maxChannels of 16 hides the 24 and 32 toggles.
        channelButtons[k].setEnabled (! r.autoMode);
        channelButtons[k].setToggleState (! r.autoMode && r.channelMode == channelValues[k], juce::dontSendNotification);
        channelButtons[k].setVisible (channelValues[k] <= r.maxChannels);
    }
}

void AdapterSettings::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        return finish (1);
    if (button == &saveButton || button == &restartButton)
    {
        // Holding Ctrl while pressing Save or Restart discards the edits and resets the adapters
        // to unconfigured. Restart differs from Save just in the result, 3 instead of 2; the
        // computer is not restarted here.
        records.save (juce::ModifierKeys::currentModifiers.isCtrlDown());
        return finish (button == &saveButton ? 2 : 3);
    }

    // Choosing a radio toggle first turns the others of its group off, and each of those reports
    // a click too: only the toggle that is on now is acted on.
    if (button->getRadioGroupId() != 0 && ! button->getToggleState())
        return;

    for (int p = 0; p < AdapterRecords::maxAdapters; ++p)
        if (button == &positionButtons[p])
        {
            select (p);
            // select() may have kept the earlier adapter, so the converter is asked to identify
            // itself only if the selection really is at the row pressed.
            if (selected >= 0 && records[selected].order == p)
                records.identify (selected);
            return;
        }

    // The controls below edit the selected record, and -1 is no valid index into the records.
    if (selected < 0)
        return;
    auto& r = records[selected];

    if (button == &moveUpButton || button == &moveDownButton)
    {
        if (records.move (selected, button == &moveUpButton ? -1 : 1))
        {
            // Two rows may have traded texts, and the selected adapter now has another position:
            // moved up from 2, it is row 1 that must be on.
            updatePositionTexts();
            reselect();
        }
        return;
    }

    if (button == &autoButton)
    {
        r.autoMode = ! r.autoMode;
        autoButton.setToggleState (r.autoMode, juce::dontSendNotification);
        return reselect();
    }

    for (int k = 0; k < 6; ++k)
        if (button == &channelButtons[k])
        {
            if (! r.autoSupported)
            {
                autoButton.setToggleState (false, juce::dontSendNotification);
                autoButton.setEnabled (false);
            }
            r.channelMode = (juce::uint8) channelValues[k];
            // Selecting again also updates the device channel group, which depends on whether the
            // mode is at least 8.
            return reselect();
        }

    for (int k = 0; k < 2; ++k)
        if (button == &deviceChannelButtons[k])
        {
            r.deviceChannelMode = (juce::uint8) deviceChannelValues[k];
            for (int j = 0; j < 2; ++j)
                deviceChannelButtons[j].setToggleState (j == k, juce::dontSendNotification);
            return;
        }
}

void AdapterSettings::finish (int modalResult)
{
    // Stored before the modal state ends, so getResult() has it even when no dialog window
    // encloses this component.
    result = modalResult;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (modalResult);
}
