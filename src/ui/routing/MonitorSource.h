#pragma once

#include "scenes/SceneDocument.h"
#include "ui/adapter/Adapter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CMidiDevice;
class DevicePageOwner;
class MonitorSourceInputs;
class MonitorSourceOutputs;

/** The routing page of one device: its adapter panel at the left, and beside it the source
    strips (the mix of the selected output pair) above the output strips. The main component
    creates one per device page. */
class MonitorSource : public juce::Component
{
public:
    MonitorSource (DevicePageOwner& owner, int deviceIndex);
    ~MonitorSource() override;

    /** The device of this page, or nullptr when the index is out of range. */
    CMidiDevice* getDevice() const;

    /** The main component's flag that shows the expansion card's Play and Record lines. */
    bool isXBayShown() const;

    /** Re-runs the layout (after the adapter or XBay flag changed, or a panel's size did). */
    void layout();

    /** Mirrors the register image into the controls; called on every update tick: the adapter
        panel, then the outputs, then the inputs. */
    void refresh();

    Adapter& getAdapter() noexcept { return adapter; }
    MonitorSourceInputs& getInputsPanel() noexcept { return *inputs; }

    /** The outputs panel, which takes the routing keys. */
    MonitorSourceOutputs* getOutputsPanel() const noexcept { return outputs.get(); }

    /** Holds the rate selector disabled until 2000 ms after the given time. */
    void holdRateSelector (juce::ComboBox& selector, juce::uint32 now);

    /** Enables the held rate selector again once more than 2000 ms have passed. Done at the start
        of every refresh, and by the main component while the analyser page is shown (when this
        page is not refreshed), so the selector never stays disabled for longer. */
    void releaseRateSelectorWhenDue();

    /** Which source and output pairs are linked, one bit per pair, limited to the pairs that
        exist (14 sources, 20 outputs); scenes and the settings keep them. */
    scenes::LinkMasks getLinkMasks() const;
    /** Sets every pair's link flag and button from the masks. */
    void setLinkMasks (const scenes::LinkMasks& masks);
    juce::uint32 getInputsLinkState() const { return getLinkMasks().inputs; }
    juce::uint32 getOutputsLinkState() const { return getLinkMasks().outputs; }

    void saveLinkStates (juce::PropertySet& settings) const;
    void restoreLinkStates (juce::PropertySet& settings);

    void paint (juce::Graphics& g) override;

private:
    DevicePageOwner& owner;
    const int deviceIndex;
    juce::ComboBox* heldRateSelector = nullptr;
    juce::uint32 rateSelectorHeldAt = 0;
    Adapter adapter;
    std::unique_ptr<MonitorSourceInputs> inputs;
    std::unique_ptr<MonitorSourceOutputs> outputs;
    int inputsHeight = 0;
    bool laidOut = false;
};
