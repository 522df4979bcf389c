// Memory of reading one long CSV line: a line of n commas (n + 1 empty
// values) read as the import reads it: as a header, one name at a time
// (nextEach), and as a record, as far as its last value that goes to a
// field (next with a bound). Each reading runs in a process of its own.
//   goal: the peak grows with the line by a small factor, not with its
//   values (tens of bytes each)
// Usage: csv_line_bench [commas]   (50000000 by default)
//
// Measured here, 50,000,000 commas (a 47 MB line; 96 MB taken before
// reading by the text and the reader's copy): every value in a list peaks
// at 1,072 MB, the way the import read every header and record before; the
// first 3 values and one value at a time stay at 96 MB, as the import now
// reads them.

#include "plugin/core/database/table_csv.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

template <class Read> void inChild(const char* label, long commas, Read read)
{
    const pid_t pid = fork();
    if (pid == 0) {
        omx::plugin::CsvReader reader(",");
        reader.openText(std::string(std::size_t(commas), ',') + "\r\nx\r\n");
        const long before = peakKilobytes();
        const std::size_t values = read(reader);
        std::printf("%-34s %zu values  peak %ld MB (line %ld MB; before reading %ld MB)\n", label,
            values, peakKilobytes() / 1024, commas >> 20, before / 1024);
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

} // namespace

int main(int argc, char** argv)
{
    const long commas = argc > 1 ? std::atol(argv[1]) : 50000000;
    inChild("every value in a list (next)", commas, [](omx::plugin::CsvReader& r) {
        std::vector<std::string_view> v;
        r.next(v);
        return v.size();
    });
    inChild("the first 3 values (next, bound)", commas, [](omx::plugin::CsvReader& r) {
        std::vector<std::string_view> v;
        r.next(v, 3);
        return v.size();
    });
    inChild("one value at a time (nextEach)", commas, [](omx::plugin::CsvReader& r) {
        std::size_t n = 0;
        r.nextEach([&n](std::string_view) {
            ++n;
            return true;
        });
        return n;
    });
    return 0;
}
