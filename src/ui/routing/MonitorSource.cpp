#include "ui/routing/MonitorSource.h"

#include "platform/MillisecondClock.h"
#include "ui/DevicePageOwner.h"

MonitorSource::MonitorSource (DevicePageOwner& pageOwner, int index)
    : owner (pageOwner), deviceIndex (index)
{
    setOpaque (true);
    layout();
}

CMidiDevice* MonitorSource::getDevice() const
{
    return owner.getDeviceAt (deviceIndex);
}

void MonitorSource::layout()
{
    const int adapter = owner.isAdapterShown() ? adapterWidth : 0;
    setSize (adapter + 28 * 48 + 3, pageHeight);
}

void MonitorSource::refresh()
{
    if (rateSelectorHeldAt != 0 && tavo::millisecondCounter() - rateSelectorHeldAt > 2000)
    {
        if (heldRateSelector != nullptr)
            heldRateSelector->setEnabled (true);
        heldRateSelector = nullptr;
        rateSelectorHeldAt = 0;
    }
}

void MonitorSource::holdRateSelector (juce::ComboBox& selector, juce::uint32 now)
{
    heldRateSelector = &selector;
    rateSelectorHeldAt = now;
}

void MonitorSource::saveLinkStates (juce::PropertySet& properties) const
{
    properties.setValue ("InputsLinkState", juce::String (inputsLinkState));
    properties.setValue ("OutputsLinkState", juce::String (outputsLinkState));
}

void MonitorSource::restoreLinkStates (juce::PropertySet& properties)
{
    inputsLinkState = (juce::uint32) properties.getValue ("InputsLinkState", "-1").getLargeIntValue();
    outputsLinkState = (juce::uint32) properties.getValue ("OutputsLinkState", "-1").getLargeIntValue();
}

void MonitorSource::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f3f));
}
