#pragma once

#include "platform/xkmixer/XkMixerDriver.h"

#include <cstdint>
#include <memory>

/** The kernel mixer driver of PCIe and Thunderbolt cards: its handle and its requests. Up to
    eight cards, each with a MIDI byte channel and a set of mixer controls. Functions returning
    int give 0 on success and 1 on failure. All requests are synchronous, on the message thread. */
class CMixerAPI
{
public:
    explicit CMixerAPI (tavo::XkMixerDriver& driver = tavo::getXkMixerDriver());
    virtual ~CMixerAPI();

    /** Opens the first driver device of numbers 0..7 that exists. */
    int OpenDriver();

    /** The card's kind from the card-info request (cached once known); 0 when it fails. */
    uint16_t GetCardKind (int card);

    int GetControl (int card, int line, int control, uint32_t& value);
    int SetControl (int card, int line, int control, uint32_t value);

    /** Card name and "PCIe (...)" or "Thunderbolt (...)" with the serial or bus and slot.
        Both buffers hold descriptionSize bytes. */
    int GetCardDescription (int card, char* name, char* description);

    /** The card's MIDI channel. Read hands out at most min(capacity, midiDataSize) bytes. */
    bool MidiOpen (int card);
    bool MidiClose (int card);
    bool MidiRead (int card, uint8_t* buffer, int capacity, int& count);
    bool MidiWrite (int card, const uint8_t* bytes, int length);

    /** The per-card open mark kept for the MIDI link. */
    bool IsCardOpen (int card) const { return validCard (card) && cardOpen[card]; }
    void SetCardOpen (int card, bool open);

    bool IsDriverOpen() const { return handle != nullptr; }
    /** The driver device number that OpenDriver opened, -1 before. */
    int GetDeviceNumber() const { return deviceNumber; }

    static constexpr int maxCards = 8;
    static constexpr int midiDataSize = 2048;
    static constexpr int descriptionSize = 256;

    // Mixer lines and controls used by the program.
    enum : int
    {
        lineCard = 48,
        lineConverter = 50,
        lineStatus = 32,
        controlKind = 240,
        controlFirmware = 242,
        controlSerial = 244,
        controlDriverVersion = 246,
        controlDriverDate = 247,
        controlAsioBuffer = 248,
        controlLatency = 249,
        controlPayload = 253,
        controlCardSetting = 254,
        controlStatusWord = 14,
        controlIdentify = 205 // of the converter line: 1 then 0 makes the converter show itself
    };

private:
    static bool validCard (int card) { return card >= 0 && card < maxCards; }
    bool request (uint32_t code, const void* input, size_t inputSize, void* output, size_t outputSize);

    bool cardOpen[maxCards] {};
    uint16_t cardKinds[maxCards] {};
    std::unique_ptr<tavo::XkMixerDevice> handle;
    tavo::XkMixerDriver& driver;
    int deviceNumber = -1;

    JUCE_DECLARE_NON_COPYABLE (CMixerAPI)
};
