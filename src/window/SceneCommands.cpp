/*
 * Turns a scene document, a backup or a quick slot into writes on the active converters. open and
 * revertLast pair converters with pages of the XML and pass these targets to showPreview, whose
 * dialog calls apply with the ticked groups; recallSlot calls apply directly. apply drops the
 * converters that have gone and hands the rest to the window's load runner, which tick moves on at
 * later timer ticks. A target's page points into the XML document, so the document has to stay
 * alive as long as its targets.
 */
#include "window/SceneCommands.h"

#include "app/ApplicationState.h"
#include "devices/manager/UndoHistory.h"
#include "devices/protocol/CMidiDevice.h"
#include "devices/protocol/DeviceIdentity.h"
#include "files/SafeXmlReader.h"
#include "log/ProgramLog.h"
#include "platform/Notifier.h"
#include "scenes/LoadRunner.h"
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
    window.getQuickSlots().addListener (this);
}

SceneCommands::~SceneCommands()
{
    // The dialog's callback captures this object, so a dialog still open has to go first. Deleting
    // the window deletes the ScenePreview it owns; if the user has closed it already, the safe
    // pointer is null.
    if (previewWindow != nullptr)
        delete previewWindow.getComponent();
    // Loads started in apply carry this object as hooks.owner, and the same pointer is given here
    // to release them.
    window.getSceneLoads().release (this);
    window.getQuickSlots().removeListener (this);
}

// preview is a plain pointer that is not reset when the dialog closes, so previewWindow decides
// whether it may still be handed out.
ScenePreview* SceneCommands::getPreview() const { return previewWindow != nullptr ? preview : nullptr; }

//==============================================================================
void SceneCommands::open (std::shared_ptr<const juce::XmlElement> root, const juce::String& stepName)
{
    std::vector<Target> targets;
    const auto& active = window.getActiveDevices();
    // A converter is matched to a page by its place in the active list. With two converters active
    // and a page found only for index 1, targets holds one entry, with index 1.
    for (int i = 0; i < (int) active.size(); ++i)
        if (auto* page = scenes::findPage (*root, i))
            targets.push_back ({ i, active[(size_t) i], active[(size_t) i]->GetSerial(), page });
    showPreview ("Open Scene", std::move (targets), root, stepName, true);
}

bool SceneCommands::canRevert() const
{
    auto* main = window.getMainComponent();
    auto* device = main != nullptr ? main->getCurrentDevice() : nullptr;
    // Looks in the backup folder on each call, so the answer follows backups as they are made.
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

    // An error left empty together with a missing page means the file was read but gave no single
    // converter page; both messages below then say "no converter in it".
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
    // The page goes to the converter shown now, whatever its index was when the backup was made.
    // The final false leaves the window's pane flags and link masks as they are.
    showPreview ("Revert Last Scene", { { main->currentDevice, device, device->GetSerial(), page } }, root, "Revert Last Scene", false);
}

