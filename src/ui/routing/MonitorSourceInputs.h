#pragma once

#include "ui/attachments/ControlAttachments.h"
#include "ui/controls/Indicator.h"
#include "ui/controls/PannerSliderBitmap.h"
#include "ui/controls/SliderFaderBitmap.h"
#include "ui/controls/VarkButton.h"
#include "ui/metering/LevelMeter.h"
#include "ui/routing/LinkRow.h"
#include "ui/routing/RoutingTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class CMidiDevice;
class MonitorSource;

/** The source strips of a routing page: for every source channel a pan knob, level readout,
    meter, fader and mute button, and per source pair a link button and a name. The strips show
    and edit how each source feeds the output pair selected in the outputs panel: the fader sets
    the level, the knob the balance between the pair's two outputs. Everything is written through
    the device and read back from its register image on every refresh. */
class MonitorSourceInputs : public juce::Component,
                            private juce::Button::Listener
{
public:
    explicit MonitorSourceInputs (MonitorSource& owner);
    ~MonitorSourceInputs() override;

    /** Mirrors meters, visibility and the selected pair's mix from the device; with a mouse
        button held only meters and visibility move. */
    void refresh();

    /** The left device output of the selected output pair (even); the next refresh shows its mix. */
    void setSelectedOutput (juce::uint8 output);
    int getSelectedOutput() const noexcept { return selectedOutput; }

    /** Shows or hides the Play pairs for the expansion-card flag of the main component. */
    void setXBayShown (bool shown);

    /** Bit p set: pair p is linked. Setting updates the link buttons without notification. */
    juce::uint32 getLinkMask() const { return links.mask(); }
    void setLinkMask (juce::uint32 mask) { links.setMask (mask); }
    bool isLinked (int pair) const { return links.isLinked (pair); }

    void paint (juce::Graphics&) override;

    // The controls, for tests and benchmarks.
    PannerSliderBitmap& pan (int strip) { return strips[(size_t) strip].pan; }
    LevelMeter& meter (int strip) { return strips[(size_t) strip].meter; }
    Indicator& readout (int strip) { return strips[(size_t) strip].readout; }
    SliderFaderBitmap& fader (int strip) { return strips[(size_t) strip].fader; }
    VarkButton& mute (int strip) { return strips[(size_t) strip].mute; }
    juce::ImageButton& linkButton (int pair) { return pairs[(size_t) pair].link; }
    Indicator& name (int pair) { return pairs[(size_t) pair].name; }

    static constexpr int panelHeight = 285;

private:
    struct Strip
    {
        PannerSliderBitmap pan;
        LevelMeter meter;
        Indicator readout;
        SliderFaderBitmap fader;
        VarkButton mute { "M", "Mute source for selected output" };
        // Bound to the source's mix into the selected pair (gain and pan) and its mute; declared
        // after the controls, so they let go of them first.
        std::unique_ptr<tavo::attachments::FaderAttachment> gain;
        std::unique_ptr<tavo::attachments::KnobAttachment> balance;
        std::unique_ptr<tavo::attachments::ToggleAttachment> muted;
    };

    struct Pair
    {
        juce::ImageButton link;
        Indicator name;
    };

    void buildStrip (int s);
    void placePair (int pair, int column);
    void showPair (int pair, bool shown);
    /** Visibility, columns and width from the flags; runs the owner's layout when the width changed. */
    void applyLayout();
    /** Binds every strip's attachments to the selected output pair's values. */
    void bindStrips();
    void showMix (int s, tavo::values::Value mix);

    void applyStripGain (int s);
    void faderMoved (int s, double value);
    void panMoved (int s, double value);
    void buttonClicked (juce::Button*) override;
    void muteClicked (int s, bool on);

    MonitorSource& owner;
    static constexpr int stripCount = tavo::routing::inputs::strips;
    int visibleStrips = stripCount, gapStrips = 0, gapPairsAt = 0;
    juce::uint8 selectedOutput = 0;
    bool phonesShown = true, adatOutMode = false, xbayShown = false, adatInShown = false, play16 = true;
    std::array<Strip, tavo::routing::inputs::strips> strips;
    std::array<Pair, tavo::routing::inputs::pairs> pairs;
    LinkRow links { tavo::routing::inputs::pairs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonitorSourceInputs)
};
