#pragma once
// Runs a play in a child process (the runtime starts once per process, so
// each repetition of a whole-player benchmark is a fresh process) on a
// fresh user-data folder, and hands back the figures it wrote to a pipe.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>

// work(userData) -> Figures, in the child; a child that dies answers
// default figures. Figures travel as bytes, so they hold no pointers.
template <class Figures, class Work> Figures InFreshProcess(Work work)
{
    static_assert(std::is_trivially_copyable<Figures>::value, "figures travel through a pipe as bytes");
    char pattern[] = "/tmp/kestrom-play-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return {};
    const std::string userData = pattern;
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        const Figures figures = work(userData);
        const bool written = write(channel[1], &figures, sizeof(figures)) == ssize_t(sizeof(figures));
        std::fflush(nullptr);
        // No teardown: the process ends with the runtime still up.
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    Figures figures;
    if (child < 0 || read(channel[0], &figures, sizeof(figures)) != ssize_t(sizeof(figures)))
        figures = {};
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(userData, ignored);
    return figures;
}
