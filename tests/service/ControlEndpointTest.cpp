// Who may own the control socket, and where it is made.
#include "service/ControlEndpoint.h"

#include "support/TempFolder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using tavo::service::ControlEndpoint;
using Outcome = ControlEndpoint::Outcome;

namespace
{
// Uses lstat, so a symbolic link is judged by its own mode and not by its target's. The mask drops
// the file type bits, so a socket can be compared with 0600 and a folder with 0700 directly.
int modeOf (const juce::File& f)
{
    struct stat st {};
    ::lstat (f.getFullPathName().toRawUTF8(), &st);
    return (int) (st.st_mode & 0777);
}

/** Sets an environment variable for the scope, or unsets it (value nullptr). */
struct ScopedEnv
{
    // The old value is copied into a string before the change, because setenv may invalidate the
    // pointer that getenv returned.
    ScopedEnv (const char* n, const char* value)
        : name (n)
    {
        if (const char* old = std::getenv (n))
            saved = old;
        value != nullptr ? ::setenv (n, value, 1) : ::unsetenv (n);
    }
    // A variable that was unset before is unset again, not left as an empty text.
    ~ScopedEnv() { saved ? ::setenv (name, saved->c_str(), 1) : ::unsetenv (name); }
    // Only the pointer is kept, so the name must outlive the object. The tests pass literals.
    const char* name;
    std::optional<std::string> saved;
};
} // namespace

class ControlEndpointTest : public TempFolderTest
{
};

TEST_F (ControlEndpointTest, TheSocketIsPrivateAndASecondOwnerFindsItTaken)
{
    ScopedEnv runtime ("XDG_RUNTIME_DIR", folder.getFullPathName().toRawUTF8());
    const auto place = tavo::service::controlFolder();
    ASSERT_TRUE (place.error.isEmpty()) << place.error;
    EXPECT_EQ (place.folder, folder.getChildFile ("tavo-remote"));

    auto first = ControlEndpoint::claim (place);
    ASSERT_EQ (first.outcome, Outcome::listening) << first.message;
    EXPECT_EQ (modeOf (place.folder), 0700);
    EXPECT_EQ (modeOf (place.socket()), 0600);

    // Looks the folder up again, as a second program would, so the folder the first claim is using
    // must still be accepted as private.
    const auto second = ControlEndpoint::claim (tavo::service::controlFolder());
    EXPECT_EQ (second.outcome, Outcome::anotherOwner);
    EXPECT_TRUE (second.message.contains ("another Tavo Remote")) << second.message;
    EXPECT_TRUE (place.socket().exists()) << "the second program leaves the owner's socket alone";

    // Ownership lasts as long as the endpoint object, so destroying it stands for the owner's end.
    first.endpoint.reset();
    EXPECT_FALSE (place.folder.exists()) << "the owner removes its socket, lock and folder as it ends";
    EXPECT_EQ (ControlEndpoint::claim (tavo::service::controlFolder()).outcome, Outcome::listening) << "free again once the owner ended";
}

TEST_F (ControlEndpointTest, ASocketLeftByAProgramThatEndedIsReplaced)
{
    ScopedEnv runtime ("XDG_RUNTIME_DIR", folder.getFullPathName().toRawUTF8());
    const auto place = tavo::service::controlFolder();
    // A socket file nobody listens on any more, as a killed program leaves it.
    const int stale = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, place.socket().getFullPathName().toRawUTF8());
    // Binding makes the socket file, which needs the folder to be there before any claim. Closing
    // the descriptor without unlinking leaves the file behind with no listener.
    ASSERT_EQ (::bind (stale, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::close (stale);

    const auto claim = ControlEndpoint::claim (place);
    EXPECT_EQ (claim.outcome, Outcome::listening) << claim.message;
}

TEST_F (ControlEndpointTest, AFolderOthersCanEnterOrALinkIsNotUsed)
{
    ScopedEnv runtime ("XDG_RUNTIME_DIR", folder.getFullPathName().toRawUTF8());
    const auto own = folder.getChildFile ("tavo-remote");
    ASSERT_TRUE (own.createDirectory());
    ::chmod (own.getFullPathName().toRawUTF8(), 0755);
    // Mode 0755 lets group and others read and enter. The refusal is carried in the returned
    // place, and a claim on that place must fail without making a socket.
    auto place = tavo::service::controlFolder();
    EXPECT_TRUE (place.error.contains ("can be entered by other users")) << place.error;
    const auto claim = ControlEndpoint::claim (place);
    EXPECT_EQ (claim.outcome, Outcome::failed);
    EXPECT_FALSE (place.socket().exists());

    // Frees the name for the link. The link's target gets mode 0700, so its permissions give no
    // ground for refusal and only the link itself can be the reason.
    own.deleteRecursively();
    const auto elsewhere = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ::chmod (elsewhere.getFullPathName().toRawUTF8(), 0700);
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), own.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (tavo::service::controlFolder().error.contains ("is not a folder"));
}

TEST_F (ControlEndpointTest, WithoutARuntimeFolderAPrivateFolderOfTheUserInTheTemporaryFolder)
{
    ScopedEnv runtime ("XDG_RUNTIME_DIR", nullptr);
    // With no runtime folder, the test's own folder stands in for the temporary one. The expected
    // name ends in the user id, which keeps users who share a temporary folder apart.
    ScopedEnv temporary ("TMPDIR", folder.getFullPathName().toRawUTF8());
    const auto place = tavo::service::controlFolder();
    ASSERT_TRUE (place.error.isEmpty()) << place.error;
    EXPECT_EQ (place.folder, folder.getChildFile ("tavo-remote-" + juce::String ((int) ::getuid())));
    EXPECT_EQ (modeOf (place.folder), 0700);

    // Someone else's folder of that name (here: one others may enter) is refused, never used.
    ::chmod (place.folder.getFullPathName().toRawUTF8(), 0777);
    EXPECT_FALSE (tavo::service::controlFolder().error.isEmpty());
}
