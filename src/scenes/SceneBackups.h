#pragma once

#include <juce_core/juce_core.h>

class CMidiDevice;

/** The converter's state saved as a scene before a scene is applied to it, so that the apply
    can be taken back ("Revert Last Scene"). One file per apply and converter, named by the
    serial number and the time, the newest ten of each converter kept. */
namespace scenes
{
constexpr int backupsKept = 10;

/** $XDG_STATE_HOME/Vark/scene-backups, or ~/.local/state/Vark/scene-backups without it. */
juce::File backupFolder();

/** The name part a serial number gives ("22070123"; "no-serial" without one). */
juce::String backupSerial (juce::uint32 serial);

/** Writes the device's current state as a scene (the page of connection `connection`) into
    the folder, then removes this converter's backups beyond the newest ten. Failed, with why,
    when the folder cannot be made or the file not written whole (a full disk): the apply it
    guards is then not to be made. `written` gets the file. */
juce::Result writeBackup (CMidiDevice& device, int connection, const juce::String& version, const juce::File& folder,
                          juce::File* written = nullptr);

/** This converter's backups, newest first. */
juce::Array<juce::File> backupsOf (juce::uint32 serial, const juce::File& folder);
} // namespace scenes
