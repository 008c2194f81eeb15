// The update checker's ties to the system: its folders, message boxes and the installer's start.
#include "update/UpdateEnvironment.h"

#include "log/ProgramLog.h"
#include "update/UpdateBuildConfig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavo
{
UpdateConfig configuredUpdateConfig()
{
    UpdateConfig config;
    config.hostBase = juce::String (build::updateHostBase).trim().trimCharactersAtEnd ("/");
    config.applicationVersion = build::projectVersion;
    config.operatingSystemName = juce::SystemStats::getOperatingSystemName();

    const juce::String keyText (build::updatePublicKey);
    PackagePublicKey key;
    // The key is set only after it has parsed, so a config without one means no usable key. An
    // empty text is passed over silently; only a text that is there but does not parse is logged.
    if (parsePublicKey (keyText, key))
        config.publicKey = key;
    else if (keyText.isNotEmpty())
        logLine ("The update key this build was given is not a base64 Ed25519 public key; update checks are off.");
    return config;
}

UpdatePaths userUpdatePaths()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // An unset variable gives an empty string, which is not an absolute path, so the folder falls
    // back to ~/.cache.
    const juce::String cacheHome (std::getenv ("XDG_CACHE_HOME"));
    // The base directory rules ignore a relative value.
    const auto cache = juce::File::isAbsolutePath (cacheHome) ? juce::File (cacheHome) : home.getChildFile (".cache");
    return { cache.getChildFile ("Vark"), home.getChildFile ("Downloads") };
}

namespace
{
    class AlertUpdateDialogs : public UpdateDialogs
    {
    public:
        void showInformation (const juce::String& title, const juce::String& text) override
        {
            juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, title, text);
        }

        Choice askToDownload (const juce::String& title, const juce::String& text) override
        {
            const int result = juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::NoIcon, title, text,
                                                                      "Download Now", "Ignore", "Cancel", nullptr, nullptr);
            // JUCE answers 1 for the first button, 2 for the second and 0 for the third, so every
            // other result, closing the box included, counts as Cancel.
            return result == 1 ? Choice::downloadNow : result == 2 ? Choice::ignore : Choice::cancel;
        }
    };

    class DetachedInstallerLauncher : public InstallerLauncher
    {
    public:
        // Forks twice: the middle child exits at once, so the installer is no child of this
        // program and never has to be waited for. The call blocks until the exec has succeeded or
        // failed.
        bool launch (const juce::File& installer) override
        {
            // Everything the children use is made before fork: after it only system calls that
            // are safe in a child of a threaded process.
            const auto path = installer.getFullPathName().toStdString();
            const auto folder = installer.getParentDirectory().getFullPathName().toStdString();
            // Points into path's buffer, so path must stay alive and unchanged until execv. The
            // one entry is the program name; the null ends the list.
            char* const argv[] = { const_cast<char*> (path.c_str()), nullptr };

            // The grandchild reports a failed exec through this pipe; it closes on a good one.
            int report[2];
            // Close-on-exec is what turns a good exec into an end of file for the reader. Set at
            // creation, it leaves no moment in which another thread's child could inherit the pipe
            // without it.
            if (::pipe2 (report, O_CLOEXEC) != 0)
                return false;

            const pid_t child = ::fork();
            if (child < 0)
            {
                ::close (report[0]);
                ::close (report[1]);
                return false;
            }

            if (child == 0)
            {
                ::close (report[0]);
                ::setsid();
                // The middle child leads the new session; the grandchild does not, so it cannot
                // pick up a controlling terminal by opening one.
                const pid_t grandchild = ::fork();
                if (grandchild != 0)
                    ::_exit (grandchild < 0 ? 1 : 0);

                const int devNull = ::open ("/dev/null", O_RDWR);
                if (devNull >= 0)
                {
                    ::dup2 (devNull, 0);
                    ::dup2 (devNull, 1);
                    ::dup2 (devNull, 2);
                }
                if (::chdir (folder.c_str()) != 0)
                    (void) 0; // the installer still starts, in whatever folder this is
                ::execv (path.c_str(), argv);
                // errno is saved first because write may change it. _exit then skips the exit
                // handlers and stream flushing that belong to the parent.
                const int failure = errno;
                (void) ::write (report[1], &failure, sizeof (failure));
                ::_exit (127);
            }

            ::close (report[1]);
            int status = 0;
            // This wait is short, as the middle child leaves right after its fork; it also keeps a
            // zombie from staying behind. A signal only repeats the call.
            while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}

            // The read ends only when no write end is open, which is why the parent closed its own
            // copy above; otherwise a good start would block here for good.
            int execFailure = 0;
            ssize_t n;
            while ((n = ::read (report[0], &execFailure, sizeof (execFailure))) < 0 && errno == EINTR) {}
            ::close (report[0]);

            // Both checks are needed. If the second fork fails, the pipe is empty (n is 0) but the
            // status is 1; if the file is missing, the status is 0 but n is 4, the size of the
            // errno sent.
            return WIFEXITED (status) && WEXITSTATUS (status) == 0 && n == 0;
        }
    };
} // namespace

UpdateDialogs& systemUpdateDialogs()
{
    // Made on the first call and kept until the program ends, so callers may hold the reference
    // but must not delete it.
    static AlertUpdateDialogs dialogs;
    return dialogs;
}

InstallerLauncher& systemInstallerLauncher()
{
    static DetachedInstallerLauncher launcher;
    return launcher;
}
} // namespace tavo
