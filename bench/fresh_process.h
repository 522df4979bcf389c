#pragma once

// First openings measured in fresh processes: the benchmark starts copies of
// itself, each copy measures one first opening from the call to what is on
// screen and prints its wall and processor milliseconds and its page faults
// (and, where it times one, those of a first part) on one line. Header-only;
// POSIX.

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace omx::bench
{

// Processor time of the calling thread, in milliseconds.
inline double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Page faults of this process so far, minor and major.
inline long pageFaults()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

// What a fresh process reports about its first opening; `partWall` and
// `partFaults` those of its first part (e.g. the file loaded before the
// first paint), -1 when it times none.
struct FirstOpen {
    double wall = 0, cpu = 0, faults = 0;
    double partWall = -1, partFaults = -1;
};

// The line a fresh process prints for its first opening.
inline void printFirstOpen(const FirstOpen& f)
{
    if (f.partWall >= 0)
        std::printf(
            "%.3f %.3f %.0f %.3f %.0f\n", f.wall, f.cpu, f.faults, f.partWall, f.partFaults);
    else
        std::printf("%.3f %.3f %.0f\n", f.wall, f.cpu, f.faults);
}

// The spread of a set of times: median, quartiles (nearest rank), fastest,
// slowest, and how many are at most `goal`.
struct Spread {
    double median = 0, lower = 0, upper = 0, min = 0, max = 0;
    std::size_t count = 0, withinGoal = 0;
};

inline Spread spreadOf(std::vector<double> v, double goal)
{
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    s.count = n;
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    s.lower = v[(n - 1) / 4];
    s.upper = v[n - 1 - (n - 1) / 4];
    s.min = v.front();
    s.max = v.back();
    s.withinGoal = static_cast<std::size_t>(std::upper_bound(v.begin(), v.end(), goal) - v.begin());
    return s;
}

// Runs `argv` (argv[0] a path) `runs` times, each a fresh process, and
// collects the figures of those that end with 0 and print a FirstOpen line.
inline std::vector<FirstOpen> firstOpens(const std::vector<std::string>& argv, int runs)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<FirstOpen> times;
    for (int run = 0; run < runs; ++run) {
        int out[2];
        if (::pipe(out) != 0)
            break;
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string text;
        char buf[256];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        FirstOpen f;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0
            && std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf", &f.wall, &f.cpu, &f.faults,
                   &f.partWall, &f.partFaults)
                >= 3)
            times.push_back(f);
    }
    return times;
}

} // namespace omx::bench
