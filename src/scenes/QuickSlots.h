#pragma once

#include "devices/manager/DeviceManager.h"
#include "devices/protocol/RegisterEvents.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>

class CMidiDevice;

namespace scenes
{
class LoadRunner;
class SceneLoader;

/** Where the quick slots' texts are kept: the settings, by serial number. */
class SlotStore
{
public:
    virtual ~SlotStore() = default;
    /** The slot's text; empty when the slot is empty. */
    virtual juce::String read (const juce::String& serial, int slot) = 0;
    /** Keeps the text in the slot; failed, with why, when it could not be kept. */
    virtual juce::Result write (const juce::String& serial, int slot, const juce::String& text) = 0;
};

/** Slots kept in settings held in memory (the application's, written when it ends). */
class SettingsSlots : public SlotStore
{
public:
    /** The settings to use at each read and write. */
    explicit SettingsSlots (std::function<juce::PropertySet&()> settingsToUse) : settings (std::move (settingsToUse)) {}
    juce::String read (const juce::String& serial, int slot) override;
    juce::Result write (const juce::String& serial, int slot, const juce::String& text) override;

private:
    std::function<juce::PropertySet&()> settings;
};

/** Slots kept in a settings file written at once (tavo-remote --headless, which holds no
    settings of its own): each read reads the file, each write changes the one slot's value in it. */
class SettingsFileSlots : public SlotStore
{
public:
    explicit SettingsFileSlots (const juce::File& settingsFile) : file (settingsFile) {}
    juce::String read (const juce::String& serial, int slot) override;
    juce::Result write (const juce::String& serial, int slot, const juce::String& text) override;

private:
    const juce::File file;
};

/** The quick slots of the program's converters, whoever recalls or stores them (the window's
    keys and row, the control service): what each slot holds, the slot last recalled on each
    converter, and whether anything changed on it since. What a recall writes itself (its load
    and its ramp) changes nothing; any other change of the converter's values marks the slot
    modified, whatever made it (a fader, tavoctl, another scene, an undo). */
class QuickSlots : private DeviceManager::DeviceListener,
                   private tavo::RegisterListener
{
public:
    QuickSlots (DeviceManager& devices, const LoadRunner& loads, std::unique_ptr<SlotStore> store);
    ~QuickSlots() override;

    /** The converter's state kept in the slot; failed, with why, when it could not be kept. */
    juce::Result store (CMidiDevice& device, int slot, const juce::String& version);

    /** The scene document kept in the slot of the converter with this serial number; nullptr,
        with error set, when the slot is empty or cannot be read. */
    std::unique_ptr<juce::XmlElement> read (const juce::String& serial, int slot, juce::String& error);

    /** The load recalled the slot on the converter: the slot shows as recalled and unmodified. */
    void recalled (CMidiDevice& device, int slot, const std::shared_ptr<SceneLoader>& load);

    /** The slot last recalled on the converter (0: none), and whether anything changed since. */
    int lastRecalled (const CMidiDevice& device) const;
    bool isModified (const CMidiDevice& device) const;

    /** Hears (on the message thread) whenever a converter's recalled slot or its mark changes. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void slotsChanged() = 0;
    };
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    struct Recalled
    {
        int slot = 0;
        bool modified = false;
        std::weak_ptr<SceneLoader> load;
    };

    void changed();
    void forget (CMidiDevice& device);

    // DeviceManager::DeviceListener
    void deviceDeactivating (CMidiDevice& device) override;
    // RegisterListener
    void transactionEnded (CSysExRegisters& registers, const tavo::RegisterTransaction&) override;

    DeviceManager& devices;
    const LoadRunner& loads;
    std::unique_ptr<SlotStore> slots;
    std::map<const CSysExRegisters*, Recalled> recalledOn; // by converter
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QuickSlots)
};
} // namespace scenes
