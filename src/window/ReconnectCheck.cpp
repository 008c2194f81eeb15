/*
 * Compares each converter that appears with the values filed under its serial number, and files
 * them anew as they change. When they differ, deviceActivated opens a prompt and sets asked; until
 * answer or a departure clears it, that converter is not saved, so the file keeps the older
 * values. The owner has to call tick regularly, as it frees hidden prompts and does the periodic
 * saving.
 */
#include "window/ReconnectCheck.h"

#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "log/ProgramLog.h"
#include "platform/MillisecondClock.h"
#include "platform/Notifier.h"

ReconnectCheck::ReconnectCheck (DeviceManager& d, juce::Component& around, juce::File stateFolder)
    : devices (d), centreAround (around), folder (std::move (stateFolder))
{
    devices.addDeviceListener (this);
    // Converters active before the listener was added bring no callback, so they are handled here.
    for (auto* device : devices.getActiveDevices())
        deviceActivated (*device);
}

ReconnectCheck::~ReconnectCheck()
{
    // The prompt's callback holds this object, so it goes first. A converter still in question is
    // not saved, and a later run can ask again.
    prompt.reset();
    for (auto* device : devices.getActiveDevices())
        if (device != asked)
            save (*device);
    devices.removeDeviceListener (this);
}

void ReconnectCheck::save (CMidiDevice& device)
{
    // The serial number picks the file, so a converter without one is not kept.
    if (device.GetSerial() == tavo::noSerial)
        return;
    const auto result = tavo::known::save (device, tavo::known::fileFor (folder, device.GetSerial()));
    if (result.failed())
        logLine ("The converter's values could not be kept in " + folder.getFullPathName() + ": " + result.getErrorMessage());
    const auto* history = devices.getHistory (&device);
    // The entry also admits the converter to the saving in tick, which passes over devices that
    // have none.
    savedAt[&device] = history != nullptr ? history->getChangeCount() : 0;
}

void ReconnectCheck::deviceActivated (CMidiDevice& device)
{
    if (device.GetSerial() == tavo::noSerial)
        return;
    const auto file = tavo::known::fileFor (folder, device.GetSerial());
    if (! file.existsAsFile())
        return save (device);

    juce::String error;
    const auto known = tavo::known::load (file, error);
    if (error.isNotEmpty())
        logLine ("The converter's last known values in " + file.getFullPathName() + " cannot be read: " + error);
    auto found = tavo::known::compare (device, known);
    // One question at a time: a second converter that comes back meanwhile keeps its values.
    if (found.empty() || getPrompt() != nullptr)
        return save (device);

    // Kept for answer, which runs later from the prompt and needs both the converter and the list.
    differences = std::move (found);
    asked = &device;
    const auto what = tavo::known::describe (differences, device);
    logLine ("The converter " + device.GetDisplayName() + " came back with other values: " + what);
    prompt = std::make_unique<ReconnectPrompt> (
        device.GetDisplayName() + " has other values than it had here:\n" + what + ".\n\n"
            + "Keep the converter's values, or restore the ones it had here?",
        [this] (bool restore) { answer (restore); }, centreAround);
    prompt->setVisible (true);
    prompt->toFront (true);
    promptInFront = centreAround.isShowing();
}

void ReconnectCheck::answer (bool restore)
{
    // Cleared first, so the converter counts as an ordinary one again. If it has left meanwhile,
    // the pointer is already null and only the prompt is hidden.
    auto* device = asked;
    asked = nullptr;
    if (prompt != nullptr)
        prompt->setVisible (false); // let go of at the next tick: this runs inside its button
    if (device == nullptr)
        return;
    if (restore)
    {
        juce::StringArray refused;
        {
            // Declared first: the step is recorded when the transaction ends, before this goes.
            const tavo::UndoHistory::From from (devices.getHistory (device), tavo::StepOrigin::restored);
            const CSysExRegisters::Transaction step (*device, "Restore after reconnect");
            // A refused value does not stop the others; its name is collected for one message at
            // the end.
            for (const auto& d : differences)
                if (! tavo::values::write (d.ref, *device, d.mine))
                    refused.add (tavo::values::nameOf (d.ref, device->IsOpticalOutAdat()));
        }
        if (! refused.isEmpty())
        {
            const auto text = "The converter refused " + refused.joinIntoString (", ") + ".";
            logLine (text);
            tavo::notifyUser ("Restore mine", text);
        }
    }
    differences.clear();
    // Saved after either answer. After a restore the transaction has ended by now, so the change
    // count noted includes its step.
    save (*device);
}

void ReconnectCheck::deviceDeactivating (CMidiDevice& device)
{
    if (&device == asked)
    {
        // Unanswered: the file keeps the values from before, and the question comes again.
        asked = nullptr;
        differences.clear();
        if (prompt != nullptr)
            prompt->setVisible (false);
    }
    else
        save (device);
    // The key is a pointer, which must not outlive the device: a later device could get the same
    // address.
    savedAt.erase (&device);
}

void ReconnectCheck::tick()
{
    if (prompt != nullptr && ! prompt->isVisible())
        prompt.reset();
    // A question asked while the main window was being put up goes in front of it once it shows.
    if (prompt != nullptr && ! promptInFront && centreAround.isShowing())
    {
        prompt->toFront (true);
        promptInFront = true;
    }
    const auto now = tavo::millisecondCounter();
    // The limit counts from the last save made here. After one at 10000 ms, a change at 11000 is
    // written at the first tick from 15000 on, while a change after a long quiet time is written
    // at the next tick.
    if (now - lastSave < saveIntervalMs)
        return;
    for (auto* device : devices.getActiveDevices())
    {
        const auto* history = devices.getHistory (device);
        const auto it = savedAt.find (device);
        // An equal change count means nothing has changed since the last save.
        if (device == asked || history == nullptr || it == savedAt.end() || it->second == history->getChangeCount())
            continue;
        save (*device);
        lastSave = now;
    }
}
