#include "ui/metering/MetersRTA.h"

#include "ui/DevicePageOwner.h"

MetersRTA::MetersRTA (DevicePageOwner& pageOwner, int index)
    : owner (pageOwner), deviceIndex (index)
{
    setOpaque (true);
    setSize (pageWidth, pageHeight);
}

CMidiDevice* MetersRTA::getDevice() const
{
    return owner.getDeviceAt (deviceIndex);
}

void MetersRTA::timerCallback()
{
}

void MetersRTA::restoreSettings (juce::PropertySet& settings)
{
    scale = settings.getIntValue ("RTAScale", 3);
    autoReset = settings.getIntValue ("RTAAutoReset", autoReset ? 1 : 0) != 0;
    decayRate = settings.getIntValue ("RTADecayRate", 1);
    if (decayRate < 1 || decayRate > 3)
        decayRate = 1;
}

void MetersRTA::saveSettings (juce::PropertySet& settings) const
{
    settings.setValue ("RTAScale", juce::String (scale));
    settings.setValue ("RTAAutoReset", juce::String (autoReset ? 1 : 0));
    settings.setValue ("RTADecayRate", juce::String (decayRate));
}

void MetersRTA::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}
