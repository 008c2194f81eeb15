/*
 * Runs the update sequence as two downloads that share one task slot and one completion flag. The
 * first fetches the version file; when it has ended, processFinishedDownload parses it, compares
 * versions and may ask the user, and a yes starts the second download, for the package. When that
 * ends, the same method verifies, names, unpacks and launches it, and asks the host to quit. Two
 * flags tell which download has ended, and the accepted offer is kept from the question until the
 * signature check. A driver is considered before the application.
 */
#include "update/UpdateChecker.h"

#include "log/ProgramLog.h"
#include "files/SafeXmlReader.h"
#include "platform/Notifier.h"
#include "update/PackageUnpacker.h"

namespace tavo
{
namespace
{
    const char* const versionPath = "/support/";
    const char* const packagePath = "/go/wp-content/uploads/";

    // The copy sits beside the version file, as "Version.xml.old".
    juce::File oldCopyOf (const juce::File& versionFile)
    {
        return versionFile.getSiblingFile (versionFile.getFileName() + ".old");
    }
} // namespace

UpdateChecker::UpdateChecker (UpdateHost& hostToUse, UpdateConfig configToUse, Seams seamsToUse)
    : host (hostToUse), config (std::move (configToUse)), seams (std::move (seamsToUse))
{
}

UpdateChecker::~UpdateChecker()
{
    downloadTask.reset(); // cancels a running download before the listener goes
}

// Changes the settings only: a running download goes on to its old target, but its package is then
// judged with the new key.
void UpdateChecker::configure (UpdateConfig newConfig, Seams newSeams)
{
    config = std::move (newConfig);
    seams = std::move (newSeams);
}

UpdateDialogs& UpdateChecker::dialogs()
{
    return seams.dialogs != nullptr ? *seams.dialogs : systemUpdateDialogs();
}

InstallerLauncher& UpdateChecker::launcher()
{
    return seams.launcher != nullptr ? *seams.launcher : systemInstallerLauncher();
}

// The release store pairs with the acquire load in isDownloadFinished: a thread that reads true
// also sees what the download thread wrote before it.
void UpdateChecker::finished (juce::URL::DownloadTask*, bool)
{
    // The download thread: only the flag. Success or failure is read from the task afterwards.
    downloadFinished.store (true, std::memory_order_release);
}

std::unique_ptr<BoundedDownloadTask> UpdateChecker::startDownload (const juce::String& address, const juce::File& target,
                                                                   juce::int64 maxBytes, juce::String& whyNot,
                                                                   BoundedDownloadTask::Storage storage)
{
    const auto header = userAgentHeader (config.applicationName, config.applicationVersion, config.operatingSystemName);
    // A new download replaces (and so cancels) the previous one; its completion no longer counts.
    downloadTask.reset();
    downloadFinished.store (false, std::memory_order_release);
    return BoundedDownloadTask::start (juce::URL (address), target, header, maxBytes, this, whyNot, storage);
}

//==============================================================================
void UpdateChecker::startUpdateCheck()
{
    // Without a server or a key nothing is downloaded, since a package could be neither fetched
    // nor verified.
    if (config.hostBase.isEmpty())
    {
        logLine ("Update check skipped: this build names no update server.");
        answerSkippedRequest ("This build of Tavo Remote names no update server, so it cannot check for updates.");
        return;
    }
    if (! config.publicKey.has_value())
    {
        logLine ("Update check skipped: this build has no key to check update packages with.");
        answerSkippedRequest ("This build of Tavo Remote has no key to check update packages with, so it cannot check for updates.");
        return;
    }

    // The host base is joined to paths that begin with a slash, so it should not end in one. The
    // query carries the serials of the active and the remembered devices.
    const auto address = config.hostBase + versionPath + versionFileName
                         + buildVersionQuery (host.activeDeviceSerials(), host.rememberedSerials());
    const auto folder = seams.paths.cacheFolder;
    folder.createDirectory();
    const auto target = getVersionFile();

    versionXmlDownloading = true;
    logLine ("Downloading [Version.xml].");

    // The last version file is set aside before the download, for useOldCopy to fall back on.
    // Afterwards, a file at the target can only come from this download.
    if (target.existsAsFile())
    {
        const auto old = oldCopyOf (target);
        old.deleteFile();
        target.moveFileTo (old);
    }

    juce::String whyNot;
    downloadTask = startDownload (address, target, maxVersionFileBytes, whyNot, BoundedDownloadTask::Storage::whole);
    // No task means no completion will follow, so the state is put back here and the old copy is
    // used at once.
    if (downloadTask == nullptr)
    {
        logLine ("Download of [Version.xml] could not start: " + whyNot + ".");
        target.deleteFile();
        versionXmlDownloading = false;
        useOldCopy();
    }
}

void UpdateChecker::answerSkippedRequest (const juce::String& text)
{
    // The user chose "Check for Updates" and is owed an answer; the automatic check stays quiet.
    auto& requested = host.updateCheckRequested();
    if (! requested)
        return;
    requested = false;
    notifyUser ("No Update Check", text);
}

void UpdateChecker::useOldCopy()
{
    const auto old = oldCopyOf (getVersionFile());
    // The size test skips a stub: a copy of 128 bytes is passed over, one of 129 is parsed. With
    // no usable copy the check ends without a result.
    if (old.existsAsFile() && old.getSize() > minOldCopyBytes)
    {
        logLine ("Using the previous copy [" + old.getFileName() + "].");
        parseVersionXml (old);
    }
}

// Message-thread half of a completed download. It does nothing more when no task is left, for
// example after a start that failed.
void UpdateChecker::processFinishedDownload()
{
    downloadFinished.store (false, std::memory_order_release);
    if (downloadTask == nullptr)
        return;

    // All that is needed is copied out of the task, because the reset below destroys it.
    const bool answered = downloadTask->gotAnswer();
    const int status = downloadTask->statusCode();
    // An error page also arrives as a complete download, so only status 200 counts as success.
    const bool succeeded = ! downloadTask->hadError() && status == 200;
    const auto failure = downloadTask->getFailure();
    const auto target = downloadTask->getTargetLocation();
    // Must come before the parsing below: that can start a package download, which is stored in
    // this same member and would be cancelled by a later reset.
    downloadTask.reset();

    // A package is downloaded under a private file name, so the log uses the name from the offer
    // instead.
    const auto name = versionXmlDownloading ? target.getFileName() : downloadFileName;
    if (succeeded)
        logLine ("Download of [" + name + "] completed successfully.");
    else
        logLine ("Download of [" + name + "] failed: " + failure + ".");

    if (versionXmlDownloading)
    {
        // Cleared before parsing, because a package download may start in there; with the flag
        // still set, its end would be handled as a version file.
        versionXmlDownloading = false;
        // Three outcomes: status 200 is parsed, no answer at all falls back on the old copy, and
        // an answer such as 404 ends the check.
        if (succeeded)
            parseVersionXml (target);
        else if (! answered)
            useOldCopy(); // no server, no network: the last good copy answers the check
        return;
    }

    if (! updateDownloading)
        return;
    updateDownloading = false;

    if (! succeeded)
    {
        // The download removed its own private file; nothing else is touched.
        logLine ("App download failed [" + name + "] result [" + juce::String (status) + "]!");
        return;
    }

    auto package = target; // the download's private file, until it is verified and named
    // installPackage changes this variable when it renames the file, so the deletion below hits
    // the package under its current name. It goes in either case: the installer runs from the
    // unpacked folder, not from the archive.
    const bool launched = installPackage (package);
    if (package.existsAsFile())
    {
        logLine ("Delete [" + package.getFileName() + "].");
        package.deleteFile();
    }

    // The program quits only once the installer has started; after any failure it keeps running.
    if (launched)
    {
        logLine ("Terminating application.");
        host.requestQuit();
    }
}

//==============================================================================
void UpdateChecker::parseVersionXml (const juce::File& file)
{
    // The size limit is passed again because this method also reads old copies and files given by
    // other callers.
    juce::String error;
    const auto root = readXmlFile (file, maxVersionFileBytes, error);
    if (root == nullptr)
    {
        logLine ("Version file [" + file.getFileName() + "] not read: " + error);
        return;
    }

    logLine ("Parsing [Version.xml].");

    // Only the entries under this platform's element are considered; the rest of the file is
    // ignored.
    const auto* platform = root->getChildByName (platformElement);
    if (platform == nullptr)
    {
        logLine ("Version file has no [" + juce::String (platformElement) + "] element.");
        return;
    }

    // A driver download ends this check; the program quits once its installer has started.
    if (checkDriverVersion (*platform))
        return;

    const auto* app = platform->getChildByName ("TavoRemote");
    if (app == nullptr)
        return;

    // Both texts go through the same parser, and the packed numbers are compared rather than the
    // strings.
    const auto offered = parseAppVersion (app->getStringAttribute ("Version"));
    const auto running = parseAppVersion (config.applicationVersion);

    // The running version or an older one: never offered, whatever the file says about it.
    if (offered.packed <= running.packed)
    {
        // An up-to-date result is shown only to a user who asked for the check; an automatic one
        // ends silently.
        auto& requested = host.updateCheckRequested();
        if (requested)
        {
            requested = false;
            if (! updateDialogShown)
            {
                // Set around every box shown here, so that a check which gets this far while one
                // is open does not put up a second.
                updateDialogShown = true;
                dialogs().showInformation ("Version Up-to-date", "This is the current version of Tavo Remote.");
                updateDialogShown = false;
            }
        }
        return;
    }

    // Tested after the version comparison, so a user who ignores updates still gets the up-to-date
    // answer when asking for it.
    if (host.ignoreAppUpdate() || updateDialogShown)
        return;

    logLine (juce::String::formatted ("User informed of new version [%d.%d.%d]", offered.major, offered.minor, offered.patch));
    updateDialogShown = true;
    const auto choice = dialogs().askToDownload ("New version available",
                                                 "A new version of the Tavo Remote application is available.\n\n"
                                                 "Would you like to download and install the new version?");
    updateDialogShown = false;

    switch (choice)
    {
        case UpdateDialogs::Choice::downloadNow:
            logLine ("User pressed DOWNLOAD");
            downloadUpdate (offerOf (*app));
            break;
        case UpdateDialogs::Choice::ignore:
            logLine ("User pressed IGNORE");
            // Sets the host's own flag, which silences later application offers. Cancel changes
            // nothing, so the next check asks again.
            host.ignoreAppUpdate() = true;
            break;
        case UpdateDialogs::Choice::cancel:
            logLine ("User pressed CANCEL");
            break;
    }
}

// With false the caller goes on to the application entry; that covers no driver, no matching
// entry, nothing newer, and a user who declined.
bool UpdateChecker::checkDriverVersion (const juce::XmlElement& platform)
{
    const auto installed = host.installedDriverVersion();
    if (! installed.has_value())
        return false;

    // The top byte of the packed version selects the entry: 0x03010200 >> 24 is 3, which gives
    // "V3Setup". Other generations than 2 and 3 are not offered a driver, and an installed one is
    // never offered the other's package.
    const auto generation = *installed >> 24;
    const char* name = generation == 2 ? "V2Setup" : generation == 3 ? "V3Setup" : nullptr;
    if (name == nullptr)
        return false;

    const auto* entry = platform.getChildByName (name);
    if (entry == nullptr)
        return false;

    const auto web = parseDriverVersion (entry->getStringAttribute ("Version"));
    // The driver has an ignore flag of its own, so silencing driver offers leaves application
    // offers alone.
    if (web.packed <= *installed || host.ignoreDrvUpdate() || updateDialogShown)
        return false;

    logLine (juce::String::formatted ("User informed of new driver version [%d.%d.%d.%d]",
                                      web.parts[0], web.parts[1], web.parts[2], web.parts[3]));
    updateDialogShown = true;
    const auto choice = dialogs().askToDownload ("New driver available",
                                                 "A new version of the Vark Driver is available.\n\n"
                                                 "Would you like to download and install the new version?");
    updateDialogShown = false;

    switch (choice)
    {
        case UpdateDialogs::Choice::downloadNow:
            logLine ("User pressed driver DOWNLOAD");
            downloadUpdate (offerOf (*entry));
            return true;
        case UpdateDialogs::Choice::ignore:
            logLine ("User pressed driver IGNORE");
            host.ignoreDrvUpdate() = true;
            return false;
        case UpdateDialogs::Choice::cancel:
            logLine ("User pressed driver CANCEL");
            return false;
    }
    return false;
}

// The claim takes the tag name and the version text exactly as written, since the signature covers
// those characters: one made for "1.2.3" does not match "1.02.3", even if both parse to the same
// number. A missing attribute reads as empty, and verifyPackage refuses an empty version or
// signature.
UpdateChecker::PackageOffer UpdateChecker::offerOf (const juce::XmlElement& entry)
{
    return { { entry.getTagName(), entry.getStringAttribute ("Version") },
             entry.getStringAttribute ("URL"),
             entry.getStringAttribute ("Signature") };
}

void UpdateChecker::downloadUpdate (const PackageOffer& offer)
{
    // The name becomes a file in the downloads folder and part of an address: a plain name only.
    if (! isPlainPackageName (offer.fileName))
    {
        logLine ("Package name [" + offer.fileName + "] refused: not a plain file name.");
        return;
    }

    // Created when absent, because the private download file has to be placed in it.
    const auto folder = seams.paths.downloadsFolder;
    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        logLine ("Download of [" + offer.fileName + "] not started: the folder [" + folder.getFullPathName() + "] cannot be made.");
        return;
    }

