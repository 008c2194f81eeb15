#pragma once

#include "ui/attachments/ControlAttachments.h"
#include "ui/controls/Indicator.h"
#include "ui/controls/SliderFaderBitmap.h"
#include "ui/controls/VarkButton.h"
#include "ui/metering/MeterSource.h"
#include "ui/metering/RTAMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class CMidiDevice;
class DevicePageOwner;

/** The analyser page of one device: 30 frequency bands per channel of the chosen stereo source,
    a display gain in 3 dB steps, peak hold and fall speed, and the Monitor Out and Phones volume
    faders with their mutes. The device computes the bands; the page reads them on every tick. */
class MetersRTA : public juce::Component,
                  public MeterSelector,
                  private juce::Timer,
                  private juce::Button::Listener
{
public:
    MetersRTA (DevicePageOwner& owner, int deviceIndex);
    ~MetersRTA() override;

    CMidiDevice* getDevice() const;

    /** The refresh, called by the main component on every tick while this page shows. */
    void timerCallback() override;

    void restoreSettings (juce::PropertySet& settings);
    void saveSettings (juce::PropertySet& settings) const;

    int getSelectedSource() override { return meterSource; }
    int getScale() const noexcept { return scale; }

    /** Makes the port the analysed source: the source button names it and the device is told
        (the source popup's choice ends here). */
    void chooseSource (int port);

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int pageWidth = 1024;
    static constexpr int pageHeight = 718;
    static constexpr int numBands = 30;
    static constexpr int minScale = 0, maxScale = 30, scaleStep = 3;

    std::array<RTAMeter, numBands> leftBands, rightBands;
    juce::TextButton sourceButton, resetButton, autoButton, manualButton, slowButton, mediumButton, fastButton;
    juce::ImageButton plusButton, minusButton;
    juce::Label peakHoldLabel, decayLabel;

    /** Monitor Out (0) and Phones (1). */
    struct Output
    {
        SliderFaderBitmap fader;
        Indicator readout, name;
        VarkButton mute { "M" };
        // The output's analog level and its mute, both sides; declared after the controls, so
        // they let go of them first.
        std::unique_ptr<tavo::attachments::FaderAttachment> level;
        std::unique_ptr<tavo::attachments::ToggleAttachment> muted;
    };
    std::array<Output, 2> outputs;

private:
    void levelMoved (int k, double dB);
    void muteToggled (int k, bool on);
    void buttonClicked (juce::Button*) override;
    void setScale (int newScale);
    void showOutput (int k, CMidiDevice& d);
    void nameSourceFromDevice (CMidiDevice& d);

    DevicePageOwner& owner;
    const int deviceIndex;
    int scale = 3;
    float scaleGain = 1.0f;
    int meterSource = 2;
    juce::Image frequencyScale;
};
