#pragma once

// Whole-process runs for the benchmarks that compare us with a reference
// program: each run is a child process started directly (no shell between,
// so its own peak memory is what wait4 reports), its wall time taken from
// start to reaping, and the two sides alternated so that a change of load
// falls on both. Header-only; POSIX.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace omx::bench
{

// One finished run: wall time in seconds and peak resident memory in MB.
struct ProcessRun {
    double Seconds = 0;
    double PeakMb = 0;
};

// Runs `argv` (argv[0] looked up on PATH) with standard output sent to
// `output` ("/dev/null" when empty) and waits for it. Exits the benchmark
// with a message when the program cannot start or does not end with 0.
inline ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& output = {})
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
        output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage {};
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : argv)
            line += a + " ";
        std::fprintf(stderr, "failed: %s\n", line.c_str());
        std::exit(1);
    }
    ProcessRun run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakMb = usage.ru_maxrss / 1024.0;
    return run;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The runs of one side of a comparison.
struct Side {
    std::vector<ProcessRun> Runs;

    void add(const ProcessRun& run) { Runs.push_back(run); }
    double seconds() const
    {
        std::vector<double> v;
        for (const ProcessRun& r : Runs)
            v.push_back(r.Seconds);
        return median(v);
    }
    double peakMb() const
    {
        std::vector<double> v;
        for (const ProcessRun& r : Runs)
            v.push_back(r.PeakMb);
        return median(v);
    }
};

// "what: ours 1.234 s 25.1 MB, <name> 1.111 s 24.0 MB: ratio time 1.11, memory 1.05
// (goal <= 1.1)", or with a goal of its own for each "(goals: time <= 0.9, memory <= 1.1)".
inline void printRatio(const char* what, const Side& ours, const char* name, const Side& theirs,
    double timeGoal, double memoryGoal)
{
    std::printf("%-8s ours %.3f s %5.1f MB, %s %.3f s %5.1f MB: ratio time %.2f, memory %.2f ",
        what, ours.seconds(), ours.peakMb(), name, theirs.seconds(), theirs.peakMb(),
        ours.seconds() / theirs.seconds(), ours.peakMb() / theirs.peakMb());
    if (timeGoal == memoryGoal)
        std::printf("(goal <= %.1f)\n", timeGoal);
    else
        std::printf("(goals: time <= %.1f, memory <= %.1f)\n", timeGoal, memoryGoal);
}

inline void printRatio(
    const char* what, const Side& ours, const char* name, const Side& theirs, double goal)
{
    printRatio(what, ours, name, theirs, goal, goal);
}

// The load average over the last minute, as `uptime` gives it.
inline double loadAverage()
{
    double load[1] = { 0 };
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace omx::bench
