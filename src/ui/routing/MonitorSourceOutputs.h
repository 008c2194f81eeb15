#pragma once

#include "ui/attachments/ControlAttachments.h"
#include "ui/controls/Indicator.h"
#include "ui/controls/SliderFaderBitmap.h"
#include "ui/controls/VarkButton.h"
#include "ui/routing/LinkRow.h"
#include "ui/metering/LevelMeter.h"
#include "ui/routing/RoutingTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class CMidiDevice;
class MonitorSource;

/** The output strips of a routing page: per output channel a meter, volume fader and readout,
    mute and dim buttons; per output pair a link button, the Group A / Group B assignment and the
    pair's name, which selects the pair whose mix the source strips above edit. Monitor Out and
    Phones switch between the analog attenuator and the digital volume. "Group A" and "Group B"
    are master volumes and mutes of the pairs assigned to them. It takes the routing keys. */
class MonitorSourceOutputs : public juce::Component,
                             private juce::Button::Listener
{
public:
    explicit MonitorSourceOutputs (MonitorSource& owner);
    ~MonitorSourceOutputs() override;

    /** Mirrors meters, visibility, volumes, mutes, dims and groups from the device; with a mouse
        button held (or while a fader is being handled) only meters and visibility move. */
    void refresh();

    /** Shows or hides the Record pairs for the expansion-card flag of the main component. */
    void setXBayShown (bool shown);

    /** Selects a pair by its index (0..17); group pairs and the pair already selected are ignored. */
    void selectPair (int pair);
    int getSelectedPair() const noexcept { return selectedPair; }

    juce::uint32 getLinkMask() const;
    void setLinkMask (juce::uint32 mask);
    bool isLinked (int pair) const { return links.isLinked (pair); }
    bool isAnalog (int pair) const { return analog[(size_t) pair]; }
    bool isPairShown (int pair) const { return pairs[(size_t) pair].name.isVisible(); }

    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;

    // The controls, for tests and benchmarks; dim, group and analog buttons may be null.
    LevelMeter* meter (int strip) { return strips[(size_t) strip].meter.get(); }
    Indicator& readout (int strip) { return strips[(size_t) strip].readout; }
    SliderFaderBitmap& fader (int strip) { return strips[(size_t) strip].fader; }
    VarkButton* dim (int strip) { return strips[(size_t) strip].dim.get(); }
    VarkButton& mute (int strip) { return strips[(size_t) strip].mute; }
    juce::ImageButton& linkButton (int pair) { return pairs[(size_t) pair].link; }
    Indicator& name (int pair) { return pairs[(size_t) pair].name; }
    VarkButton* groupButton (int group, int pair) { return (group == 0 ? pairs[(size_t) pair].groupA : pairs[(size_t) pair].groupB).get(); }
    VarkButton* analogButton (int pair) { return pairs[(size_t) pair].analogSwitch.get(); }

private:
    struct Strip
    {
        std::unique_ptr<LevelMeter> meter;
        Indicator readout;
        SliderFaderBitmap fader;
        std::unique_ptr<VarkButton> dim;
        VarkButton mute { "M" };
        // Bound to the strip's volume (digital or analog), mute and dim; declared after the
        // controls, so they let go of them first.
        std::unique_ptr<tavo::attachments::FaderAttachment> volume;
        std::unique_ptr<tavo::attachments::ToggleAttachment> muted, dimmed;
    };

    struct Pair
    {
        juce::ImageButton link;
        Indicator name;
        std::unique_ptr<VarkButton> groupA, groupB, analogSwitch;
    };

    void buildStrip (int s);
    void buildPairButtons (int pair, int x0);
    void placePair (int pair, int column);
    void showPair (int pair, bool shown);
    bool isPairWanted (int pair) const;
    /** Visibility, columns, assignment rows and size from the flags. */
    void applyLayout();
    void setAnalog (int pair, bool on);
    void refreshStrip (const CMidiDevice& device, int s);

    tavo::attachments::DeviceSource deviceSource();
    void faderMoved (int s, double value);
    void buttonClicked (juce::Button*) override;
    void stripToggled (int s, bool dimButton, bool on);
    void groupClicked (int group, int pair);
    void stepSelectedFader (double dB);
    int nextShownPair (int from, int step) const;
    /** The group assignment rows, by the device's group enables. */
    bool groupAButtonsShown() const;
    bool groupBButtonsShown() const;

    MonitorSource& owner;
    static constexpr int stripCount = tavo::routing::outputs::strips;
    static constexpr int pairCount = tavo::routing::outputs::pairs;
    int visibleStrips = 0;
    int selectedPair = 0;
    bool xbayShown = false, phonesShown = true, adatOutMode = false, play16 = true, groupsSupported = false;
    juce::uint8 groupFlags = 0xA0; // the group enables last read; none read yet
    int nameRowY = 263;
    bool listenerIdle = false;
    juce::Slider* dragging = nullptr;      // the fader under the mouse
    juce::Slider* onlySelecting = nullptr; // the fader whose drag selected an analog pair
    std::array<Strip, tavo::routing::outputs::strips> strips;
    std::array<Pair, tavo::routing::outputs::pairs> pairs;
    std::array<bool, tavo::routing::outputs::pairs> analog {};
    LinkRow links { tavo::routing::outputs::pairs };
    std::array<int, tavo::routing::outputs::pairs> columns {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonitorSourceOutputs)
};
