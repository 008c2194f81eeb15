/*
 * Presents each accepted PCIe or Thunderbolt card as one MIDI connection. The constructor opens
 * the mixer driver, asks for the kind of each card number and packs the accepted numbers into
 * cardNumbers, so a connection index is a position in that array and not a card number. The other
 * methods turn the index into a card with cardOf and leave the transfer to CMixerAPI. Its per-card
 * open mark gates the traffic: Start sets it, Stop and the destructor clear it, and Write and Read
 * fail without it.
 */
#include "devices/links/pcie/CMidiHal.h"

#include "log/ProgramLog.h"
#include "devices/protocol/DeviceIdentity.h"

#include <algorithm>

namespace
{
// Converters on Thunderbolt, accepted when the caller names no kinds.
constexpr uint16_t defaultKinds[] = { 20, 22, 9748, 10004, 12564, 12566, 24596, 24598 };

juce::String hex4 (uint16_t kind)
{
    return juce::String::toHexString ((int) kind).paddedLeft ('0', 4);
}
} // namespace

CMidiHal::CMidiHal (const std::vector<uint16_t>& acceptedKinds, tavo::XkMixerDriver& driver)
    : mixer (std::make_unique<CMixerAPI> (driver))
{
    // The array has no initialiser of its own, so unused entries get noCard here, before the early
    // return below.
    std::fill (std::begin (cardNumbers), std::end (cardNumbers), noCard);

    // Without a driver the object stays usable with zero connections; mixer remains non-null, with
    // no open handle.
    if (mixer->OpenDriver() != 0)
        return;

    for (int card = 0; card < CMixerAPI::maxCards; ++card)
    {
        // A kind of 0 stands for a card that is absent or did not answer. Other kinds are cached
        // by the mixer, so GetConnectionName later needs no new request.
        const uint16_t kind = mixer->GetCardKind (card);
        if (kind == 0)
            continue;

        const auto prefix = acceptedKinds.empty() ? "No List" : "On List";
        const bool accepted = acceptedKinds.empty()
                                ? std::find (std::begin (defaultKinds), std::end (defaultKinds), kind) != std::end (defaultKinds)
                                : std::find (acceptedKinds.begin(), acceptedKinds.end(), kind) != acceptedKinds.end();
        if (! accepted)
            continue;

        logLine (juce::String (prefix) + ": Adding Connection [" + juce::String (numConnections) + "] for Card ["
                 + juce::String (card) + "] " + hex4 (kind));
        // Accepted cards close ranks: if only cards 2 and 5 pass, connection 0 is card 2 and
        // connection 1 is card 5. The loop runs maxCards times, so the index cannot pass the end
        // of the array.
        cardNumbers[numConnections++] = (uint16_t) card;
    }

    if (numConnections > 0)
        logDriverVersion();
}

juce::String CMidiHal::driverVersionText (uint32_t version)
{
    auto text = juce::String ((int) (version >> 24)) + "." + juce::String ((int) ((version >> 16) & 0xFF))
              + " Build " + juce::String ((int) ((version >> 8) & 0xFF));
    // Adding 96 maps 1 to 97, the code of "a", and 2 to "b"; a low byte of 0 adds no letter.
    // 0x05020E01 therefore reads "5.2 Build 14a".
    if (const auto letter = version & 0xFF; letter != 0)
        text += juce::String::charToString ((juce::juce_wchar) ((letter + 96) & 0xFF));
    return text;
}

void CMidiHal::logDriverVersion()
{
    // Needs at least one accepted card, which the constructor checks; the first one answers for
    // the driver.
    const int card = cardNumbers[0];

    // GetControl sets the value to 0 when it fails, so an unanswered request is logged as "0.0
    // Build 0".
    uint32_t version = 0;
    mixer->GetControl (card, CMixerAPI::lineCard, CMixerAPI::controlDriverVersion, version);
    logLine ("Driver Version: " + driverVersionText (version));

    uint32_t date = 0;
    mixer->GetControl (card, CMixerAPI::lineCard, CMixerAPI::controlDriverDate, date);
    logLine ("Driver Date: " + tavo::dateCodeText ((uint16_t) date));
}

CMidiHal::~CMidiHal()
{
    for (uint16_t i = 0; i < numConnections; ++i)
    {
        const int card = cardNumbers[i];
        // The mark is also set after a failed open, so such a card gets a close request too. All
        // closing has to come before mixer.reset(), which drops the driver handle.
        if (mixer->IsCardOpen (card))
        {
            mixer->SetCardOpen (card, false);
            mixer->MidiClose (card);
        }
    }
    mixer.reset();
}

bool CMidiHal::GetConnectionName (uint16_t index, char* buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return false;

    // The low byte alone tells the link: 9748 is 0x2614 and gives 20, 12566 is 0x3116 and gives
    // 22. An index out of range becomes card -1, whose kind is 0, and so ends as "Unknown!".
    const int link = mixer->GetCardKind (cardOf (index)) & 0xFF;
    const juce::String name = link == 20 ? "Thunderbolt" : link == 22 ? "Thunderbolt 3" : "Unknown!";
    name.copyToUTF8 (buffer, (size_t) bufferSize);
    return true;
}

bool CMidiHal::IsOpen (uint16_t index)
{
    return mixer->IsCardOpen (cardOf (index));
}

bool CMidiHal::Start (uint16_t index)
{
    const int card = cardOf (index);
    if (card < 0)
        return false;
    if (mixer->IsCardOpen (card))
        return true;

    // A failed open leaves the card marked too, so it is not retried on every service tick;
    // its reads then fail and the device is dropped.
    const bool opened = mixer->MidiOpen (card);
    mixer->SetCardOpen (card, true);
    if (! opened)
        logLine ("CMidiHal::Start Failed!");
    return opened;
}

bool CMidiHal::Stop (uint16_t index)
{
    // Nothing to close counts as success, so stopping twice or with a bad index returns true.
    const int card = cardOf (index);
    if (card < 0 || card >= CMixerAPI::maxCards || ! mixer->IsCardOpen (card))
        return true;

    // Cleared before the request, so the card counts as closed even if the driver refuses, and a
    // later Start opens it again.
    mixer->SetCardOpen (card, false);
    return mixer->MidiClose (card);
}

bool CMidiHal::Write (uint16_t index, const uint8_t* bytes, int length)
{
    if (mixer == nullptr)
        return false;

    // An index out of range gives -1, which IsCardOpen rejects, so it takes the same logged
    // failure path as a closed card.
    const int card = cardOf (index);
    if (! mixer->IsCardOpen (card) || ! mixer->MidiWrite (card, bytes, length))
    {
        logLine ("CMidiHal::MIDIWrite Failed!");
        return false;
    }
    return true;
}

bool CMidiHal::Read (uint16_t index, uint8_t* buffer, int capacity, int& bytesRead)
{
    // Set first so that each failing path reports no bytes.
    bytesRead = 0;
    if (mixer == nullptr)
        return false;

    const int card = cardOf (index);
    return mixer->IsCardOpen (card) && mixer->MidiRead (card, buffer, capacity, bytesRead);
}
