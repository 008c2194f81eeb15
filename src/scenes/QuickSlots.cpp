/*
 * Keeps one scene text per slot and converter serial number in a SlotStore, and remembers per
 * active converter which slot was recalled last and whether its values changed since. recalled()
 * makes the entry and begins listening to the converter's registers, transactionEnded() sets the
 * modified mark, and deviceDeactivating() drops the entry again. Entries are keyed by the
 * converter's address, so one must be gone before its converter is.
 */
#include "scenes/QuickSlots.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "scenes/LoadRunner.h"
#include "scenes/SceneSlots.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsReaders.h"

namespace scenes
{
juce::String SettingsSlots::read (const juce::String& serial, int slot)
{
    return tavo::settingsKeys::readSceneSlot (settings(), serial, slot);
}

juce::Result SettingsSlots::write (const juce::String& serial, int slot, const juce::String& text)
{
    tavo::settingsKeys::writeSceneSlot (settings(), serial, slot, text);
    // Only the settings in memory change here, so this store has no failure to report.
    return juce::Result::ok();
}

juce::String SettingsFileSlots::read (const juce::String& serial, int slot)
{
    juce::PropertySet settings;
    juce::String error;
    tavo::readSettingsFile (file, settings, error); // a file that cannot be read holds no slot
    return tavo::settingsKeys::readSceneSlot (settings, serial, slot);
}

juce::Result SettingsFileSlots::write (const juce::String& serial, int slot, const juce::String& text)
{
    return tavo::changeSettingsFile (file, [&] (juce::PropertySet& settings) { tavo::settingsKeys::writeSceneSlot (settings, serial, slot, text); });
}

//==============================================================================
QuickSlots::QuickSlots (DeviceManager& manager, const LoadRunner& runner, std::unique_ptr<SlotStore> store)
    : devices (manager), loads (runner), slots (std::move (store))
{
    devices.addDeviceListener (this);
}

QuickSlots::~QuickSlots()
{
    devices.removeDeviceListener (this);
    // The map's keys are const so that the const queries can look a converter up; taking the
    // listener off needs it non-const. A converter is listened to exactly as long as it has an
    // entry here.
    for (auto& [registers, recalled] : recalledOn)
        const_cast<CSysExRegisters*> (registers)->RemoveListener (this);
}

juce::Result QuickSlots::store (CMidiDevice& device, int slot, const juce::String& version)
{
    // The serial number is the key of the stored text, so without one the slot is refused before
    // anything is written.
    const auto serial = tavo::serialText (device.GetSerial());
    if (serial.isEmpty())
        return juce::Result::fail ("the converter has no serial number to keep slots by");
    return slots->write (serial, slot, slotText (device, version));
}

std::unique_ptr<juce::XmlElement> QuickSlots::read (const juce::String& serial, int slot, juce::String& error)
{
    const auto text = slots->read (serial, slot);
    if (text.isEmpty())
    {
        error = "slot " + juce::String (slot) + " is empty";
        return {};
    }
    // A text that parses but yields no page from onlyPage() is refused as well. The error can
    // still be empty then, which is why the message below has a reason of its own to fall back on.
    auto root = readSlotText (text, error);
    if (root != nullptr && onlyPage (*root) == nullptr)
        root.reset();
    if (root == nullptr)
        error = "slot " + juce::String (slot) + " cannot be read: " + (error.isEmpty() ? juce::String ("no converter in it") : error);
    return root;
}

void QuickSlots::recalled (CMidiDevice& device, int slot, const std::shared_ptr<SceneLoader>& load)
{
    // insert() leaves an existing entry alone and reports whether it added one, so the listener
    // goes on once per converter. Recalling slot 2 and then slot 5 adds it at the first recall
    // only, and the entry ends as slot 5, unmodified.
    const auto [entry, added] = recalledOn.insert ({ &device, {} });
    if (added)
        device.AddListener (this);
    // Replaces the whole entry, so a modified mark from the earlier recall goes with it. The load
    // is held weakly: the entry does not keep it alive.
    entry->second = { slot, false, load };
    changed();
}

int QuickSlots::lastRecalled (const CMidiDevice& device) const
{
    const auto found = recalledOn.find (&device);
    return found != recalledOn.end() ? found->second.slot : 0;
}

bool QuickSlots::isModified (const CMidiDevice& device) const
{
    const auto found = recalledOn.find (&device);
    return found != recalledOn.end() && found->second.modified;
}

void QuickSlots::changed()
{
    listeners.call ([] (Listener& l) { l.slotsChanged(); });
}

void QuickSlots::deviceDeactivating (CMidiDevice& device)
{
    // Nothing erased means no slot was recalled on this converter, so there is no listener to take
    // off and nothing to announce.
    if (recalledOn.erase (&device) == 0)
        return;
    device.RemoveListener (this);
    changed();
}

void QuickSlots::transactionEnded (CSysExRegisters& registers, const tavo::RegisterTransaction&)
{
    // An entry already marked returns early, so listeners hear of the first change after a recall
    // and not of each later one. If the recall's load no longer exists, the lock gives null and
    // the change counts as foreign.
    const auto found = recalledOn.find (&registers);
    if (found == recalledOn.end() || found->second.modified)
        return;
    // The recall's own load ends its step (with its ramp) inside the runner's call.
    if (const auto recall = found->second.load.lock(); recall != nullptr && loads.writingNow() == recall.get())
        return;
    found->second.modified = true;
    changed();
}
} // namespace scenes
