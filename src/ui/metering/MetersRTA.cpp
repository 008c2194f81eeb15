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

void MetersRTA::restoreSettings (juce::PropertySet& properties)
{
    scale = properties.getIntValue ("RTAScale", 3);
    autoReset = properties.getIntValue ("RTAAutoReset", autoReset ? 1 : 0) != 0;
    decayRate = properties.getIntValue ("RTADecayRate", 1);
    if (decayRate < 1 || decayRate > 3)
        decayRate = 1;
}

void MetersRTA::saveSettings (juce::PropertySet& properties) const
{
    properties.setValue ("RTAScale", juce::String (scale));
    properties.setValue ("RTAAutoReset", juce::String (autoReset ? 1 : 0));
    properties.setValue ("RTADecayRate", juce::String (decayRate));
}

void MetersRTA::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}