    // Kept in members because the package is verified in a later call, when the version file's XML
    // is gone. Both must describe the download that is running.
    downloadFileName = offer.fileName;
    pendingOffer = offer;
    const auto address = config.hostBase + packagePath + offer.fileName;
    const auto target = folder.getChildFile (offer.fileName);

    // Tells processFinishedDownload to treat the next completion as a package; taken back below if
    // the download cannot start.
    updateDownloading = true;
    logLine ("Requesting download of Application file [" + offer.fileName + "] from [" + address + "].");

    // The package is written to a new private file beside the target; the target itself is
    // never replaced (installPackage gives the verified package a free name).
    juce::String whyNot;
    downloadTask = startDownload (address, target, maxPackageBytes, whyNot);
    if (downloadTask == nullptr)
    {
        logLine ("Download of [" + offer.fileName + "] could not start: " + whyNot + ".");
        updateDownloading = false;
    }
}

//==============================================================================
bool UpdateChecker::installPackage (juce::File& package)
{
    const auto name = downloadFileName;

    // Nothing of a package is named, unpacked or started before its signature is checked.
    const auto check = verifyPackage (package, pendingOffer.claim, pendingOffer.signature, *config.publicKey);
    if (! check.valid)
    {
        logLine ("Package [" + name + "] refused, nothing unpacked or started: " + check.reason + ".");
        return false;
    }
    logLine ("Signature of [" + name + "] verified for " + pendingOffer.claim.entryName + " " + pendingOffer.claim.versionText + ".");

    // Its own name, or a numbered one beside a file of that name: nothing there is replaced.
    const auto named = moveToFreeName (package, package.getSiblingFile (name));
    // Here the package variable still names the private file, so the caller deletes that one.
    if (named == juce::File())
    {
        logLine ("Package [" + name + "] could not be given a name in [" + package.getParentDirectory().getFullPathName() + "].");
        return false;
    }
    package = named;
    logLine ("Package [" + name + "] saved as [" + package.getFileName() + "].");

    // Opened only after the rename, because the archive is read through the file's path. A file
    // that is no readable archive shows up as having no entries.
    juce::ZipFile zip (package);
    if (zip.getNumEntries() == 0)
    {
        logLine ("zipFile.getNumEntries returned ZERO!");
        return false;
    }
    // unpackPackage makes the same check again; doing it here lets the log tell a refused package
    // from one that failed while being written.
    if (const auto refused = checkPackageEntries (zip); refused.isNotEmpty())
    {
        logLine ("Package [" + name + "] refused, nothing unpacked or started: " + refused + ".");
        return false;
    }

    logLine ("Uncompress of ZIP file [" + package.getFileName() + "] into a new folder in [" + package.getParentDirectory().getFullPathName() + "].");
    // The folder is made beside the package and named after it: "setup.zip" gives "setup-" and a
    // unique ending.
    const auto unpacked = unpackPackage (zip, package.getParentDirectory(), package.getFileNameWithoutExtension());
    if (unpacked.error.isNotEmpty())
    {
        logLine ("Uncompress of ZIP file failed, nothing started and nothing of it kept: " + unpacked.error + ".");
        return false;
    }

    const auto installer = unpacked.installer;
    logLine ("Launching Installer [" + installer.getFullPathName() + "].");
    // Unpacking writes plain data and does not carry over the archive's file modes, so the
    // installer must be made executable before the launch.
    installer.setExecutePermission (true);
    if (! launcher().launch (installer))
    {
        logLine ("Installer [" + installer.getFileName() + "] could not be started.");
        // Nothing uses the folder after a failed start. After a successful one it must stay, since
        // the installer runs from it.
        unpacked.folder.deleteRecursively();
        return false;
    }
    return true;
}
} // namespace tavo
