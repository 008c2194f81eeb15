#pragma once

#include "devices/usb/CXCUSB.h"
#include "devices/protocol/AdapterCodes.h"
#include "devices/protocol/AnalyserCodes.h"
#include "devices/protocol/CSysExRegisters.h"
#include "devices/protocol/RegisterMap.h"

#include <memory>

/** The host-side object for one converter reached through one connection of one link: attaches
    and reads the identity (Open), keeps a USB-card device's status fresh (Poll), decodes identity
    fields from the register image on demand, and offers the device operations the panels call.
    Every operation that changes a register updates the image and sends one register write.
    Refused or ignored operations return false and change nothing. */
class CMidiDevice : public CSysExRegisters
{
public:
    CMidiDevice();

    /** Writes host mode 0 to a Tavo, stops the connection and releases the USB driver. */
    ~CMidiDevice() override;

    /** Attaches to the connection and reads the identity registers, then, for a Tavo, the
        status block and (with long addressing) the mixer blocks; opens the USB driver for a
        device with the USB card. False, detached, when the identity read gets no answer. */
    bool Open (CMidiInterface* link, uint16_t index);

    /** Reads the blocks in order and stops at the first that goes unanswered: a device that has
        fallen silent costs one wait, not one per block (the rest keep their image bytes). False
        when a block went unanswered. */
    template <size_t n>
    bool ReadBlocks (const tavo::RegisterBlock (&blocks)[n])
    {
        for (const auto& block : blocks)
            if (! WaitForResponse (block.first, block.last))
                return false;
        return true;
    }

    /** Device command 1: the converter takes its factory settings; then the status and mixer
        blocks are read again (also when the command could not be sent). False when it could not
        be sent or a block went unanswered. The listeners hear what changed as the device's answers. */
    bool RestoreDefaults();
    static constexpr int deviceCommandRestoreDefaults = 1;

    /** Asks a USB-card Tavo or Zenith(n) for its identity block every 3 seconds. */
    bool Poll (bool gotMessage) override;

    //==============================================================================
    // Identity, decoded from the image on every call.
    int GetModel() const;                  // effective model: 96 for a Zenith 16/8 of variant 96
    int GetFirmwareMajor() const;
    int GetFirmwareMinor() const;
    int GetFirmwareVersion() const;        // major × 256 + minor
    int GetBoardRevision() const;
    bool SupportsLongAddressing() const;
    bool SupportsExtendedMode() const;
    uint32_t GetSerial() const;            // tavo::noSerial when none
    int GetXBayKind() const;               // 23 reported as 19
    uint32_t GetXBaySerial() const;
    uint16_t GetXBayVersion() const;
    uint8_t GetXBayBoard() const;
    uint16_t GetFirmwareDate() const;      // date code, 0 when unknown
    bool HasUsbCard() const;
    bool IsTavo() const;
    /** The current generation of converter: a Tavo with board revision 4 or later. */
    bool IsCurrentTavo() const;

    /** "Tavo 2-TB", or "2: Tavo 2-TB" when the link has several connections. The model code
        used for the name goes to modelCode when given. */
    juce::String GetDisplayName (int* modelCode = nullptr) const;

    /** The USB driver object of a USB-card device, or null. */
    CXCUSB* GetUsbDriver() const noexcept { return usb.get(); }

    //==============================================================================
    // Clock and sample rate.
    /** Clock index 0..4 ("Internal", "Word Clock", "Digital In", "ADAT In", "XBay"); 255 when
        unknown or the device is not a Tavo. */
    int GetClockSource() const;
    /** Whether the clock source can be chosen: the XBay source only with a card that can clock
        the converter (Dante); the others always. */
    bool OffersClockSource (int index) const;
    /** Refused with the USB card, or when the XBay card fixes the clock. */
    bool SetClockSource (int index);

    /** Rate index 0..5 (44100 .. 192000 Hz): from the USB driver for a USB-card device with an
        open driver, otherwise from REG_CLOCK. */
    int GetSampleRate();
    /** A USB-card device sets the rate through its driver only (no register write); others write
        REG_CLOCK unless the XBay card fixes the rate. */
    bool SetSampleRate (int index);

    //==============================================================================
    // Adapter panel.
    /** Trim index 0..7 of line-in (which 0) or line-out (which 1); 0 for devices other than a Tavo. */
    int GetLineTrim (int which) const;
    bool SetLineTrim (int which, int index);
    /** Measured rate in Hz of input 0..4 (current clock, Word Clock, Digital In, XBay, ADAT In); 0 without signal. */
    uint32_t GetMeasuredRate (int input) const;

