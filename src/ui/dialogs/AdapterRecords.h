#pragma once

#include "devices/protocol/CardCodes.h"

#include <juce_core/juce_core.h>

#include <array>

class CMixerAPI;

/** What the kernel mixer driver keeps for one PCIe/Thunderbolt adapter, as the adapter settings
    dialog edits it. */
struct AdapterRecord
{
    bool present = false;
    bool configurable = false;       // the driver takes a configuration word for it
    juce::uint8 order = 0;           // position 0..7: the driver numbers adapters in this order
    juce::uint8 channelMode = 0;     // 2, 4, 8, 16, 24 or 32
    juce::uint8 deviceChannelCode = 0;
    juce::uint8 fixedMode = 0;
    juce::uint8 upperBits = 0;       // bits 28..30 of the word, written back unchanged
    bool autoSupported = false;      // Thunderbolt adapters choose their channel mode
    bool autoMode = false;
    juce::uint8 deviceChannelMode = 2;
    juce::uint8 maxChannels = 32;
    juce::uint16 modelCode = 0;
    juce::String name, via;
};

/** The eight adapter records: read from the driver when built, written back by save(). */
class AdapterRecords
{
public:
    static constexpr int maxAdapters = 8;
    static constexpr juce::uint32 unconfigured = tavo::noCardSetting; // the driver holds no word

    explicit AdapterRecords (CMixerAPI& mixer);

    AdapterRecord& operator[] (int adapter) { return records[(size_t) adapter]; }
    const AdapterRecord& operator[] (int adapter) const { return records[(size_t) adapter]; }

    /** The lowest present adapter listed at the position; -1 when none. */
    int findAt (int position) const;

    /** "2: XC-TB via Thunderbolt (...)", or empty when no adapter is listed at the position. */
    juce::String positionText (int position) const;

    /** Moves the adapter one position up (-1) or down (+1), trading places with the adapter
        listed there. False at the ends of the list. */
    bool move (int adapter, int step);

    /** The configuration word of a record; its fixed-mode bit and device channel code are
        stored back into it. */
    static juce::uint32 makeWord (AdapterRecord& record);

    /** Writes the word of every adapter the driver takes one for, where it differs from what
        the driver holds; with resetToUnconfigured, unconfigured instead (the driver's defaults). */
    void save (bool resetToUnconfigured);

    /** Major version of the driver (top byte of its version word), as the adapter reports it. */
    int driverMajor (int adapter) const;

    /** Asks the converter behind the adapter to show itself, where its model can. */
    void identify (int adapter);

private:
    juce::uint32 control (int adapter, int line, int number) const;
    void read (int adapter);

    CMixerAPI& mixer;
    std::array<AdapterRecord, maxAdapters> records;
};
