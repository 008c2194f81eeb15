#pragma once

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

/** Starting a program of ours (such as tavo-sim) from a test and waiting for it, bounded. */
namespace childprocess
{
/** Starts args[0] with standard output going to outputPath; 0 when it cannot start. */
inline pid_t start (std::vector<std::string> args, const std::string& outputPath)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const bool started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    return started ? pid : 0;
}

/** Waits (bounded) for the child to end and gives its exit code; kills it when it does not end. */
inline int waitForExit (pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        ::usleep (10000);
    }
    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    return -1;
}
} // namespace childprocess
