#pragma once

// Helpers of the report engine tests: byte builders for hand-made report
// streams, a private settings folder, captured report errors and a
// field-by-field comparison of reports.

#include "base/byte_stream.h"
#include "report/data_source.h"
#include "report/model.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace omx::test
{

// Little-endian bytes built field by field, as the report format lays them.
class Bytes
{
public:
    Bytes& u8(std::uint8_t v);
    Bytes& i16(std::int16_t v);
    Bytes& u16(std::uint16_t v) { return i16(static_cast<std::int16_t>(v)); }
    Bytes& i32(std::int32_t v);
    Bytes& raw(const std::string& text);
    Bytes& raw(const std::vector<std::uint8_t>& bytes);
    // u16 length, text, 0
    Bytes& shortString(const std::string& text);
    // u16 count, items separated by 13, final 0
    Bytes& stringList(const std::vector<std::string>& items);
    // length byte and text
    Bytes& byteString(const std::string& text);

    const std::vector<std::uint8_t>& data() const { return m_data; }
    std::size_t size() const { return m_data.size(); }

private:
    std::vector<std::uint8_t> m_data;
};

// Points the settings store at a fresh folder for the test's lifetime.
class ScopedSettingsFolder
{
public:
    ScopedSettingsFolder();
    ~ScopedSettingsFolder();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::string m_saved;
    bool m_hadValue = false;
};

// Collects what ShowReportError shows while it lives.
class CapturedReportErrors
{
public:
    CapturedReportErrors();
    ~CapturedReportErrors();
    std::vector<std::string> messages;
};

// Differences between two reports' design content (pages, objects,
// values, variables), one line each; empty when equal. Pictures compare by
// size and pixels.
std::vector<std::string> reportDifferences(
    const omx::report::TfrReport& a, const omx::report::TfrReport& b);

// A report whose design page holds one stretched data band over a data
// source of `rows` records (owned by the report's holder); each record
// prints a text of five lines ("Record on page N of M" first), so the
// band stretches past its design height.
class StretchedBandReport
{
public:
    StretchedBandReport(omx::report::TfrReport& report, int rows);
    omx::report::TfrDataset records;
};

// The streams of a report's prepared pages, as written.
std::vector<std::vector<std::uint8_t>> preparedPageStreams(omx::report::TfrReport& report);

} // namespace omx::test
