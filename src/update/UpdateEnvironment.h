#pragma once

#include "update/PackageSignature.h"
#include "update/UpdateVersions.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace tavo
{
/** What the build fixes: the download server and the key packages must be signed with. */
struct UpdateConfig
{
    /** "https://host" without a path; empty when the build names no server (no check is made). */
    juce::String hostBase;
    std::optional<PackagePublicKey> publicKey;
    juce::String applicationName = "Tavo Remote";
    juce::String applicationVersion; // the running program's, from the project version
    juce::String operatingSystemName;
};

/** The server and key this build was configured with (TAVO_UPDATE_HOST_BASE and
    TAVO_UPDATE_PUBLIC_KEY), for this build's project version. */
UpdateConfig configuredUpdateConfig();

/** Where the checker keeps its files. */
struct UpdatePaths
{
    juce::File cacheFolder;      // the version file and its previous copy
    juce::File downloadsFolder;  // packages, and what they unpack to
};

/** $XDG_CACHE_HOME/Vark (else ~/.cache/Vark) and ~/Downloads. */
UpdatePaths userUpdatePaths();

/** The update message boxes. The program shows modal boxes; tests answer them. */
class UpdateDialogs
{
public:
    enum class Choice
    {
        downloadNow,
        ignore,
        cancel
    };

    virtual ~UpdateDialogs() = default;

    /** An information box with one button. */
    virtual void showInformation (const juce::String& title, const juce::String& text) = 0;

    /** A box with the buttons "Download Now", "Ignore" and "Cancel"; closing it is Cancel. */
    virtual Choice askToDownload (const juce::String& title, const juce::String& text) = 0;
};

/** Modal JUCE alert windows. */
UpdateDialogs& systemUpdateDialogs();

/** Starts an installer as a process of its own that outlives this program. */
class InstallerLauncher
{
public:
    virtual ~InstallerLauncher() = default;

    /** Starts the file with no arguments in its own folder; false when it could not be started. */
    virtual bool launch (const juce::File& installer) = 0;
};

/** A detached process in a session of its own, its standard streams on /dev/null. */
InstallerLauncher& systemInstallerLauncher();

/** What the checker needs from the program around it. */
class UpdateHost
{
public:
    virtual ~UpdateHost() = default;

    /** The persisted "IgnoreAppUpdate" and "IgnoreDrvUpdate" choices and the request flag the
        "Check for Updates" command sets. */
    virtual bool& ignoreAppUpdate() = 0;
    virtual bool& ignoreDrvUpdate() = 0;
    virtual bool& updateCheckRequested() = 0;

    /** Serial numbers of the active devices, in order. */
    virtual std::vector<DeviceSerials> activeDeviceSerials() = 0;

    /** Serial numbers of the remembered connection records in use. */
    virtual std::vector<DeviceSerials> rememberedSerials() = 0;

    /** The mixer driver's version (control 246 of the first PCIe/Thunderbolt device's adapter,
        0 when it cannot be read); nothing when no such device is active. */
    virtual std::optional<juce::uint32> installedDriverVersion() = 0;

    /** Asks the program to quit, so that an installer can replace it. */
    virtual void requestQuit() = 0;
};
} // namespace tavo
