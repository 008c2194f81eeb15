#pragma once

#include "devices/links/pcie/CMixerAPI.h"
#include "devices/protocol/CMidiInterface.h"
#include "devices/protocol/CardNumberSource.h"

#include <memory>
#include <vector>

/** The link to converters behind PCIe and Thunderbolt cards: one connection per accepted card,
    each carried by the card's MIDI channel in the kernel mixer driver. */
class CMidiHal : public CMidiInterface, public tavo::CardNumberSource
{
public:
    /** Opens the driver and accepts the cards whose kind is in the list (with an empty list, the
        converters on Thunderbolt). */
    explicit CMidiHal (const std::vector<uint16_t>& acceptedKinds, tavo::XkMixerDriver& driver = tavo::getXkMixerDriver());
    ~CMidiHal() override;

    void SetDeviceName (const char*) override {}
    void ExcludeDeviceName (const char*) override {}
    uint16_t GetNumberOfConnections() override { return numConnections; }
    bool GetConnectionName (uint16_t index, char* buffer, int bufferSize) override;
    int GetInterfaceType() override { return interfacePcie; }
    bool SetAlternatePort (uint16_t, bool) override { return false; }
    bool IsOpen (uint16_t index) override;
    bool Start (uint16_t index) override;
    bool Stop (uint16_t index) override;
    bool Write (uint16_t index, const uint8_t* bytes, int length) override;
    bool Read (uint16_t index, uint8_t* buffer, int capacity, int& bytesRead) override;

    /** The driver card number behind a connection, noCard out of range. */
    int GetCardNumber (uint16_t index) override { return index < numConnections ? cardNumbers[index] : noCard; }
    CMixerAPI* GetMixerAPI() { return mixer.get(); }

    static constexpr uint16_t noCard = 0xFFFF;

    /** The driver version word as shown: "5.2 Build 14", with a letter for a non-zero low byte
        (1 gives "a"). */
    static juce::String driverVersionText (uint32_t version);

private:
    int cardOf (uint16_t index) const { return index < numConnections ? (int) cardNumbers[index] : -1; }
    void logDriverVersion();

    uint16_t numConnections = 0;
    std::unique_ptr<CMixerAPI> mixer;
    uint16_t cardNumbers[CMixerAPI::maxCards];

    JUCE_DECLARE_NON_COPYABLE (CMidiHal)
};