    //==============================================================================
    // Routing: mixer crosspoints (outputs and sources 0..31) and outputs (channels 0..35).
    bool SetMixGain (int output, int source, int tenths);
    bool SetMixMute (int output, int source, bool on);
    bool SetOutputVolume (int channel, int tenths);
    /** Channels 4 and 5 set the monitor level, 2 and 3 the phones level. */
    bool SetAnalogVolume (int channel, int tenths);
    bool SetOutputMute (int channel, bool on);
    bool SetOutputDim (int channel, bool on);
    /** Group 0 (A) or 1 (B); the pair counts modulo 8. */
    bool SetOutputGroup (int group, int pair, bool on);

    //==============================================================================
    // Host mode, adapter panel, analyser page and hardware menu.
    /** REG_HOST_MODE: how the device reports to this host (see tavo::HostMode). */
    bool SetHostMode (uint8_t mode);

    bool GetSynchroLock() const;
    /** Refused with the USB card or while the XBay card fixes the clock; a current Tavo keeps
        SynchroLock on whatever is asked. */
    bool SetSynchroLock (bool on);
    /** Lock state and ADAT presence. */
    tavo::AdapterStatus GetAdapterStatus() const;

    /** The digital I/O byte whole, as scenes keep it. */
    uint8_t GetDigitalIo() const;
    bool SetDigitalIo (uint8_t io);
    /** Digital input 0..2 (AES, S/PDIF coax, S/PDIF optical); 3 names none. */
    int GetDigitalInput() const;
    /** False for the optical input while it carries ADAT. */
    bool IsDigitalInputAvailable (int input) const;
    bool SetDigitalInput (int input);
    bool GetSrcMode() const;
    bool SetSrcMode (bool on);
    bool IsOpticalOutAdat() const;
    bool SetOpticalOutAdat (bool adat);

    /** "Swap A/B": offered by a current Tavo with groups A and B enabled. */
    bool OffersSwapAB() const;
    /** Four writes, one bit each, as the pairs change sides. */
    bool SetSwapAB (bool on);

    /** Energy of RTA band 0..29 of the left (0) or right (1) channel; 0 for anything else. */
    uint16_t GetRtaBand (int side, int band) const;
    /** The pair the analyser measures, as the device reports it, and the pair to measure. */
    tavo::RtaSource GetRtaSource() const;
    bool SetRtaSource (tavo::RtaSource source);

    /** The output group flags and the converter filters, as the hardware menu shows them. */
    uint8_t GetOutputGroups() const;
    bool SetOutputGroups (uint8_t groups);
    uint8_t GetFilters() const;
    bool SetFilters (uint8_t filters);

    //==============================================================================
    // Routing reads, decoded from the image. Levels are tenths of a dB; a channel the device
    // does not have reads as off (or false).
    /** Crosspoint gain, +120 .. -960; codes above 216 read as off. */
    int GetMixGain (int output, int source) const;
    bool GetMixMute (int output, int source) const;
    /** Output volume 0 .. -960: a boost code (below 24) reads as 0 dB, codes above 216 as off. */
    int GetOutputVolume (int channel) const;
    /** Analog level of channels 2..5, -960 .. 0 (bytes above 0 dB read as 0 dB); off for others. */
    int GetAnalogVolume (int channel) const;
    bool GetOutputMute (int channel) const;
    bool GetOutputDim (int channel) const;
    bool GetOutputGroup (int group, int pair) const;
    /** Output groups exist on a Tavo of board revision 4 or later. */
    bool SupportsOutputGroups() const;
    /** Bit 0 Group A enabled, bit 1 Group B enabled; 0 when groups are not supported. */
    int GetOutputGroupEnables() const;
    bool HasPhonesOutput() const;
    bool HasAdatInputs() const;
    /** While set, the output meters are to read as silence. */
    bool AreOutputMetersOff() const;
    /** The USB card in the bay carries 16 play and record channels (else 8). */
    bool UsbCardHas16Channels() const;
    /** The 19-bit peak level and the clip flag of meter channel 0..63 (inputs, then outputs). */
    uint32_t GetMeterLevel (int channel) const;
    bool IsMeterClipped (int channel) const;

private:
    bool setBit (uint16_t address, uint8_t mask, bool on);

    std::unique_ptr<CXCUSB> usb; // owned; only for a device with the USB card

    JUCE_DECLARE_NON_COPYABLE (CMidiDevice)
};
