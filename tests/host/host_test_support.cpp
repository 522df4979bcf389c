/*
 * Helpers for the host tests that load the built plug-in library. runScript builds host options
 * with a fresh instance, headless and with calls recorded, then runs the script text while an
 * OutputCapture redirects descriptors 1 and 2. After the run it collects the status, the final
 * variables, the captured output and the call record. OutputCapture sends both descriptors into
 * unlinked temporary files and reads them back on stop. ScriptResult::var, callsOf and
 * reportsByAction only search what a finished run left behind.
 */
#include "tests/host/host_test_support.h"

#include "base/text.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace omx::test
{
namespace
{

// Strips one pair of surrounding brackets: "[name]" gives "name", while "name" and a lone "[" are
// returned as they are.
std::string bare(const std::string& name)
{
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        return name.substr(1, name.size() - 2);
    return name;
}

int tempFile()
{
    // mkstemp replaces the Xs in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/omx-capture-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        throw std::runtime_error("cannot create a capture file");
    // The name is removed at once; the open descriptor keeps the file alive until it is closed.
    unlink(pattern);
    return fd;
}

std::string readAll(int fd)
{
    std::string text;
    // Rewinds first, because writes through descriptor 1 or 2 moved the shared offset to the end;
    // it then reads until read returns 0 or fails.
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

} // namespace

std::string pluginPath(bool design)
{
    return std::string(OMBREXA_BIN_DIR) + (design ? "/Ombrexa.tqp" : "/Ombrexa.tqr");
}

host::HostOptions hostOptions(bool design)
{
    host::HostOptions o;
    o.pluginPath = pluginPath(design);
    o.freshInstance = true;
    o.headless = true;
    o.recordCalls = true;
    return o;
}

std::optional<std::string> ScriptResult::var(const std::string& name) const
{
    // "[greeting]", "GREETING" and "greeting" all match the same variable; the first match wins.
    const std::string wanted = upperCase(bare(name));
    for (const auto& [n, v] : variables)
        if (upperCase(n) == wanted)
            return v;
    return std::nullopt;
}

std::vector<host::CallRecord> ScriptResult::callsOf(host::CallKind kind) const
{
    std::vector<host::CallRecord> list;
    for (const auto& c : calls)
        if (c.kind == kind)
            list.push_back(c);
    return list;
}

std::vector<ActionReports> reportsByAction(const ScriptResult& r)
{
    std::vector<ActionReports> out;
    // Calls before the first ExecAction belong to no action and are skipped. After it, each query
    // 9 and each RunScript whose text mentions Ombix_OnError counts toward the latest action.
    for (const auto& c : r.calls) {
        if (c.kind == host::CallKind::ExecAction)
            out.push_back({ c.code });
        if (out.empty())
            continue;
        if (c.kind == host::CallKind::Query && c.code == 9)
            ++out.back().shown;
        if (c.kind == host::CallKind::RunScript
            && c.value.find("Ombix_OnError") != std::string::npos)
            ++out.back().handlerRuns;
    }
    return out;
}

OutputCapture::OutputCapture()
{
    // Both the C++ streams and the C stdio buffers are flushed before the descriptors are
    // switched, so earlier text is not caught.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    m_outFile = tempFile();
    m_errFile = tempFile();
    // Copies of the real descriptors, which stop puts back.
    m_savedOut = dup(1);
    m_savedErr = dup(2);
    dup2(m_outFile, 1);
    dup2(m_errFile, 2);
}

OutputCapture::~OutputCapture()
{
    stop();
}

void OutputCapture::stop()
{
    // Already stopped, which makes the destructor's call harmless.
    if (m_outFile < 0)
        return;
    // Flushed again before restoring, so buffered text still lands in the capture files.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(m_savedOut, 1);
    dup2(m_savedErr, 2);
    close(m_savedOut);
    close(m_savedErr);
    m_out = readAll(m_outFile);
    m_err = readAll(m_errFile);
    close(m_outFile);
    close(m_errFile);
    m_outFile = m_errFile = -1;
}

ScriptResult runScript(const std::string& scriptText, const ScriptRunOptions& options)
{
    host::HostOptions o = hostOptions(options.design);
    o.hostVersion = options.hostVersion;
    o.provideQuery = options.provideQuery;
    o.provideRunScript = options.provideRunScript;
    ScriptResult result;
    // Declared outside the capture block so its call record can be read afterwards.
    host::Host h(o);
    {
        OutputCapture capture;
        result.status = host::runScriptFile(h, scriptText, options.scriptPath, options.variables);
        result.variables = h.variables();
        // Unloaded while the capture is still on, so the plug-in's closing output is caught.
        h.unload(options.closeMessage);
        // Stopped explicitly so out() and err() are filled before they are read here.
        capture.stop();
        result.out = capture.out();
        result.err = capture.err();
    }
    result.calls = h.calls();
    return result;
}

} // namespace omx::test
