// list: every converter found, with the name given to it in the application.
#include "cli/Commands.h"

#include "devices/protocol/DeviceIdentity.h"
#include "settings/SettingsReaders.h"

namespace tavo::cli
{
// The name is looked up by serial number, so it does not depend on the converter's place in the
// list or on its link.
juce::String givenName (const juce::PropertySet& settings, const juce::String& serial)
{
    return settingsKeys::readConverterName (settings, serial);
}

int runList (CommandContext& c)
{
    // Empty text becomes JSON null, so a script can tell a value that is not there from a real
    // one.
    const auto orNull = [] (const juce::String& text)
    { return text.isEmpty() ? juce::var() : juce::var (text); };

    juce::Array<juce::var> list;
    juce::String text;
    int index = 0;
    // One pass builds both forms, the JSON entry and the text line, so they agree on order and
    // index; only one is printed at the end.
    for (const auto& d : c.converters)
    {
        const auto given = givenName (c.settings, d.serial);

        // No delete is needed: the object is reference counted, and the juce::var made for the
        // list keeps it alive.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("index", index);
        entry->setProperty ("link", d.link);
        entry->setProperty ("name", d.name);
        entry->setProperty ("given_name", orNull (given));
        entry->setProperty ("model", modelName (d.modelCode));
        entry->setProperty ("model_code", d.modelCode);
        entry->setProperty ("firmware", d.firmware);
        entry->setProperty ("firmware_date", orNull (d.firmwareDate));
        entry->setProperty ("serial", orNull (d.serial));

        juce::String line;
        // A given name comes first with the device's own in brackets: "Studio" given to "Unit"
        // starts the line "0: Studio (Unit)".
        line << index << ": " << (given.isEmpty() ? d.name : given + " (" + d.name + ")") << " [" << d.link << "] model " << modelName (d.modelCode)
             << ", firmware " << d.firmware << (d.firmwareDate.isEmpty() ? juce::String() : " of " + d.firmwareDate)
             << ", serial " << (d.serial.isEmpty() ? "none" : d.serial);

        // Kind 0 means no card. The JSON then holds a null "xbay" instead of leaving it out, so
        // entries have the same keys either way.
        if (d.xbayKind == 0)
        {
            entry->setProperty ("xbay", juce::var());
            line << ", XBay empty";
        }
        else
        {
            auto* card = new juce::DynamicObject();
            card->setProperty ("kind", modelName (d.xbayKind));
            card->setProperty ("kind_code", d.xbayKind);
            card->setProperty ("serial", orNull (d.xbaySerial));
            entry->setProperty ("xbay", juce::var (card));
            line << ", XBay " << modelName (d.xbayKind) << " serial " << (d.xbaySerial.isEmpty() ? "none" : d.xbaySerial);
        }
        list.add (juce::var (entry));
        text << line << "\n";
        ++index;
    }

    // With no converters the JSON is still a valid empty array, while the text form prints
    // nothing.
    if (c.inv.json)
        c.out << juce::JSON::toString (juce::var (list)) << "\n";
    else
        c.out << text;
    return exitDone;
}
} // namespace tavo::cli
