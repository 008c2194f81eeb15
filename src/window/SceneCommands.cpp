#include "window/SceneCommands.h"

#include "app/ApplicationState.h"
#include "devices/manager/UndoHistory.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "files/SafeXmlReader.h"
#include "log/ProgramLog.h"
#include "platform/Notifier.h"
#include "scenes/SceneBackups.h"
#include "scenes/SceneDocument.h"
#include "scenes/SceneSlots.h"
#include "settings/SettingsReaders.h"
#include "ui/dialogs/ScenePreview.h"
#include "window/MainAppWindow.h"
#include "window/MainComponent.h"

SceneCommands::SceneCommands (MainAppWindow& owner)
    : window (owner)
{
    window.getDeviceManager().addDeviceListener (this);
}

SceneCommands::~SceneCommands()
{
    if (previewWindow != nullptr)
        delete previewWindow.getComponent();
    {
        const juce::ScopedValueSetter<bool> own (ownWrites, true);
        loads.clear();
    }
    watchSlotDevice (nullptr);
    window.getDeviceManager().removeDeviceListener (this);
}

ScenePreview* SceneCommands::getPreview() const { return previewWindow != nullptr ? preview : nullptr; }

//==============================================================================
void SceneCommands::open (std::shared_ptr<const juce::XmlElement> root, const juce::String& stepName)
{
    std::vector<Target> targets;
    const auto& active = window.getActiveDevices();
    for (int i = 0; i < (int) active.size(); ++i)
        if (auto* page = scenes::findPage (*root, i))
            targets.push_back ({ i, active[(size_t) i], active[(size_t) i]->GetSerial(), page });
    showPreview ("Open Scene", std::move (targets), root, stepName, true);
}

bool SceneCommands::canRevert() const
{
    auto* main = window.getMainComponent();
    auto* device = main != nullptr ? main->getCurrentDevice() : nullptr;
    return device != nullptr && ! scenes::backupsOf (device->GetSerial(), scenes::backupFolder()).isEmpty();
}

void SceneCommands::revertLast()
{
    auto* main = window.getMainComponent();
    auto* device = main != nullptr ? main->getCurrentDevice() : nullptr;
    if (device == nullptr)
        return;
    const auto backups = scenes::backupsOf (device->GetSerial(), scenes::backupFolder());
    if (backups.isEmpty())
    {
        tavo::notifyUser ("Revert Last Scene", "There is no scene to revert: no backup of this converter was made yet.");
        return;
    }

    juce::String error;
    std::shared_ptr<const juce::XmlElement> root = tavo::readXmlFile (backups[0], scenes::maxSceneFileBytes, error);
    const auto* page = root != nullptr ? scenes::onlyPage (*root) : nullptr;
    if (page == nullptr)
    {
        logLine ("Revert Last Scene: [" + backups[0].getFullPathName() + "] cannot be read: " + (error.isEmpty() ? "no converter in it" : error));
        tavo::notifyUser ("Revert Last Scene", backups[0].getFullPathName() + " cannot be read: " + (error.isEmpty() ? "no converter in it" : error) + ".");
        return;
    }
    logLine ("Revert Last Scene from " + backups[0].getFullPathName());
    showPreview ("Revert Last Scene", { { main->currentDevice, device, device->GetSerial(), page } }, root, "Revert Last Scene", false);
}

void SceneCommands::showPreview (const juce::String& title, std::vector<Target> targets, std::shared_ptr<const juce::XmlElement> root,
                                 const juce::String& stepName, bool takesView)
{
    if (previewWindow != nullptr)
        delete previewWindow.getComponent();

    std::vector<ScenePreview::Page> pages;
    for (const auto& t : targets)
    {
        stopRamp (*t.device);
        auto name = window.getMainComponent()->getConverterName (t.index);
        if (name.isEmpty())
            name = t.device->GetDisplayName();
        pages.push_back ({ name, scenes::planPage (*t.page, *t.device) });
    }

    auto* content = new ScenePreview (std::move (pages), takesView, [this, title, targets, root, stepName, takesView] (scenes::GroupSet groups)
    {
        scenes::LoadOptions options;
        options.groups = groups;
        if (apply (title, targets, options, stepName) && takesView)
            if (auto* main = window.getMainComponent())
                main->restoreSceneView (*root);
    });
    preview = content;

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (0xFF3F3F3F);
    options.content.setOwned (content);
    options.componentToCentreAround = window.getMainComponent();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    previewWindow = options.launchAsync();
}

//==============================================================================
bool SceneCommands::stillThere (const Target& t) const
{
    const auto& active = window.getActiveDevices();
    return juce::isPositiveAndBelow (t.index, (int) active.size()) && active[(size_t) t.index] == t.device && t.device->GetSerial() == t.serial;
}

