// Peak memory of replacing a large file that has a second name (a hard
// link), which is written in place: the earlier content is kept aside in an
// unnamed temporary file, never read into memory, so the peak stays near
// the program's own size whatever the file's. Prints the size, the time
// and the peak resident size.
#include "base/byte_stream.h"
#include "base/temp_files.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 300;
    auto dir = omx::TempDir::create("omx-replace-bench");
    const auto path = dir.path() / "big.bin";
    const std::vector<std::uint8_t> block(1 << 20, 0x5A);
    {
        omx::ReplacementFile file(path);
        for (long i = 0; i < megabytes; ++i)
            file.write(block);
        file.commit();
    }
    std::filesystem::create_hard_link(path, dir.path() / "second.bin");
    const std::vector<std::uint8_t> other(1 << 20, 0xA5);
    const auto started = std::chrono::steady_clock::now();
    {
        omx::ReplacementFile file(path);
        for (long i = 0; i < megabytes; ++i)
            file.write(other);
        file.commit();
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("replaced %ld MB with a second name in place: %.2f s, peak resident %ld MB\n",
        megabytes, seconds, usage.ru_maxrss / 1024);
    return 0;
}
