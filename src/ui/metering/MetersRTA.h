#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CMidiDevice;
class DevicePageOwner;

/** The analyser page of one device: 30 frequency bands per channel of the chosen source. */
class MetersRTA : public juce::Component,
                  private juce::Timer
{
public:
    MetersRTA (DevicePageOwner& owner, int deviceIndex);

    CMidiDevice* getDevice() const;

    /** The refresh, called by the main component on every tick while this page shows. */
    void timerCallback() override;

    void restoreSettings (juce::PropertySet& settings);
    void saveSettings (juce::PropertySet& settings) const;

    void paint (juce::Graphics& g) override;

    static constexpr int pageWidth = 1024;
    static constexpr int pageHeight = 718;

private:
    DevicePageOwner& owner;
    const int deviceIndex;
    int scale = 3;
    bool autoReset = true;
    int decayRate = 2;
};
