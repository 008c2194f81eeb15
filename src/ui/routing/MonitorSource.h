#pragma once

#include "scenes/SceneDocument.h"
#include "ui/adapter/Adapter.h"
#include "ui/metering/LevelMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class CMidiDevice;
class DevicePageOwner;

/** The routing page of one device: its adapter panel, the source strips of the selected output
    pair and the output strips. The main component creates one per device page. */
class MonitorSource : public juce::Component
{
public:
    MonitorSource (DevicePageOwner& owner, int deviceIndex);

    /** The device of this page, or nullptr when the index is out of range. */
    CMidiDevice* getDevice() const;

    /** Re-runs the layout (after the adapter or XBay flag changed). */
    void layout();

    /** Mirrors the register image into the controls; called on every update tick. */
    void refresh();

    Adapter& getAdapter() noexcept { return adapter; }

    /** The outputs panel that takes the routing keys, or nullptr while there is none. */
    juce::Component* getOutputsPanel() const noexcept { return nullptr; }

    /** Holds the rate selector disabled until 2000 ms after the given time. */
    void holdRateSelector (juce::ComboBox& selector, juce::uint32 now);

    /** Enables the held rate selector again once more than 2000 ms have passed. Done at the start
        of every refresh, and by the main component while the analyser page is shown (when this
        page is not refreshed), so the selector never stays disabled for longer. */
    void releaseRateSelectorWhenDue();

    /** Which source and output pairs are linked; scenes and the settings keep them. */
    scenes::LinkMasks& getLinkMasks() noexcept { return linkMasks; }
    juce::uint32 getInputsLinkState() const noexcept { return linkMasks.inputs; }
    juce::uint32 getOutputsLinkState() const noexcept { return linkMasks.outputs; }

    void saveLinkStates (juce::PropertySet& settings) const;
    void restoreLinkStates (juce::PropertySet& settings);

    void paint (juce::Graphics& g) override;

    void resized() override;

    static constexpr int numMeters = 64; // 32 inputs, then 32 outputs
    static constexpr int adapterWidth = 218;
    static constexpr int pageHeight = 468;

private:
    DevicePageOwner& owner;
    const int deviceIndex;
    juce::ComboBox* heldRateSelector = nullptr;
    juce::uint32 rateSelectorHeldAt = 0;
    Adapter adapter;
    std::array<LevelMeter, numMeters> meters;
    scenes::LinkMasks linkMasks;
};
