/*
 * Holds the command texts and default keys in one place, so that registering commands and
 * describing them draw on the same ids. Single commands are looked up in a table by id; numbered
 * groups, such as zoom steps or quick slots, are recognised by their id range, and the offset k
 * within it picks or builds the text. A new single command needs its id in the list and a table
 * entry, or describing it fails. The tables are constant, so calls do not depend on each other.
 */
#include "window/CommandTable.h"

namespace CommandTable
{
namespace
{
    using namespace CommandIds;

    // One command outside the numbered groups; the texts are string literals.
    struct Entry
    {
        juce::CommandID id;
        const char* name;
        const char* description;
    };

    // Searched by id, so the order here has no effect on the order of registration.
    const Entry fixedEntries[] = {
        { mainMenu, "Main Menu", "" },
        { connection, "Connection...", "Edit the connection settings." },
        { remoteControl, "Remote Control...", "Control the converters from a tablet's browser or an OSC app." },
        { renameConverter, "Rename Converter...", "Give the converter shown a name of your own." },
        { undo, "Undo", "Takes back the last change of the converter shown." },
        { redo, "Redo", "Makes the last change taken back again." },
        { history, "History...", "Lists the changes of the converter shown: when, what and from where; goes back to one of them." },
        { restoreDefaults, "Restore Defaults", "Restores all controls to factory default settings." },
        { openScene, "Open Scene...", "Open Scene" },
        { saveScene, "Save Scene...", "Save Scene" },
        { revertScene, "Revert Last Scene...", "Shows and applies the converter's state from before the last scene applied to it." },
        { alwaysOnTop, "Always on top", "" },
        { about, "About...", "" },
        { adapterSettings, "Adapter Settings...", "" },
        { showLatency, "Show PCIe DMA Completion Latency", "" },
        { groupA, "Group A enable", "" },
        { groupAB, "Group A+B enable", "" },
        { checkForUpdates, "Check for Updates", "Checks the Varkworks web site for a new version of Tavo Remote" },
        { exitApp, "Exit", "" },
    };

    // Runs parallel to zoomValues and zoomDescriptions: index 2 is "66%" here and 0.6666 there.
    // Change all three together.
    const char* const zoomNames[numZoomItems] = { "Auto", "50%", "66%", "80%", "100%", "125%", "150%", "175%", "200%", "300%" };
    const char* const zoomDescriptions[numZoomItems] = {
        "Tavo Remote will automatically set the zoom based on the system display settings.",
        "Reduce Tavo Remote window to 50% of normal size.",
        "Reduce Tavo Remote window to 66% of normal size.",
        "Reduce Tavo Remote window to 80% of normal size.",
        "Set Tavo Remote window to normal size.",
        "Enlarge Tavo Remote window to 125% of normal size.",
        "Enlarge Tavo Remote window to 150% of normal size.",
        "Enlarge Tavo Remote window to 175% of normal size.",
        "Enlarge Tavo Remote window to 200% of normal size.",
        "Enlarge Tavo Remote window to 300% of normal size."
    };
    // Same order as payloadValues, where "Auto" is 0.
    const char* const payloadNames[numPayloadSizes] = { "Auto", "2", "4", "8", "16", "32", "64" };

    // Tells whether id lies in the group of count ids from first, and leaves its offset in k. With
    // zoomFirst, 0x200023 gives k = 3, "80%". An id below first gives a negative k, which is
    // refused; k is written even then, so use it only after true.
    bool inRange (juce::CommandID id, juce::CommandID first, int count, int& k)
    {
        k = (int) id - (int) first;
        return juce::isPositiveAndBelow (k, count);
    }

