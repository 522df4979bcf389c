// Expansion of a script line: texts of n "[" (before one name, and each
// before an unknown name) expanded by the host, for n doubling. The time
// of a line must grow with its length, not with its square.
//   goal: doubling n at most about doubles the time (ratio under 3)
// Usage: expand_bench [largest n]   (1000000 by default)
//
// Measured here (a shared 8-core machine under load): before, each "["
// looked at the rest of the name again: 160,000 "[" before one name took
// 122 s, "[x" 160,000 times 69 s. Now 1,280,000 "[" take 0.012 s, "[x"
// 1,280,000 times 0.05 s, "[x] " 1,280,000 times 0.07 s.

#include "host/host_core.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    using namespace omx::host;
    const long largest = argc > 1 ? std::atol(argv[1]) : 1000000;
    Host host { HostOptions {} };
    host.setVariable("name", "Ada");
    const struct {
        const char* label;
        std::string (*make)(long n);
    } shapes[] = {
        { "\"[\" x n then [name]",
            [](long n) { return std::string(std::size_t(n), '[') + "name]"; } },
        { "\"[x\" x n then ]",
            [](long n) {
                std::string s;
                for (long i = 0; i < n; ++i)
                    s += "[x";
                return s + "]";
            } },
        { "\"[x] \" x n",
            [](long n) {
                std::string s;
                for (long i = 0; i < n; ++i)
                    s += "[x] ";
                return s;
            } },
    };
    for (const auto& shape : shapes) {
        double previous = 0;
        for (long n = 10000; n <= largest; n *= 2) {
            const std::string text = shape.make(n);
            const auto start = std::chrono::steady_clock::now();
            const std::string out = host.expand(text);
            const double seconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%-22s n=%8ld  %8.4f s  (x%.1f)  %zu bytes out\n", shape.label, n, seconds,
                previous > 0 ? seconds / previous : 0.0, out.size());
            previous = seconds;
        }
    }
    return 0;
}
