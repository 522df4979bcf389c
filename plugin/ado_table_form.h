#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace omx {

class TADOForm;

// Search options of omxFind.
struct FindOptions {
    bool exactMatch = false;
    bool caseSensitive = false;
};

// Aggregate kinds of omxSum, omxMin, omxMax and omxAvg.
enum class AggregateKind { Sum = 1, Min = 2, Max = 3, Avg = 4 };

// One open table or query result of a database (a "table window"): its
// keyset dataset, the host variables that mirror the current record, and
// (when shown) its grid inside a host object. Owned by its TADOForm.
class TADOTableForm {
public:
    TADOTableForm(TADOForm& owner, std::uint8_t databaseKind);
    ~TADOTableForm();
    TADOTableForm(const TADOTableForm&) = delete;
    TADOTableForm& operator=(const TADOTableForm&) = delete;

    TADOForm& owner() const { return m_owner; }
    const std::string& tableId() const { return m_tableId; }
    void setTableId(const std::string& id) { m_tableId = id; }
    const std::string& recordChangeSubroutine() const { return m_subroutine; }
    void setRecordChangeSubroutine(const std::string& s) { m_subroutine = s; }
    // Name of the host object the grid is shown in; empty when hidden.
    const std::string& hostObjectName() const { return m_hostObject; }

    // Navigation and editing of the current record.
    void Next();
    void Prior();
    void First();
    void Last();
    void GotoRecord(const std::string& recordNumber);
    void Append();
    void SetAutoEdit(bool on);
    void SaveEdits(bool force);
    void CancelEdits();
    void PrepareClose();

    // Queries, sorting and searching.
    void Sort(const std::string& sortText);
    void Find(const std::string& fields, const std::string& text, const FindOptions& options);
    void FindNext();

    // Data operations.
    void GetFieldNamesToVariable(const std::string& delimiter, const std::string& variable,
                                 bool withDefinitions);
    std::string Aggregate(const std::string& field, AggregateKind kind);
    void ReplaceInField(const std::string& field, const std::string& find,
                        const std::string& replacement);
    void ExportBlob(const std::string& field, const std::string& fileName);
    std::string FieldValuesText(const std::string& field, const std::string& options);
    std::string RecordToText(const std::string& delimiter, bool includeHidden, bool forceQuotes);
    void TextToRecord(const std::string& text, const std::string& delimiter, bool includeHidden);
    void ExportCSV(const std::string& fileName, const std::string& options);
    void ImportCSV(const std::string& fileName, const std::string& options);
    void ExportHTML(const std::string& fileName, const std::string& options);
    void ExportXML(const std::string& fileName, const std::string& options);

    // Grid (shown inside a host object).
    void ShowGrid(const std::string& objectName);
    void HideGrid();
    void SetGridProperties(const std::string& options);
    void SetGridBackground(const std::string& fileName);
    void SetFieldProperties(const std::string& field, const std::string& options);
    std::string GetActiveField();
    void SetColumnTitles(const std::string& titles);
    void SetColumnOrder(const std::string& fields);
    void SetColumnWidths(const std::string& widths);
    std::string GetColumnWidths();
    void SetRowHeight(const std::string& height);
    std::string GetRowHeight();
    void GetGridClientInfo(const std::string& widthVariable, const std::string& heightVariable);
    void PopupValueList(const std::string& keyField, const std::string& displayField,
                        const std::string& options, const std::string& variable);

    // List printing.
    void ListPrint(const std::string& options);
    void ListAddHeaderFooter(bool header, int lineNumber, const std::string& text,
                             const std::string& options);
    void ListClearHeadersAndFooters();

private:
    TADOForm& m_owner;
    std::uint8_t m_databaseKind;
    std::string m_tableId;
    std::string m_subroutine;
    std::string m_hostObject;
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace omx
