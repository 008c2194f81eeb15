/*
 * Copies a converter's identity and clock state into plain text and numbers, and carries that
 * record to JSON and back. of() queries the device once, so the entry does not follow later
 * changes; toJson() writes the record, and fromJson() rebuilds one from such JSON. Both directions
 * must use the same member names. Empty dates and serials go out as null and come back as empty
 * text, while the readable model and card names are written only, since reading relies on the
 * numeric codes.
 */
#include "service/ConverterEntry.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"

namespace tavo::service
{
namespace
{
    juce::String linkName (CMidiDevice& device)
    {
        // A device without a link switches on 0 instead of calling through a null pointer.
        switch (device.GetLink() != nullptr ? device.GetLink()->GetInterfaceType() : 0)
        {
            case CMidiInterface::interfacePcie:
                return "PCIe";
            case CMidiInterface::interfaceMidi:
                return "USB";
            case CMidiInterface::interfaceDante:
                return "Dante";
            case CMidiInterface::interfaceTcpip:
                return "TCP/IP";
            default:
                return "?";
        }
    }

    // Code 0 stands for no date and gives empty text. Otherwise the parts are zero-padded: year
    // 2024, month 5, day 1 becomes "2024-05-01".
    juce::String isoDate (uint16_t code)
    {
        if (code == 0)
            return {};
        const auto d = decodeDateCode (code);
        return juce::String::formatted ("%04d-%02d-%02d", d.year, d.month, d.day);
    }

    // The order of the tests decides: locked wins over outOfRange, and lockProgress counts only
    // when neither is set.
    juce::String lockText (const AdapterStatus& status)
    {
        if (status.locked)
            return "locked";
        if (status.outOfRange)
            return "out of range";
        return status.lockProgress != 0 ? "locking" : "not locked";
    }

    juce::var textOrNull (const juce::String& text) { return text.isEmpty() ? juce::var() : juce::var (text); }
} // namespace

ConverterEntry ConverterEntry::of (CMidiDevice& d, const juce::String& key)
{
    ConverterEntry e;
    e.converter = key;
    e.name = d.GetDisplayName();
    e.link = linkName (d);
    e.modelCode = d.GetModel();
    e.firmware = juce::String (d.GetFirmwareMajor()) + "." + juce::String (d.GetFirmwareMinor());
    e.firmwareDate = isoDate (d.GetFirmwareDate());
    e.serial = serialText (d.GetSerial());
    e.xbayKind = d.GetXBayKind();
    // The card's serial is asked for only when a card is present; otherwise it stays empty.
    if (e.xbayKind != 0)
        e.xbaySerial = serialText (d.GetXBaySerial());
    e.lock = lockText (d.GetAdapterStatus());
    e.opticalOutAdat = d.IsOpticalOutAdat();
    return e;
}

juce::var ConverterEntry::toJson() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("converter", converter);
    o->setProperty ("name", name);
    o->setProperty ("link", link);
    o->setProperty ("model", modelName (modelCode));
    o->setProperty ("modelCode", modelCode);
    o->setProperty ("firmware", firmware);
    o->setProperty ("firmwareDate", textOrNull (firmwareDate));
    o->setProperty ("serial", textOrNull (serial));
    if (xbayKind == 0)
        o->setProperty ("xbay", juce::var());
    else
    {
        auto* card = new juce::DynamicObject();
        card->setProperty ("kind", modelName (xbayKind));
        card->setProperty ("kindCode", xbayKind);
        card->setProperty ("serial", textOrNull (xbaySerial));
        o->setProperty ("xbay", juce::var (card));
    }
    o->setProperty ("lock", lock);
    o->setProperty ("opticalOut", opticalOutAdat ? "ADAT" : "SPDIF");
    return juce::var (o);
}

// Only the converter member is required. JSON that is not an object has no members, so it gives
// nothing too.
std::optional<ConverterEntry> ConverterEntry::fromJson (const juce::var& json)
{
    if (! json["converter"].isString())
        return std::nullopt;
    const auto text = [&json] (const char* member)
    {
        const auto v = json[member];
        return v.isString() ? v.toString() : juce::String();
    };
    ConverterEntry e;
    e.converter = text ("converter");
    e.name = text ("name");
    e.link = text ("link");
    // A missing code is a void var, which converts to 0.
    e.modelCode = (int) json["modelCode"];
    e.firmware = text ("firmware");
    e.firmwareDate = text ("firmwareDate");
    e.serial = text ("serial");
    if (const auto card = json["xbay"]; card.isObject())
    {
        e.xbayKind = (int) card["kindCode"];
        e.xbaySerial = card["serial"].isString() ? card["serial"].toString() : juce::String();
    }
    e.lock = text ("lock");
    // Any text but "ADAT", or none, reads as false.
    e.opticalOutAdat = text ("opticalOut") == "ADAT";
    return e;
}
} // namespace tavo::service
