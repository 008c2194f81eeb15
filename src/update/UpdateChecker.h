#pragma once

#include "update/BoundedDownload.h"
#include "update/UpdateEnvironment.h"

#include <atomic>

namespace tavo
{
/** Asks the download server which application and driver versions are current, offers what is
    newer, and downloads, verifies, unpacks and starts its installer.

    Everything runs on the message thread except the downloads; the download thread only sets the
    completion flag, which the main component's refresh reads (isDownloadFinished) before it calls
    processFinishedDownload. */
class UpdateChecker : private juce::URL::DownloadTaskListener
{
public:
    struct Seams
    {
        UpdatePaths paths;
        UpdateDialogs* dialogs = nullptr;      // the system's boxes when null
        InstallerLauncher* launcher = nullptr; // the system's launcher when null
    };

    UpdateChecker (UpdateHost& host, UpdateConfig config, Seams seams);
    ~UpdateChecker() override;

    /** Starts the download of the version file. */
    void startUpdateCheck();

    /** Whether a download has ended since the last processFinishedDownload. Any thread. */
    bool isDownloadFinished() const noexcept { return downloadFinished.load (std::memory_order_acquire); }

    /** Completes the ended download: reads the version file, or verifies, unpacks and starts a package. */
    void processFinishedDownload();

    /** Reads a version file and asks about what is newer. */
    void parseVersionXml (const juce::File& file);

    /** Asks about a newer driver; true when its download was started. */
    bool checkDriverVersion (const juce::XmlElement& platform);

    /** What a version-file entry offers. */
    struct PackageOffer
    {
        PackageClaim claim;
        juce::String fileName;
        juce::String signature;
    };

    /** Starts downloading the package an entry offers into a new private file in the downloads
        folder; nothing already there is replaced or removed. */
    void downloadUpdate (const PackageOffer& offer);

    /** Replaces the server, key, folders and seams (tests point the program's checker at their own). */
    void configure (UpdateConfig newConfig, Seams newSeams);
    const UpdatePaths& getPaths() const noexcept { return seams.paths; }
    juce::File getVersionFile() const { return seams.paths.cacheFolder.getChildFile (versionFileName); }

    bool isVersionXmlDownloading() const noexcept { return versionXmlDownloading; }
    bool isUpdateDownloading() const noexcept { return updateDownloading; }
    bool isUpdateDialogShown() const noexcept { return updateDialogShown; }
    juce::String getDownloadFileName() const { return downloadFileName; }

    static constexpr const char* versionFileName = "Version.xml";
    static constexpr const char* platformElement = "Linux";
    static constexpr juce::int64 maxVersionFileBytes = 64 * 1024;
    static constexpr juce::int64 maxPackageBytes = (juce::int64) 512 << 20;
    /** A previous copy of the version file answers a check only when larger than this. */
    static constexpr juce::int64 minOldCopyBytes = 128;

private:
    void finished (juce::URL::DownloadTask* task, bool success) override;

    std::unique_ptr<BoundedDownloadTask> startDownload (const juce::String& address, const juce::File& target,
                                                        juce::int64 maxBytes, juce::String& whyNot,
                                                        BoundedDownloadTask::Storage storage = BoundedDownloadTask::Storage::streamed);
    void answerSkippedRequest (const juce::String& text);
    void useOldCopy();
    /** Verifies, names, unpacks and starts a downloaded package; `package` follows the file. */
    bool installPackage (juce::File& package);
    static PackageOffer offerOf (const juce::XmlElement& entry);
    UpdateDialogs& dialogs();
    InstallerLauncher& launcher();

    UpdateHost& host;
    UpdateConfig config;
    Seams seams;

    std::unique_ptr<BoundedDownloadTask> downloadTask;
    juce::String downloadFileName;
    PackageOffer pendingOffer;
    bool versionXmlDownloading = false;
    bool updateDownloading = false;
    bool updateDialogShown = false;
    std::atomic<bool> downloadFinished { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
} // namespace tavo
