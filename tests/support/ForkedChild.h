#pragma once

#include <csignal>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/** Runs a piece of a test in a child process, for what must not touch the test process
    itself: a file-size limit, a mount namespace of its own. */
namespace forkedchild
{
/** The exit code the body chose when the child could not set up what it needs. */
constexpr int cannotSetUp = 77;

/** Runs body in a forked child and gives its exit code (bounded: -1 if it does not end). */
inline int run (const std::function<int()>& body, int timeoutMs = 20000)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit (body());
    if (pid < 0)
        return -1;

    for (int waited = 0; waited < timeoutMs; waited += 5)
    {
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        ::usleep (5000);
    }
    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    return -1;
}

/** In a child: gives the process a mount namespace of its own in which folder is read-only
    (root's chmod would not stop a write). False where namespaces or mounts are not allowed. */
inline bool makeFolderReadOnly (const std::string& folder)
{
    return ::unshare (CLONE_NEWNS) == 0
           && ::mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount (folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0
           && ::mount (nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

/** In a child: files may grow to at most maxBytes; a write past it fails (SIGXFSZ ignored)
    as a write to a full disk does. */
inline bool limitFileSize (rlim_t maxBytes)
{
    ::signal (SIGXFSZ, SIG_IGN);
    const rlimit limit { maxBytes, maxBytes };
    return ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
}
} // namespace forkedchild
