#pragma once

#include "base/format_settings.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace omx::db
{
class Connection;
class Dataset;
class Field;
} // namespace omx::db

namespace omx::report
{

// Where a report data source starts and ends its walk. rbCurrent and
// reCurrent are kept (reports store them) but walk like rbFirst and reLast.
enum TRangeBegin { rbFirst, rbCurrent };
enum TRangeEnd { reLast, reCurrent, reCount };

// Raised by a data source that has no dataset to walk.
class EDSError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A record-walking data source of a band: counts records and asks its events.
class TfrDataset
{
public:
    using NotifyEvent = std::function<void(TfrDataset&)>;
    using CheckEOFEvent = std::function<void(TfrDataset&, bool& eof)>;

    virtual ~TfrDataset() = default;

    std::string Name;
    TRangeBegin RangeBegin = rbFirst;
    TRangeEnd RangeEnd = reLast;
    int RangeEndCount = 0;
    int RecNo = 0; // from 0
    NotifyEvent OnFirst;
    NotifyEvent OnNext;
    CheckEOFEvent OnCheckEOF;

    virtual void OpenSource() { }
    virtual void CloseSource() { }
    // RecNo 0, then OnFirst.
    virtual void First();
    // RecNo + 1, then OnNext.
    virtual void Next();
    // With reCount: RecNo >= RangeEndCount; OnCheckEOF may change the answer.
    virtual bool Eof();
};

// A data source that walks a dataset of the data layer. The dataset is not
// owned: whoever owns it clears DataSet (or the holder's DataSet) before
// freeing it.
class TfrDBDataSet : public TfrDataset
{
public:
    // A named holder of a dataset that several data sources may share (the
    // class library's data source component).
    struct TDataSource {
        db::Dataset* DataSet = nullptr;
    };

    bool CloseDataSource = false;
    bool OpenDataSource = true;
    NotifyEvent OnOpen;
    NotifyEvent OnClose;

    db::Dataset* DataSet() const { return m_dataSet; }
    TDataSource* DataSource() const { return m_dataSource; }
    // Setting one clears the other (a null data source leaves DataSet alone).
    void SetDataSet(db::Dataset* dataSet);
    void SetDataSource(TDataSource* dataSource);

    // The dataset of DataSource when it has one, else DataSet; EDSError
    // "Unable to open table <Name>" when there is none.
    db::Dataset& GetDataSet() const;

    // Opens a closed dataset (its table or query again) when OpenDataSource
    // is set, then OnOpen.
    void OpenSource() override;
    // OnClose, then closes the dataset when CloseDataSource is set.
    void CloseSource() override;
    void First() override;
    void Next() override;
    bool Eof() override;

private:
    db::Dataset* m_dataSet = nullptr;
    TDataSource* m_dataSource = nullptr;
};

// Blob, Memo, Picture, FmtMemo, ParadoxOle, dBaseOle, TypedBinary; false for null.
bool IsBlobField(const db::Field* field);
// Char, Memo, FixedChar, String.
bool IsTextField(const db::Field& field);
// Integer, floating-point and currency types / Date, Time, DateTime, TimeStamp.
bool IsNumericField(const db::Field& field);
bool IsDateTimeField(const db::Field& field);

// The field's display text: numbers in general format (currency without a
// symbol), dates in the short date format, times in the long time format,
// date-times as both, booleans "True"/"False", blobs "(BLOB)", "(GRAPHIC)"...;
// "" for null.
std::string FieldDisplayText(
    const db::Field& field, const FormatSettings& fs = DefaultFormatSettings());

// "[Orders.Amount]" -> "Orders", "Amount", "". The text is trimmed and a
// leading "[" and a trailing "]" dropped; part 2 holds at most 255
// characters; a second "." splits it again into parts 2 and 3.
void SplitFieldName(
    std::string_view text, std::string& part1, std::string& part2, std::string& part3);

// Resolves a field name: "Table.Field" (brackets allowed) through
// `tableLookup` (the report's dataset request, or the design connection), a
// plain name (one pair of surrounding double quotes dropped) as a field of
// `current`. A table's dataset that was closed is opened again. False (both
// results null) when no field is found.
using TableLookup = std::function<class TfrDataset*(const std::string& tableName)>;
bool FindDatasetField(const std::string& name, db::Dataset* current, const TableLookup& tableLookup,
    db::Dataset*& dataset, db::Field*& field);

// The data source of `source` when it walks a dataset of the data layer
// (its GetDataSet), else null.
db::Dataset* DataSetOfSource(TfrDataset* source);

// The band type whose first band's data source unqualified field names of a
// band of `bandType` use: btMasterData for report summary, data body and
// footer, group header and footer; btDetailData for its level;
// btSubDetailData for its level; btCrossData for its level; -1 for others.
int DataBandTypeFor(int bandType);

// The field name an object is bound to by its first design line: the text
// between a leading "[" and the last "]" when the line is longer than two
// characters; empty otherwise.
std::string BoundFieldName(std::string_view firstLine);

// "%SOURCEDIR%" (any case; a "\" or "/" right after it dropped) replaced,
// first occurrence only, by the report's folder (of `reportFileName`, or
// `reportDir` when the report has no file) with a trailing separator.
std::string ExpandSourceDir(
    std::string_view text, std::string_view reportFileName, std::string_view reportDir);

// The designer's connection: the tables it offers and the data sources it
// opens on them for reports that name tables by text.
class TfrDesignConnection
{
public:
    explicit TfrDesignConnection(db::Connection& connection);
    ~TfrDesignConnection();

    db::Connection& connection() const { return m_connection; }
    const std::vector<std::string>& ConnectionTableNames() const { return m_tableNames; }
    // The connection string of the report ("" when none).
    const std::string& ReportConnectionString() const { return m_connectionString; }

    // Frees the data sources, closes the connection and, for a non-empty
    // text, opens it with %SOURCEDIR% expanded and lists its tables. On an
    // error the report is left without connection string and the error is
    // raised for the caller to show.
    void SetReportConnection(
        std::string_view text, std::string_view reportFileName, std::string_view reportDir);

    // The columns of a table (the connection's column list restricted to
    // that name): by their ordinal position, or in the order the database
    // lists them; empty without a connection or such a table.
    std::vector<std::string> TableColumnNames(const std::string& tableName, bool byPosition) const;

    // A data source on a table the connection offers (names compared without
    // case): an existing one on that table, else a new one opened on it. Null
    // for any other name; a name is never used as SQL text.
    TfrDBDataSet* DatasetForTableName(const std::string& name);

private:
    struct Source;
    db::Connection& m_connection;
    std::vector<std::string> m_tableNames;
    std::string m_connectionString;
    std::vector<std::unique_ptr<Source>> m_sources;
};

} // namespace omx::report
