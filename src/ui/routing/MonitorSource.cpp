#include "ui/routing/MonitorSource.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/LevelCodes.h"
#include "devices/protocol/RegisterAddresses.h"
#include "platform/MillisecondClock.h"
#include "ui/DevicePageOwner.h"

MonitorSource::MonitorSource (DevicePageOwner& pageOwner, int index)
    : owner (pageOwner), deviceIndex (index), adapter ([this] { return getDevice(); })
{
    setOpaque (true);
    addChildComponent (adapter);
    for (auto& meter : meters)
        addAndMakeVisible (meter);
    layout();
}

CMidiDevice* MonitorSource::getDevice() const
{
    return owner.getDeviceAt (deviceIndex);
}

void MonitorSource::layout()
{
    adapter.setVisible (owner.isAdapterShown());
    const int adapterArea = owner.isAdapterShown() ? adapterWidth : 0;
    setSize (adapterArea + 28 * 48 + 3, pageHeight);
    resized();
    repaint();
}

void MonitorSource::refresh()
{
    releaseRateSelectorWhenDue();

    auto* device = getDevice();
    if (device == nullptr)
        return;

    if (adapter.isVisible())
        adapter.refresh();

    for (int c = 0; c < numMeters; ++c)
    {
        const auto address = tavo::meterAddress (c);
        const auto low = device->GetRegister (address), high = device->GetRegister (address + 1);
        meters[(size_t) c].setLevel (tavo::meterLevel (low, high));
        meters[(size_t) c].setClip (tavo::meterClipped (high));
    }
}

void MonitorSource::releaseRateSelectorWhenDue()
{
    if (rateSelectorHeldAt != 0 && tavo::millisecondCounter() - rateSelectorHeldAt > DevicePageOwner::rateSelectorRestMs)
    {
        if (heldRateSelector != nullptr)
            heldRateSelector->setEnabled (true);
        heldRateSelector = nullptr;
        rateSelectorHeldAt = 0;
    }
}

void MonitorSource::resized()
{
    // The level meters of every input and output channel, in two rows beside the adapter area.
    adapter.setTopLeftPosition (0, 0);
    const int left = (owner.isAdapterShown() ? adapterWidth : 0) + 20;
    for (int c = 0; c < numMeters; ++c)
    {
        const int row = c / 32, column = c % 32;
        meters[(size_t) c].setBounds (left + column * 28 + (column / 2) * 8, 40 + row * 210, 12, 150);
    }
}

void MonitorSource::holdRateSelector (juce::ComboBox& selector, juce::uint32 now)
{
    heldRateSelector = &selector;
    rateSelectorHeldAt = now;
}

void MonitorSource::saveLinkStates (juce::PropertySet& settings) const
{
    settings.setValue ("InputsLinkState", juce::String (linkMasks.inputs));
    settings.setValue ("OutputsLinkState", juce::String (linkMasks.outputs));
}

void MonitorSource::restoreLinkStates (juce::PropertySet& settings)
{
    linkMasks.inputs = (juce::uint32) settings.getValue ("InputsLinkState", "-1").getLargeIntValue();
    linkMasks.outputs = (juce::uint32) settings.getValue ("OutputsLinkState", "-1").getLargeIntValue();
}

void MonitorSource::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f3f));

    const int left = (owner.isAdapterShown() ? adapterWidth : 0) + 20;
    g.setColour (juce::Colour (0xffaeaeae));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("Inputs", left, 12, 200, 20, juce::Justification::centredLeft);
    g.drawText ("Outputs", left, 222, 200, 20, juce::Justification::centredLeft);
    for (int c = 0; c < numMeters; ++c)
    {
        const auto& m = meters[(size_t) c];
        g.drawText (juce::String (c % 32 + 1), m.getX() - 8, m.getBottom() + 2, 28, 14, juce::Justification::centred);
    }
}
