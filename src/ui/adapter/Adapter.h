#pragma once

#include "ui/attachments/ControlAttachments.h"
#include "ui/controls/Indicator.h"
#include "ui/controls/LevelBar.h"
#include "ui/controls/VarkButton.h"
#include "ui/controls/VarkComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CMidiDevice;

/** The column of device settings at the left of a routing page: sample clock (current source,
    measured rate, SynchroLock and its lock state, preferred source with the rate at each input),
    analog reference levels and digital I/O. Each control is attached to its device value: it
    shows the device's register image on every refresh and writes its value on a gesture; the
    device (found through the callback) may be absent, and then nothing is written. */
class Adapter : public juce::Component,
                private juce::Button::Listener
{
public:
    /** deviceOfPage finds the page's device, or nullptr. */
    explicit Adapter (std::function<CMidiDevice*()> deviceOfPage);
    ~Adapter() override;

    /** Brings every control in line with the device's registers. */
    void refresh();

    void visibilityChanged() override;
    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** What the lock status bar reads: "Unknown", "Disabled", "Locked", "Range" or "Working". */
    const juce::String& getLockStatusText() const noexcept { return lockStatusText; }

    /** The text a rate indicator shows: "96.0 kHz", "10.0 MHz", "50 Hz" or "Not Present". */
    static juce::String rateText (juce::uint32 hz);

    juce::Label sampleClockLabel, currentSourceLabel, measuredRateLabel, preferredClockLabel;
    Indicator currentSourceIndicator;
    VarkButton synchroLockButton { "SynchroLock" };
    LevelBar lockStatusBar;
    VarkButton preferredClockButtons[5];
    Indicator rateIndicators[5];
    juce::Label referenceLevelLabel, lineInTrimLabel, lineOutTrimLabel;
    VarkComboBox lineInTrimBox, lineOutTrimBox;
    juce::Label digitalIOLabel, opticalOutLabel, digitalInLabel, srcModeLabel;
    VarkComboBox opticalOutBox, digitalInBox;
    VarkButton srcModeButton { "On" }, swapABButton { "Swap A/B" };

private:
    void buttonClicked (juce::Button*) override;
    void chooseDigitalInput (int index);
    void showLockStatus (CMidiDevice& d, int source, bool lock);
    void setLockStatus (const juce::String& text, juce::uint32 background, juce::uint32 foreground, double proportion);
    void showRate (Indicator& indicator, juce::uint32 hz);
    void showSrcMode (bool on);

    std::function<CMidiDevice*()> device;
    // Declared after the controls, so they let go of them first.
    std::unique_ptr<tavo::attachments::ToggleAttachment> synchroLock, srcMode;
    std::unique_ptr<tavo::attachments::RadioAttachment> preferredClock;
    std::unique_ptr<tavo::attachments::ChoiceAttachment> lineInTrim, lineOutTrim, opticalOut, digitalIn;
    juce::uint8 lastLockStatus = 0xa5;
    bool showingDisabled = false;
    juce::String lockStatusText;
};
