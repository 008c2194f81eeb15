#pragma once

#include "scenes/QuickSlots.h"
#include "scenes/SceneLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainAppWindow;
class ScenePreview;

/** The window's scene commands beyond saving: a scene opened shows what it would change and is
    applied only on "Apply", group by group; every apply first saves the converter's state as a
    backup (no backup, no apply) and is one undo step; a level rising by more than 12 dB, or an
    output unmuted, rises in steps on the window's timer; "Revert Last Scene" applies the newest
    backup with the same preview; the quick slots recall (with the ramp, without the dialog)
    and store each converter's state. The loads run, and the slots are kept, where the control
    service's are (scenes::LoadRunner, scenes::QuickSlots): one ramp at a time on a converter,
    and the slot row shows a slot recalled through tavoctl as one recalled here. */
class SceneCommands : private scenes::QuickSlots::Listener
{
public:
    explicit SceneCommands (MainAppWindow& window);
    ~SceneCommands() override;

    /** Shows what the document would change on each converter that has a page in it. "Apply"
        writes the ticked groups (each converter one undo step named stepName) and takes the
        document's pane flags and link masks. */
    void open (std::shared_ptr<const juce::XmlElement> root, const juce::String& stepName);

    /** Previews the newest backup of the converter shown, for applying it again. */
    void revertLast();
    bool canRevert() const;

    /** Slot 1..8 of the converter shown: recalled at once (with the ramp, without the dialog),
        or its state stored there. */
    void recallSlot (int slot);
    void storeSlot (int slot);
    bool canUseSlots() const;

    /** The slot last recalled on the converter shown (0: none), and whether anything changed
        on that converter since. */
    int getShownSlot() const;
    bool isShownSlotModified() const;
    /** Called when the slot shown or its mark changes. */
    std::function<void()> onSlotStateChanged;

    /** One tick of the window's timer: the next step of every ramp that is due. */
    void tick();

    /** The preview dialog showing, or nullptr. */
    ScenePreview* getPreview() const;

private:
    struct Target
    {
        int index;
        CMidiDevice* device;
        juce::uint32 serial;
        const juce::XmlElement* page;
    };

    void showPreview (const juce::String& title, std::vector<Target> targets, std::shared_ptr<const juce::XmlElement> root,
                      const juce::String& stepName, bool takesView);
    /** Loads the targets through the scene loader: every converter the groups change backed
        up, then written; nullptr (nothing written, the user told why) when a backup could not
        be written. */
    std::shared_ptr<scenes::SceneLoader> apply (const juce::String& title, const std::vector<Target>& targets,
                                                const scenes::LoadOptions& options, const juce::String& stepName);
    bool stillThere (const Target& target) const;

    // scenes::QuickSlots::Listener
    void slotsChanged() override;

    MainAppWindow& window;
    juce::Component::SafePointer<juce::DialogWindow> previewWindow;
    ScenePreview* preview = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SceneCommands)
};
