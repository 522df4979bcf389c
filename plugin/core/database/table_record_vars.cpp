// The host variables that mirror an open table's current record, the
// read-back of edits made in them (auto-edit), and the temporary files of
// blob columns.
#include "plugin/core/database/ado_table_form.h"

#include "controls/table_grid_view.h"
#include "plugin/core/database/ado_table_form_p.h"
#include "plugin/core/database/table_field_text.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/string_ids.h"

#include "base/byte_stream.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/database_error.h"
#include "imaging/image_view.h"
#include "report/read_blob_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

using namespace omx::imaging;
using namespace omx::report;

namespace omx::plugin
{

namespace
{

constexpr std::size_t kTrailerSize = 13;
constexpr const char* kEmptyRowMessage
    = "Empty row cannot be inserted. Row must have at least one column value set";

TBlobRec* findBlobRec(std::vector<TBlobRec>& list, const std::string& fieldName)
{
    for (auto& r : list)
        if (sameText(r.fieldName, fieldName))
            return &r;
    return nullptr;
}

void removeFile(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// A text as a host variable holds it: up to its first NUL byte.
std::string asPublished(std::string text)
{
    const auto nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

// Whether a Boolean variable gives its field another value: a word the
// reader does not take differs (and is refused when written), an empty
// variable stands for null.
bool booleanVariableDiffers(const db::Field& f, const std::string& var, const FormatSettings& fs)
{
    try {
        const db::Value v = FieldValueFromText(f, var, fs);
        if (v.isNull() || f.isNull())
            return v.isNull() != f.isNull();
        return (v.asInteger() != 0) != f.asBoolean();
    } catch (const db::DatabaseError&) {
        return true;
    }
}

// Whether the host variable `var` differs from the field by the read-back's
// rules. A variable that still holds the text it was given never differs.
bool variableDiffers(
    TADOTableForm& t, TADOTableForm::Private& d, db::Field& f, const std::string& var)
{
    const auto& fs = DefaultFormatSettings();
    const auto type = f.type();
    auto& blobs = d.blobs;
    if (f.isAutoIncrement() || d.unchangedVariable(f.name(), var))
        return false;
    if (IsTextField(type))
        return var != trimRight(asPublished(FieldText(f, FieldTextKind::Data, nullptr, fs)));
    if (IsNumberVariableField(type))
        return var != FieldText(f, FieldTextKind::Display, t.FieldProps(f.name(), false), fs);
    if (db::isDateTimeType(type)) {
        try {
            return var != FieldText(f, FieldTextKind::Display, t.FieldProps(f.name(), false), fs);
        } catch (const db::DatabaseError&) {
            // A date the field cannot hold (its variable was left empty):
            // the script gave it another value, which replaces it.
            return true;
        }
    }
    if (type == db::FieldType::Boolean)
        return booleanVariableDiffers(f, var, fs);
    if (IsBlobColumn(type)) {
        if (const TBlobRec* rec = findBlobRec(blobs, f.name()))
            return !ansiSameText(var, rec->fileName);
    }
    return var != asPublished(FieldAsString(f, fs));
}

// Writes one differing variable into its field by the read-back's rules.
void writeVariable(TADOTableForm& t, std::vector<TBlobRec>& blobs, db::Field& f,
    const std::string& var, bool republishBlobs)
{
    const auto& fs = DefaultFormatSettings();
    const auto type = f.type();
    if (TBlobRec* rec = IsBlobColumn(type) ? findBlobRec(blobs, f.name()) : nullptr) {
        if (ansiSameText(var, rec->fileName))
            return;
        // Read before anything changes: a path that names no regular file
        // (a pipe, a device, a folder) is refused and the field kept.
        std::optional<db::Blob> data;
        if (BlobVariableNamesFile(var))
            data = BlobFromFile(var);
        removeFile(rec->fileName);
        rec->fileName.clear();
        if (data)
            f.setValue(db::Value::blob(std::move(*data)));
        else
            f.clear();
        if (republishBlobs)
            t.PublishField(f);
    } else {
        f.setValue(VariableValue(f, var, t.FieldProps(f.name(), false), fs));
    }
}

bool reportWhileShown()
{
    return ShowErrorsCounter() >= 0;
}

bool isEmptyRowFailure(const std::exception& e)
{
    const auto* dbe = dynamic_cast<const db::DatabaseError*>(&e);
    return dbe && dbe->text() == kEmptyRowMessage;
}

std::string errorText(const std::exception& e)
{
    const auto* dbe = dynamic_cast<const db::DatabaseError*>(&e);
    return dbe ? dbe->text() : std::string(e.what());
}

// Cancels the edit. A dropped insert returns the dataset to a stored record
// while the variables still hold the new one: they are published again, or
// the next read-back would write them into that record.
void dropEdit(TADOTableForm& t, db::Dataset& ds)
{
    if (!IsEditing(ds))
        return;
    const bool inserting = ds.state() == db::DatasetState::Insert;
    ds.cancel();
    if (inserting)
        t.PublishRecord();
}

// Step 4 of the read-back: the record goes into Edit state (an empty
// dataset appends), every variable that exists and differs is written, and
// the record is posted. A record being inserted that got no value at all is
// dropped, as the database would refuse an empty row. Returns false when the
// record could not be saved: the caller must then stay on it.
bool writeBackRecord(TADOTableForm& t, TADOTableForm::Private& d, bool republishBlobs)
{
    auto& ds = *d.dataset;
    if (!ds.canModify()) {
        ReportError(LoadStr(sidReadOnlyTable));
        return true;
    }
    if (!IsEditing(ds))
        ds.edit();
    const std::string prefix = t.VariablePrefix();
    bool wroteAny = false;
    std::vector<std::pair<int, std::string>> written; // fields given a variable's value
    std::string var;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        db::Field& f = ds.field(i);
        const bool readOnly = f.readOnly();
        try {
            if (!TryGetHostVariable(prefix + f.name(), var) || f.isAutoIncrement()
                || !variableDiffers(t, d, f, var))
                continue;
            f.setReadOnly(false);
            writeVariable(t, d.blobs, f, var, republishBlobs);
            wroteAny = true;
            // The variable now stands for the value it gave the field.
            if (!IsBlobColumn(f.type())) {
                d.published[f.name()] = var;
                written.emplace_back(i, var);
            }
        } catch (const std::exception& e) {
            // A value the field cannot take: the record is written not at all.
            f.setReadOnly(readOnly);
            dropEdit(t, ds);
            std::pair<std::string, std::string> refused(f.name(), var);
            if (!(d.closing && d.refusedText == refused))
                ReportError("Field " + f.name() + ": " + errorText(e));
            d.refusedText = std::move(refused);
            return true;
        }
        f.setReadOnly(readOnly);
    }
    if (ds.state() == db::DatasetState::Insert && !wroteAny && !ds.modified()
        && !d.newRecordHasValues) {
        dropEdit(t, ds);
        return true;
    }
    const bool inserting = ds.state() == db::DatasetState::Insert;
    // A variable written into the record is a change since a failure: the
    // script changed the record again, and saving or leaving it saves it on
    // purpose (still checked against the record as read).
    const bool reportedBefore = d.postFailureReported && !wroteAny;
    if (wroteAny)
        d.refusal = nullptr;
    // What the row held before the save, as read: a field the server
    // changed as it saved (a trigger's new key or version) shows its new
    // value at once.
    const auto heldTexts = [&ds] {
        std::vector<std::string> texts;
        if (ds.state() == db::DatasetState::Insert || ds.isEmpty())
            return texts;
        const db::RecordView row = ds.recordAt(ds.recNo());
        for (std::size_t i = 0; i < row.size; ++i)
            texts.push_back(
                row[i].kind() == db::Value::Kind::Blob ? std::string() : row[i].asText());
        return texts;
    };
    const std::vector<std::string> before = heldTexts();
    try {
        ds.post();
    } catch (const std::exception& e) {
        if (isEmptyRowFailure(e)) {
            dropEdit(t, ds);
            return true;
        }
        // Nothing was written (the row may have been changed or deleted by
        // someone else since it was read): the edit stays pending, with the
        // script's values, so that it can be saved again or cancelled.
        ReportPostFailure(d, e, reportedBefore);
        return false;
    }
    // Numbers the database gave a new row go out at once: a variable left
    // empty would otherwise read as an edit of the saved record.
    if (inserting)
        t.PublishAutoFields();
    // The saved record shows what the server holds: a value it rounded to
    // its column (12.345 in a NUMERIC(10,2)) goes out as held.
    for (const auto& [i, given] : written) {
        d.published.erase(ds.field(i).name());
        if (variableDiffers(t, d, ds.field(i), given))
            t.PublishField(ds.field(i));
        else
            d.published[ds.field(i).name()] = given;
    }
    if (!inserting && !before.empty()) {
        const std::vector<std::string> after = heldTexts();
        for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
            db::Field& f = ds.field(static_cast<int>(i));
            const bool given = std::any_of(written.begin(), written.end(),
                [i](const std::pair<int, std::string>& w) { return std::size_t(w.first) == i; });
            if (!given && !IsBlobColumn(f.type()) && after[i] != before[i])
                t.PublishField(f);
        }
    }
    return true;
}

} // namespace

// ---- blob files -------------------------------------------------------------------

std::string WriteBlobTempFile(
    const std::filesystem::path& folder, unsigned& counter, const db::Blob& data)
{
    std::unique_ptr<TTQImageView> none;
    std::string name = (folder / ("blob" + std::to_string(++counter) + ".*")).string();
    std::string errorText;
    if (!ReadBlobPicture(data, none, name, errorText, true))
        throw std::runtime_error(errorText.empty() ? "Cannot write file " + name : errorText);
    return name;
}

bool BlobVariableNamesFile(const std::string& var)
{
    return !var.empty();
}

db::Blob BlobFromFile(const std::string& name)
{
    // A name without a folder is in [PubDir], as every file a script names.
    const std::string path = ResolvePubPath(name);
    db::Blob data;
    try {
        data = readFile(path);
    } catch (const FileError& e) {
        throw std::runtime_error("Cannot open file \"" + path + "\". " + e.reason());
    }
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    if (ext.size() < 3)
        ext.resize(3, '\0');
    if (ext.size() > 255)
        ext.resize(255);
    const std::string first3 = sameText(ext, "jpeg") ? std::string("jpg") : ext.substr(0, 3);
    if (ext.size() > 3)
        data.insert(data.end(), ext.begin(), ext.end());
    const std::uint8_t trailer[kTrailerSize] = { 2, 'D', 'R', static_cast<std::uint8_t>(ext.size()),
        4, 'D', 'A', 'Z', 'E', 3, static_cast<std::uint8_t>(first3[0]),
        static_cast<std::uint8_t>(first3[1]), static_cast<std::uint8_t>(first3[2]) };
    data.insert(data.end(), trailer, trailer + kTrailerSize);
    return data;
}

// ---- record variables ------------------------------------------------------------

std::string TADOTableForm::VariablePrefix() const
{
    return m_databaseId + "." + m_tableId + ".";
}

void TADOTableForm::PublishPosition()
{
    const std::string prefix = VariablePrefix();
    const db::Dataset* ds = d->dataset.get();
    if (!ds || !ds->active() || ds->isEmpty()) {
        SetHostVariable(prefix + "$RecNum", "0");
        SetHostVariable(prefix + "$RecCount", "0");
        return;
    }
    SetHostVariable(prefix + "$RecNum", std::to_string(std::abs(ds->recNo())));
    SetHostVariable(prefix + "$RecCount", std::to_string(ds->recordCount()));
}

void TADOTableForm::ClearFieldVariables()
{
    if (!d->dataset)
        return;
    const std::string prefix = VariablePrefix();
    for (int i = 0; i < d->dataset->fieldCount(); ++i) {
        const std::string& field = d->dataset->field(i).name();
        SetHostVariable(prefix + field, "");
        d->published[field].clear();
    }
}

void TADOTableForm::ClearPublishedRecord()
{
    const std::string prefix = VariablePrefix();
    SetHostVariable(prefix + "$RecNum", "");
    SetHostVariable(prefix + "$RecCount", "");
    SetHostVariable(prefix + "$State", "");
    ClearFieldVariables();
}

void TADOTableForm::PublishField(db::Field& f)
{
    const auto& fs = DefaultFormatSettings();
    const std::string name = VariablePrefix() + f.name();
    // Until the variable has its new text, no text counts as unchanged.
    d->published.erase(f.name());
    const auto publish = [&](const std::string& text) {
        SetHostVariable(name, text);
        d->published[f.name()] = asPublished(text);
    };
    try {
        const auto type = f.type();
        if (IsTextField(type)) {
            publish(trimRight(FieldText(f, FieldTextKind::Data, nullptr, fs)));
        } else if (db::isWholeNumberType(type) || db::isFractionalType(type)
            || db::isDateTimeType(type)) {
            publish(FieldText(f, FieldTextKind::Display, FieldProps(f.name(), false), fs));
        } else if (TBlobRec* rec = IsBlobColumn(type) ? findBlobRec(d->blobs, f.name()) : nullptr) {
            rec->recNo = d->dataset->recNo();
            const std::string previous = rec->fileName;
            rec->fileName.clear();
            removeFile(previous);
            // Until the new file is written the variable names none, so that a
            // failure never leaves it naming another record's picture.
            publish("");
            const db::Value& v = f.value();
            const bool empty = v.isNull()
                || (v.kind() == db::Value::Kind::Blob && v.blobRef().empty())
                || (v.kind() == db::Value::Kind::Text && v.textRef().empty());
            if (!empty) {
                if (!d->blobDir)
                    d->blobDir.emplace(TempDir::create("omx-blobs-"));
                rec->fileName = WriteBlobTempFile(d->blobDir->path(), d->blobCounter, f.asBlob());
                publish(rec->fileName);
            }
        } else {
            publish(FieldAsString(f, fs));
        }
    } catch (const std::exception& e) {
        // A value that cannot be read (a date the server holds outside the
        // years this program holds) leaves the variable empty, never holding
        // another record's value; left so, it is not written back.
        publish("");
        ReportException(e);
    }
}

void TADOTableForm::PublishRecord()
{
    d->refusedText.reset();
    if (!d->dataset)
        return;
    auto& ds = *d->dataset;
    if (!ds.active() || (ds.isEmpty() && !IsEditing(ds))) {
        ClearFieldVariables();
        return;
    }
    // The record is read whole first: a record that cannot be read (a lost
    // connection) is reported once, not once for each field. A value the
    // record holds that cannot be held here (a server's date outside the
    // years 1 to 9999, its first field or its key too) is that field's
    // error alone: its variable is left empty, every other one shows the
    // record's own value.
    if (!IsEditing(ds) && ds.fieldCount() > 0) {
        try {
            ds.recordAt(ds.recNo());
        } catch (const std::exception& e) {
            ReportException(e);
            return;
        }
    }
    for (int i = 0; i < ds.fieldCount(); ++i)
        PublishField(ds.field(i));
}

void TADOTableForm::PublishAutoFields()
{
    if (!d->dataset || !d->dataset->active() || d->dataset->isEmpty())
        return;
    for (int i = 0; i < d->dataset->fieldCount(); ++i) {
        db::Field& f = d->dataset->field(i);
        if (f.databaseNumbered())
            PublishField(f);
    }
}

std::vector<std::pair<std::string, std::string>> TADOTableForm::ChangedVariables()
{
    std::vector<std::pair<std::string, std::string>> changed;
    if (!d->dataset || !d->dataset->active() || d->dataset->isEmpty())
        return changed;
    auto& ds = *d->dataset;
    const std::string prefix = VariablePrefix();
    std::string var;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        db::Field& f = ds.field(i);
        if (!TryGetHostVariable(prefix + f.name(), var))
            continue;
        bool differs = true;
        try {
            differs = variableDiffers(*this, *d, f, var);
        } catch (const std::exception&) {
            // A text the field cannot compare with is a change too.
        }
        if (differs)
            changed.emplace_back(f.name(), var);
    }
    return changed;
}

bool TADOTableForm::ReadBackRecord(bool republishBlobs)
{
    if (!d->dataset || !d->dataset->active())
        return true;
    auto& ds = *d->dataset;
    const std::string prefix = VariablePrefix();
    bool saved = true;
    ds.disableControls();
    try {
        bool changed = ds.state() == db::DatasetState::Insert;
        const bool empty = !changed && ds.isEmpty();
        std::string var;
        for (int i = 0; !changed && i < ds.fieldCount(); ++i) {
            db::Field& f = ds.field(i);
            if (!TryGetHostVariable(prefix + f.name(), var))
                continue;
            try {
                changed = empty ? !var.empty() : variableDiffers(*this, *d, f, var);
            } catch (const std::exception& e) {
                if (reportWhileShown())
                    ReportException(e);
            }
        }
        if (changed)
            saved = writeBackRecord(*this, *d, republishBlobs);
    } catch (...) {
        FlagGuard detached(d->dataChangeDetached);
        ds.enableControls();
        throw;
    }
    FlagGuard detached(d->dataChangeDetached);
    ds.enableControls();
    return saved;
}

} // namespace omx::plugin
