/*
 * Puts a device's adapter panel and its two strip panels on one page and sizes the page to fit
 * them. The panels reach the device through the page, which looks it up by index at each call, so
 * a missing device shows up as nullptr. The update tick enters at refresh and goes on to the
 * panels, while a panel whose width changes calls back into layout. Link masks pass through here
 * between the panels and the settings or scenes.
 */
#include "ui/routing/MonitorSource.h"

#include "platform/MillisecondClock.h"
#include "ui/DevicePageOwner.h"
#include "settings/SettingsReaders.h"
#include "ui/routing/MonitorSourceInputs.h"
#include "ui/routing/MonitorSourceOutputs.h"
#include "ui/routing/RoutingTables.h"

namespace
{
// The shift is done in 64 bits so that 32 pairs would still be valid; 14 pairs give 0x3fff.
constexpr juce::uint32 maskOf (int pairs) { return (juce::uint32) ((1ull << pairs) - 1); }
constexpr juce::uint32 inputPairsMask = maskOf (tavo::routing::inputs::pairs);
constexpr juce::uint32 outputPairsMask = maskOf (tavo::routing::outputs::pairs);
} // namespace

MonitorSource::MonitorSource (DevicePageOwner& pageOwner, int index)
    : owner (pageOwner), deviceIndex (index), adapter ([this] { return getDevice(); })
{
    setOpaque (true);
    addChildComponent (adapter);
    inputs = std::make_unique<MonitorSourceInputs> (*this);
    inputsHeight = inputs->getHeight();
    outputs = std::make_unique<MonitorSourceOutputs> (*this);
    addAndMakeVisible (*inputs);
    addAndMakeVisible (*outputs);
    laidOut = true;
    layout();
}

MonitorSource::~MonitorSource()
{
    outputs.reset();
    inputs.reset();
}

CMidiDevice* MonitorSource::getDevice() const
{
    return owner.getDeviceAt (deviceIndex);
}

bool MonitorSource::isXBayShown() const
{
    return owner.isXBayShown();
}

void MonitorSource::layout()
{
    // The panels ask for a layout while they are built; the page lays out once both exist.
    if (! laidOut || inputs == nullptr || outputs == nullptr)
        return;

    const bool adapterShown = owner.isAdapterShown();
    // A changed flag makes the source panel resize and call layout again from inside this call.
    // The nested call finds the flag already stored and ends there. The widths are read only after
    // both panels have taken the flag.
    inputs->setXBayShown (owner.isXBayShown());
    outputs->setXBayShown (owner.isXBayShown());

    const int g = adapterShown ? adapter.getWidth() : 0;
    adapter.setVisible (adapterShown);
    adapter.setTopLeftPosition (0, 0);
    inputs->setBounds (g, 0, inputs->getWidth(), inputsHeight);
    outputs->setTopLeftPosition (g, inputsHeight);
    setSize (juce::jmax (inputs->getWidth(), outputs->getWidth()) + g,
             juce::jmax (inputsHeight + outputs->getHeight(), adapterShown ? adapter.getHeight() : 0));
    repaint();
}

void MonitorSource::refresh()
{
    // Comes before the device check, so a held selector is enabled again even when the device is
    // gone.
    releaseRateSelectorWhenDue();

    if (getDevice() == nullptr)
        return;

    if (adapter.isVisible())
        adapter.refresh();
    outputs->refresh();
    inputs->refresh();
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

void MonitorSource::holdRateSelector (juce::ComboBox& selector, juce::uint32 now)
{
    // Only notes the selector and the time; disabling it is left to the caller. The pointer is not
    // owned, so the selector must live until it is released. A further call restarts the wait.
    heldRateSelector = &selector;
    rateSelectorHeldAt = now;
}

scenes::LinkMasks MonitorSource::getLinkMasks() const
{
    return { inputs->getLinkMask() & inputPairsMask, outputs->getLinkMask() & outputPairsMask };
}

void MonitorSource::setLinkMasks (const scenes::LinkMasks& masks)
{
    inputs->setLinkMask (masks.inputs);
    outputs->setLinkMask (masks.outputs);
}

void MonitorSource::saveLinkStates (juce::PropertySet& settings) const
{
    namespace keys = tavo::settingsKeys;
    keys::writeLinkState (settings, keys::inputsLinkState, getInputsLinkState());
    keys::writeLinkState (settings, keys::outputsLinkState, getOutputsLinkState());
}

void MonitorSource::restoreLinkStates (juce::PropertySet& settings)
{
    namespace keys = tavo::settingsKeys;
    inputs->setLinkMask (keys::readLinkState (settings, keys::inputsLinkState));
    outputs->setLinkMask (keys::readLinkState (settings, keys::outputsLinkState));
}

void MonitorSource::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f3f));
}