bool SceneCommands::apply (const juce::String& title, const std::vector<Target>& targets, const scenes::LoadOptions& options,
                           const juce::String& stepName)
{
    // Worked out again now: the converter may have changed while the preview showed.
    std::vector<scenes::SceneLoader::Target> loading;
    for (const auto& t : targets)
    {
        if (! stillThere (t))
        {
            logLine (title + ": converter " + juce::String (t.index) + " went away; nothing is written to it");
            continue;
        }
        stopRamp (*t.device);
        loading.push_back ({ t.index, t.device, t.page });
    }

    auto loader = std::make_unique<scenes::SceneLoader> (loading, options, stepName);
    loader->endingStep = [this] (CMidiDevice& device, const std::function<void()>& endStep)
    {
        const tavo::UndoHistory::From fromScene (window.getDeviceManager().getHistory (&device), tavo::StepOrigin::scene);
        endStep();
    };
    {
        const juce::ScopedValueSetter<bool> own (ownWrites, true);
        if (const auto started = loader->start (window.getApplicationVersion(), scenes::backupFolder()); started.failed())
        {
            logLine (title + ": not applied, " + started.getErrorMessage());
            tavo::notifyUser (title, "The scene was not applied: " + started.getErrorMessage() + ". Nothing was changed.");
            return false;
        }
    }
    for (const auto& page : loader->getPages())
    {
        if (! page->written)
            continue;
        logLine (title + ": backup " + page->backup.getFullPathName());
        logLine (title + ": " + juce::String (page->plan.count (options.groups)) + " values on converter " + juce::String (page->target.index)
                 + (page->ramp.isFinished() ? juce::String() : ", " + juce::String ((int) page->ramp.getLevels().size()) + " rising in steps"));
    }
    if (! loader->isFinished())
        loads.push_back (std::move (loader));
    if (auto* main = window.getMainComponent())
        main->refresh();
    window.getCommandManager().commandStatusChanged();
    return true;
}

void SceneCommands::tick()
{
    const juce::ScopedValueSetter<bool> own (ownWrites, true);
    for (auto& load : loads)
        load->tick();
    loads.erase (std::remove_if (loads.begin(), loads.end(), [] (const auto& load) { return load->isFinished(); }), loads.end());
}

void SceneCommands::stopRamp (CMidiDevice& device)
{
    // A ramp cut short leaves the level where it got to: lower than the scene's, never higher.
    const juce::ScopedValueSetter<bool> own (ownWrites, true);
    for (auto& load : loads)
        load->stop (device);
    loads.erase (std::remove_if (loads.begin(), loads.end(), [] (const auto& load) { return load->isFinished(); }), loads.end());
}

void SceneCommands::deviceDeactivating (CMidiDevice& device)
{
    stopRamp (device);
    if (slotDevice == &device)
    {
        watchSlotDevice (nullptr);
        lastSlot = 0;
        if (onSlotStateChanged)
            onSlotStateChanged();
    }
}

//==============================================================================
juce::PropertySet& SceneCommands::slotSettings()
{
    if (auto* stored = window.getApplicationState().getStoredSettings())
        return *stored;
    return sessionSlots;
}

bool SceneCommands::canUseSlots() const
{
    auto* main = window.getMainComponent();
    auto* device = main != nullptr ? main->getCurrentDevice() : nullptr;
    return device != nullptr && tavo::serialText (device->GetSerial()).isNotEmpty();
}

void SceneCommands::storeSlot (int slot)
{
    if (! canUseSlots())
        return;
    auto& device = *window.getMainComponent()->getCurrentDevice();
    const auto serial = tavo::serialText (device.GetSerial());
    tavo::settingsKeys::writeSceneSlot (slotSettings(), serial, slot, scenes::slotText (device, window.getApplicationVersion()));
    logLine ("Scene slot " + juce::String (slot) + " of converter " + serial + " stored");
}

void SceneCommands::recallSlot (int slot)
{
    if (! canUseSlots())
        return;
    auto* main = window.getMainComponent();
    auto& device = *main->getCurrentDevice();
    const auto serial = tavo::serialText (device.GetSerial());
    const auto title = "Recall Slot " + juce::String (slot);
    const auto kept = tavo::settingsKeys::readSceneSlot (slotSettings(), serial, slot);
    if (kept.isEmpty())
    {
        tavo::notifyUser (title, "Slot " + juce::String (slot) + " is empty: Ctrl+Shift+" + juce::String (slot) + " stores the converter's state there.");
        return;
    }
    juce::String error;
    const auto root = scenes::readSlotText (kept, error);
    if (root == nullptr)
    {
        logLine (title + ": slot of converter " + serial + " cannot be read: " + error);
        tavo::notifyUser (title, "Slot " + juce::String (slot) + " cannot be read: " + error + ".");
        return;
    }
    if (! apply (title, { { main->currentDevice, &device, device.GetSerial(), scenes::onlyPage (*root) } }, {}, title))
        return;
    watchSlotDevice (&device);
    lastSlot = slot;
    slotModified = false;
    if (onSlotStateChanged)
        onSlotStateChanged();
}

int SceneCommands::getShownSlot() const
{
    auto* main = window.getMainComponent();
    return main != nullptr && slotDevice != nullptr && main->getCurrentDevice() == slotDevice ? lastSlot : 0;
}

bool SceneCommands::isShownSlotModified() const { return getShownSlot() != 0 && slotModified; }

void SceneCommands::watchSlotDevice (CMidiDevice* device)
{
    if (slotDevice == device)
        return;
    if (slotDevice != nullptr)
        slotDevice->RemoveListener (this);
    slotDevice = device;
    if (slotDevice != nullptr)
        slotDevice->AddListener (this);
}

void SceneCommands::transactionEnded (CSysExRegisters&, const tavo::RegisterTransaction&)
{
    if (ownWrites || slotModified || lastSlot == 0)
        return;
    slotModified = true;
    if (onSlotStateChanged)
        onSlotStateChanged();
}