void SceneCommands::showPreview (const juce::String& title, std::vector<Target> targets, std::shared_ptr<const juce::XmlElement> root,
                                 const juce::String& stepName, bool takesView)
{
    // One preview at a time: an older one is deleted together with its callback and the targets
    // that callback holds.
    if (previewWindow != nullptr)
        delete previewWindow.getComponent();

    std::vector<ScenePreview::Page> pages;
    for (const auto& t : targets)
    {
        window.getSceneLoads().stop (*t.device); // the preview shows the levels where they stay
        auto name = window.getMainComponent()->getConverterName (t.index);
        if (name.isEmpty())
            name = t.device->GetDisplayName();
        // This plan is for display only. apply gets the targets and not the plan, so the values
        // are worked out afresh when the user confirms.
        pages.push_back ({ name, scenes::planPage (*t.page, *t.device) });
    }

    // Everything is captured by value because the callback runs long after this function has
    // returned. The copy of root keeps the page pointers in targets valid; the device pointers
    // have no such hold and are checked in stillThere.
    auto* content = new ScenePreview (std::move (pages), takesView, [this, title, targets, root, stepName, takesView] (scenes::GroupSet groups)
    {
        scenes::LoadOptions options;
        options.groups = groups;
        // The view is taken over only after apply has returned a loader, so a refused load leaves
        // the window's layout alone too.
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
    // launchAsync returns at once, and the window deletes itself when dismissed; the safe pointer
    // then turns null.
    previewWindow = options.launchAsync();
}

//==============================================================================
bool SceneCommands::stillThere (const Target& t) const
{
    const auto& active = window.getActiveDevices();
    // The order of the tests matters: t.device may point to a converter already deleted, so it is
    // compared with the active list before GetSerial is called on it. The serial then catches
    // another converter that was created at the same address.
    return juce::isPositiveAndBelow (t.index, (int) active.size()) && active[(size_t) t.index] == t.device && t.device->GetSerial() == t.serial;
}

std::shared_ptr<scenes::SceneLoader> SceneCommands::apply (const juce::String& title, const std::vector<Target>& targets,
                                                           const scenes::LoadOptions& options, const juce::String& stepName)
{
    // Worked out again now: the converter may have changed while the preview showed.
    std::vector<scenes::SceneLoader::Target> loading;
    for (const auto& t : targets)
    {
        // A converter that has gone is left out, and the others are still loaded.
        if (! stillThere (t))
        {
            logLine (title + ": converter " + juce::String (t.index) + " went away; nothing is written to it");
            continue;
        }
        loading.push_back ({ t.index, t.device, t.page });
    }

    // Worked out in the runner once any ramp still rising on these converters has stopped.
    scenes::LoadRunner::Hooks hooks;
    hooks.owner = this;
    // title is captured by value since a ramp can end many ticks after apply has returned.
    hooks.finished = [title] (scenes::SceneLoader& load)
    {
        for (const auto& page : load.getPages())
            if (page->cutShort)
                logLine (title + ": the levels of converter " + juce::String (page->target.index) + " stopped rising where they were");
    };
    auto started = juce::Result::ok();
    auto loader = window.getSceneLoads().start (loading, options, stepName, window.getApplicationVersion(), scenes::backupFolder(), hooks, started);
    if (loader == nullptr)
    {
        logLine (title + ": not applied, " + started.getErrorMessage());
        tavo::notifyUser (title, "The scene was not applied: " + started.getErrorMessage() + ". Nothing was changed.");
        return nullptr;
    }
    for (const auto& page : loader->getPages())
    {
        if (! page->written)
            continue;
        logLine (title + ": backup " + page->backup.getFullPathName());
        logLine (title + ": " + juce::String (page->plan.count (options.groups)) + " values on converter " + juce::String (page->target.index)
                 + (page->ramp.isFinished() ? juce::String() : ", " + juce::String ((int) page->ramp.getLevels().size()) + " rising in steps"));
    }
    if (auto* main = window.getMainComponent())
        main->refresh();
    // A load can bring a new undo step and a first backup, so the names and enabled states of Undo
    // and Revert Last Scene are asked for again.
    window.getCommandManager().commandStatusChanged();
    return loader;
}

void SceneCommands::tick()
{
    window.getSceneLoads().tick();
}

//==============================================================================
bool SceneCommands::canUseSlots() const
{
    auto* main = window.getMainComponent();
    auto* device = main != nullptr ? main->getCurrentDevice() : nullptr;
    // Slots are read by serial text, so a converter that gives none has no slots to use.
    return device != nullptr && tavo::serialText (device->GetSerial()).isNotEmpty();
}

void SceneCommands::storeSlot (int slot)
{
    if (! canUseSlots())
        return;
    // canUseSlots has just checked that the main component and its device exist, so both can be
    // dereferenced.
    auto& device = *window.getMainComponent()->getCurrentDevice();
    const auto serial = tavo::serialText (device.GetSerial());
    if (const auto stored = window.getQuickSlots().store (device, slot, window.getApplicationVersion()); stored.failed())
    {
        logLine ("Scene slot " + juce::String (slot) + " of converter " + serial + " not stored: " + stored.getErrorMessage());
        tavo::notifyUser ("Store Slot " + juce::String (slot), "The slot was not stored: " + stored.getErrorMessage() + ".");
        return;
    }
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
    juce::String error;
    const auto root = window.getQuickSlots().read (serial, slot, error);
    if (root == nullptr)
    {
        logLine (title + ": converter " + serial + ": " + error);
        // The error becomes a sentence: for slot 3, "the slot is empty" would show as "The slot is
        // empty: Ctrl+Shift+3 stores the converter's state there." Other errors just get a full
        // stop.
        tavo::notifyUser (title, error.substring (0, 1).toUpperCase() + error.substring (1)
                                     + (error.endsWith ("empty") ? ": Ctrl+Shift+" + juce::String (slot) + " stores the converter's state there." : juce::String (".")));
        return;
    }
    // The slot is marked as recalled only when a load has started; after a refusal the slot shown
    // before stays. The empty options leave the groups at their defaults, as no dialog has asked
    // for them.
    if (const auto load = apply (title, { { main->currentDevice, &device, device.GetSerial(), scenes::onlyPage (*root) } }, {}, title))
        window.getQuickSlots().recalled (device, slot, load);
}

int SceneCommands::getShownSlot() const
{
    auto* main = window.getMainComponent();
    auto* device = main != nullptr ? main->getCurrentDevice() : nullptr;
    return device != nullptr ? window.getQuickSlots().lastRecalled (*device) : 0;
}

bool SceneCommands::isShownSlotModified() const
{
    auto* main = window.getMainComponent();
    auto* device = main != nullptr ? main->getCurrentDevice() : nullptr;
    // With no slot recalled there is nothing to compare with, so isModified is not asked.
    return device != nullptr && window.getQuickSlots().lastRecalled (*device) != 0 && window.getQuickSlots().isModified (*device);
}

void SceneCommands::slotsChanged()
{
    if (onSlotStateChanged)
        onSlotStateChanged();
}
