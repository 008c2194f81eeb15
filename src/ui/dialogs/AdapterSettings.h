#pragma once

#include "ui/dialogs/AdapterRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Adapter Settings" dialog: the order in which the driver numbers the PCIe/Thunderbolt
    adapters, the channels each presents ("Auto" on Thunderbolt adapters) and, where the firmware
    allows, the device channel mode. Read from the driver when built; written back only by
    "Save" or "Restart" (the driver applies it when it starts). Ends its dialog's modal loop with
    1 Cancel, 2 Save or 3 Restart. */
class AdapterSettings : public juce::Component,
                        private juce::Button::Listener
{
public:
    explicit AdapterSettings (CMixerAPI& mixer);
    ~AdapterSettings() override;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3f3f3f)); }
    void resized() override {}

    /** The adapter shown, -1 when none is present. */
    int getSelected() const noexcept { return selected; }
    AdapterRecords& getRecords() noexcept { return records; }
    /** The result the dialog ended with, 0 while it runs. */
    int getResult() const noexcept { return result; }

    static constexpr int channelValues[] = { 2, 4, 8, 16, 24, 32 };
    static constexpr int deviceChannelValues[] = { 2, 8 };

    juce::GroupComponent adapterListGroup, channelModeGroup, deviceChannelGroup;
    juce::ToggleButton positionButtons[AdapterRecords::maxAdapters];
    juce::ToggleButton autoButton, channelButtons[6], deviceChannelButtons[2];
    juce::TextButton moveUpButton, moveDownButton, cancelButton, saveButton, restartButton;
    juce::Label restartNoteLabel;

private:
    void buttonClicked (juce::Button* button) override;
    void select (int position);
    void reselect() { select (records[selected].order); }
    void updatePositionTexts();
    void showChannelToggles();
    void finish (int modalResult);

    AdapterRecords records;
    int selected = -1;
    int result = 0;
};