    void addKey (juce::ApplicationCommandInfo& info, juce::CommandID id)
    {
        using juce::KeyPress;
        using juce::ModifierKeys;
        // commandModifier is Ctrl here and Cmd on macOS. Commands not listed get no key from this
        // switch.
        switch (id)
        {
            case exitApp: info.addDefaultKeypress (KeyPress::F4Key, ModifierKeys::altModifier); break;
            case restoreDefaults: info.addDefaultKeypress ('r', ModifierKeys::commandModifier); break;
            case undo: info.addDefaultKeypress ('z', ModifierKeys::commandModifier); break;
            // Redo answers to both customary keys, Ctrl+Shift+Z and Ctrl+Y.
            case redo:
                info.addDefaultKeypress ('z', ModifierKeys::commandModifier | ModifierKeys::shiftModifier);
                info.addDefaultKeypress ('y', ModifierKeys::commandModifier);
                break;
            case history: info.addDefaultKeypress ('h', ModifierKeys::commandModifier); break;
            case openScene: info.addDefaultKeypress ('o', ModifierKeys::commandModifier); break;
            case saveScene: info.addDefaultKeypress ('s', ModifierKeys::commandModifier); break;
            default: break;
        }

        // Ctrl+1..8 recall a quick slot, Ctrl+Shift+1..8 store it; with Shift the key may
        // arrive as the shifted character of a US keyboard, so that is taken too.
        int k = 0;
        if (inRange (id, recallSlotFirst, numSlots, k))
            info.addDefaultKeypress ('1' + k, ModifierKeys::commandModifier);
        else if (inRange (id, storeSlotFirst, numSlots, k))
        {
            const auto both = ModifierKeys::commandModifier | ModifierKeys::shiftModifier;
            info.addDefaultKeypress ('1' + k, both);
            // The string lists the shifted digits 1 to 8 in order, so slot 3 (k = 2) gets '#'. It
            // must hold at least numSlots characters.
            info.addDefaultKeypress ("!@#$%^&*"[k], both);
        }
    }
} // namespace

juce::Array<juce::CommandID> allCommands()
{
    // Single commands and groups alternate in the order wanted; the loops take their counts from
    // CommandIds, so a longer group needs no change here.
    juce::Array<juce::CommandID> ids { mainMenu, connection, restoreDefaults, openScene, saveScene, alwaysOnTop, about, renameConverter, undo, redo, revertScene, history, remoteControl };
    for (int k = 0; k < numZoomItems; ++k)
        ids.add (zoomFirst + k);
    // Nine ids, standing for buffers of 32 (k = 0) to 8192 (k = 8).
    for (int k = 0; k < numAsioBufferSizes; ++k)
        ids.add (asioBufferFirst + k);
    for (int k = 0; k < numPayloadSizes; ++k)
        ids.add (payloadFirst + k);
    for (auto id : { adapterSettings, showLatency, groupA, groupAB })
        ids.add (id);
    for (int k = 0; k < numFilters; ++k)
        ids.add (adcFilterFirst + k);
    for (int k = 0; k < numFilters; ++k)
        ids.add (dacFilterFirst + k);
    ids.add (checkForUpdates);
    for (int k = 0; k < numSlots; ++k)
        ids.add (recallSlotFirst + k);
    for (int k = 0; k < numSlots; ++k)
        ids.add (storeSlotFirst + k);
    ids.add (exitApp);
    return ids;
}

bool describe (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    int k = 0;
    juce::String name, description;

    // The id ranges do not overlap, so at most one test succeeds, and k holds the offset from that
    // one. For the two filter groups, || stops at the first match, so k belongs to the group that
    // matched and both share the same names. For a buffer size, k = 3 gives 32 << 3 = 256.
    if (inRange (id, zoomFirst, numZoomItems, k))
    {
        name = zoomNames[k];
        description = zoomDescriptions[k];
    }
    else if (inRange (id, asioBufferFirst, numAsioBufferSizes, k))
        name = juce::String (asioBufferSize (k));
    else if (inRange (id, payloadFirst, numPayloadSizes, k))
        name = payloadNames[k];
    else if (inRange (id, adcFilterFirst, numFilters, k) || inRange (id, dacFilterFirst, numFilters, k))
        name = tavo::filterNames[k];
    else if (inRange (id, recallSlotFirst, numSlots, k))
    {
        // Slots count from 0 in the ids and from 1 in the texts and keys.
        name = "Recall Slot " + juce::String (k + 1);
        description = "Applies quick slot " + juce::String (k + 1) + " to the converter shown, levels rising in steps.";
    }
    else if (inRange (id, storeSlotFirst, numSlots, k))
    {
        name = "Store Slot " + juce::String (k + 1);
        description = "Keeps the state of the converter shown in quick slot " + juce::String (k + 1) + ".";
    }
    else
    {
        const auto* entry = std::find_if (std::begin (fixedEntries), std::end (fixedEntries),
                                          [id] (const Entry& e) { return e.id == id; });
        // Leaves before info is touched, so an unknown id keeps whatever the caller had in it.
        if (entry == std::end (fixedEntries))
            return false;
        name = entry->name;
        description = entry->description;
    }

    // This sets the flags to 0, so ticks and disabled states must be set after this call. Keys are
    // added, not replaced: filling the same info twice would list them twice.
    info.setInfo (name, description, "General", 0);
    addKey (info, id);
    return true;
}
} // namespace CommandTable
