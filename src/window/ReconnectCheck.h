#pragma once

#include "devices/manager/DeviceManager.h"
#include "devices/manager/KnownValues.h"
#include "window/ReconnectPrompt.h"

#include <map>
#include <memory>

/** Keeps each converter's last known values in the state folder and, when a converter that was
    open here comes back (after a drop, or in a later run) with other values, asks once whether to
    keep the converter's (nothing is written) or restore these (one step of its history, from
    "restored after reconnect"). The values are saved when a converter goes, when the window
    closes, when it first appears without a question, and a few seconds after its history changed. */
class ReconnectCheck : private DeviceManager::DeviceListener
{
public:
    ReconnectCheck (DeviceManager& devices, juce::Component& centreAround, juce::File folder = tavo::known::stateFolder());
    /** Saves every active converter's values and stops listening. */
    ~ReconnectCheck() override;

    /** One window tick: saves the values of a converter whose history changed (at most every
        saveIntervalMs) and lets go of a prompt answered. */
    void tick();

    /** The question showing, or nullptr. */
    ReconnectPrompt* getPrompt() const noexcept { return prompt != nullptr && prompt->isVisible() ? prompt.get() : nullptr; }

    static constexpr juce::uint32 saveIntervalMs = 5000;

private:
    void deviceActivated (CMidiDevice& device) override;
    void deviceDeactivating (CMidiDevice& device) override;

    void save (CMidiDevice& device);
    void answer (bool restore);

    DeviceManager& devices;
    juce::Component& centreAround;
    juce::File folder;
    std::map<const CMidiDevice*, uint32_t> savedAt; // the history's change count when last saved
    juce::uint32 lastSave = 0;

    std::unique_ptr<ReconnectPrompt> prompt;
    CMidiDevice* asked = nullptr; // the converter the prompt asks about
    bool promptInFront = false;
    std::vector<tavo::known::Difference> differences;

    JUCE_DECLARE_NON_COPYABLE (ReconnectCheck)
};
