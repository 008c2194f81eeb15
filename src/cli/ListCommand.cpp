// list: every converter found, with the name given to it in the application.
#include "cli/Commands.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "settings/SettingsReaders.h"

namespace tavo::cli
{
namespace
{
    juce::String linkName (CMidiDevice& device)
    {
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

    juce::String isoDate (uint16_t code)
    {
        if (code == 0)
            return {};
        const auto d = decodeDateCode (code);
        return juce::String::formatted ("%04d-%02d-%02d", d.year, d.month, d.day);
    }
} // namespace

juce::String givenName (const juce::PropertySet& settings, CMidiDevice& device)
{
    return settingsKeys::readConverterName (settings, serialText (device.GetSerial()));
}

int runList (CommandContext& c)
{
    juce::Array<juce::var> list;
    juce::String text;
    int index = 0;
    for (auto* d : c.session.devices())
    {
        const juce::String firmware = juce::String (d->GetFirmwareMajor()) + "." + juce::String (d->GetFirmwareMinor());
        const auto date = d->GetFirmwareDate();
        const auto serial = serialText (d->GetSerial());
        const int kind = d->GetXBayKind();
        const auto given = givenName (c.settings, *d);

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("index", index);
        entry->setProperty ("link", linkName (*d));
        entry->setProperty ("name", d->GetDisplayName());
        entry->setProperty ("given_name", given.isEmpty() ? juce::var() : juce::var (given));
        entry->setProperty ("model", modelName (d->GetModel()));
        entry->setProperty ("model_code", d->GetModel());
        entry->setProperty ("firmware", firmware);
        entry->setProperty ("firmware_date", date == 0 ? juce::var() : juce::var (isoDate (date)));
        entry->setProperty ("serial", serial.isEmpty() ? juce::var() : juce::var (serial));

        juce::String line;
        line << index << ": " << (given.isEmpty() ? d->GetDisplayName() : given + " (" + d->GetDisplayName() + ")") << " [" << linkName (*d) << "] model " << modelName (d->GetModel())
             << ", firmware " << firmware << (date == 0 ? juce::String() : " of " + isoDate (date))
             << ", serial " << (serial.isEmpty() ? "none" : serial);

        if (kind == 0)
        {
            entry->setProperty ("xbay", juce::var());
            line << ", XBay empty";
        }
        else
        {
            const auto cardSerial = serialText (d->GetXBaySerial());
            auto* card = new juce::DynamicObject();
            card->setProperty ("kind", modelName (kind));
            card->setProperty ("kind_code", kind);
            card->setProperty ("serial", cardSerial.isEmpty() ? juce::var() : juce::var (cardSerial));
            entry->setProperty ("xbay", juce::var (card));
            line << ", XBay " << modelName (kind) << " serial " << (cardSerial.isEmpty() ? "none" : cardSerial);
        }
        list.add (juce::var (entry));
        text << line << "\n";
        ++index;
    }

    if (c.inv.json)
        c.out << juce::JSON::toString (juce::var (list)) << "\n";
    else
        c.out << text;
    return exitDone;
}
} // namespace tavo::cli
