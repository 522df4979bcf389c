#pragma once

#include "host/host_core.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Helpers for tests that drive the real plug-in libraries (build/bin) through
// the C boundary with the in-process host.
//
//   auto r = omx::test::runScript(R"(
//   omxCloseDatabase "nope"
//   Echo "[omxError]"
//   )");
//   EXPECT_EQ(r.out, "Invalid database ID: nope\n");
//
// Each run loads a fresh instance of the library, so no state is carried
// over from an earlier run.

namespace omx::test
{

// The built plug-in library: Ombrexa.tqp (design) or Ombrexa.tqr.
std::string pluginPath(bool design = false);

struct ScriptRunOptions {
    bool design = false;
    std::string hostVersion = "552";
    bool provideQuery = true;
    bool provideRunScript = true;
    // The script's path: names it in messages and gives "[PubDir]". By
    // default a file name in the current folder (the file is not read).
    std::string scriptPath = "test.tqs";
    // Set after "[PubDir]", before the script runs.
    std::vector<std::pair<std::string, std::string>> variables;
    // Send tqMessage 2 before unloading (as a closing publication does).
    bool closeMessage = true;
};

struct ScriptResult {
    int status = 0; // omx::host::ExitStatus
    std::string out; // standard output of the run (Echo, ...)
    std::string err; // standard error (host error display, message boxes, ...)
    std::vector<std::pair<std::string, std::string>> variables; // at the end of the script
    std::vector<host::CallRecord> calls; // every callback, in order

    // The variable's value (name with or without brackets, any case).
    std::optional<std::string> var(const std::string& name) const;
    // The recorded calls of one kind.
    std::vector<host::CallRecord> callsOf(host::CallKind kind) const;
};

// The error display and the error subroutine's runs that followed each
// action call of the script, in the order of the calls.
struct ActionReports {
    int id;
    int shown = 0; // the host's error display (numbered query 9)
    int handlerRuns = 0; // runs of Ombix_OnError
};
std::vector<ActionReports> reportsByAction(const ScriptResult& r);

// Parses and runs `scriptText` against a fresh instance of the plug-in, as
// tqhost does, capturing standard output and error.
ScriptResult runScript(const std::string& scriptText, const ScriptRunOptions& options = {});

// Redirects the process's standard output and error (file descriptors 1 and
// 2, so output of the plug-in's own code is caught too) while it lives.
class OutputCapture
{
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    // Ends the capture (idempotent) and keeps what was written.
    void stop();
    const std::string& out() const { return m_out; }
    const std::string& err() const { return m_err; }

private:
    int m_savedOut = -1;
    int m_savedErr = -1;
    int m_outFile = -1;
    int m_errFile = -1;
    std::string m_out;
    std::string m_err;
};

// A host with the plug-in loaded (start-up calls made) for tests that call
// actions directly: host.execAction(id, {...}). It keeps a record of the
// callbacks (calls()).
host::HostOptions hostOptions(bool design = false);

} // namespace omx::test
