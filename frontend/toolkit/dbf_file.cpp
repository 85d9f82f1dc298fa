/*
 * Keeps a dBASE table as bytes in memory that shapelib edits in place, and saves those bytes
 * whole. open() and create() both end in adopt(), which checks the layout before a DbfFile exists.
 * write() changes only the image; commit() completes the image and then saves it, or leaves that
 * to the end of a deferral. The storage kind decides where a save goes, and it moves from disk to
 * memory when the disk refuses.
 */
#include "frontend/toolkit/dbf_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "frontend/toolkit/memory_files.h"
#include "frontend/toolkit/saved_files.h"
#include "machine/ascii.h"

namespace frontend::toolkit {
namespace {

// dBASE language driver 1: code page 437, what the screen shows.
constexpr const char* code_page = "LDID/1";

// The fields as shapelib read them; nothing when one reaches past the record.
std::optional<std::vector<DbfField>> read_fields(DBFHandle handle) {
    std::vector<DbfField> fields;
    int count = DBFGetFieldCount(handle);
    for (int i = 0; i < count; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(handle, i, name, &width, &decimals);
        DbfField field;
        field.definition.name = name;
        // Any native type other than 'N' is handled as character data.
        field.definition.type = DBFGetNativeFieldType(handle, i) == 'N' ? FieldType::numeric : FieldType::character;
        field.definition.width = width;
        field.definition.decimals = decimals;
        field.offset = handle->panFieldOffset[i];
        // Offset 0 is the deletion flag, so fields start at 1. With a record length of 11, a field
        // at offset 1 may be 10 wide (1 + 10 = 11) but not 11.
        if (width < 1 || field.offset < 1 || field.offset + width > handle->nRecordLength) return std::nullopt;
        fields.push_back(std::move(field));
    }
    return fields;
}

// The bytes of a table with these fields holding these raw records; nothing
// when shapelib refuses a field or a record.
std::optional<DbfBytes> build_table(std::span<const FieldDefinition> fields, const std::vector<std::string>& records) {
    DbfBytes bytes;
    DbfHandle handle = create_dbf_image(bytes, code_page);
    if (!handle) return std::nullopt;
    for (const FieldDefinition& field : fields) {
        char type = field.type == FieldType::numeric ? 'N' : 'C';
        int decimals = field.type == FieldType::numeric ? field.decimals : 0;
        if (DBFAddNativeFieldType(handle.get(), field.name.c_str(), type, field.width, decimals) < 0)
            return std::nullopt;
    }
    int written = 0;
    for (const std::string& raw : records) {
        // DBFWriteTuple gets a writable copy, so the caller's records stay const.
        std::string copy = raw;
        if (!DBFWriteTuple(handle.get(), written++, copy.data())) return std::nullopt;
    }
    // Shapelib holds the last record in its own buffer; this puts it and the record count into the
    // bytes before they are returned.
    DBFUpdateHeader(handle.get());
    return bytes;
}

// Where a table at this path lives when it is made anew.
DbfStorage storage_for_new(const std::string& host_path) {
    std::error_code error;
    const bool present = std::filesystem::exists(host_path, error);
    // A path already held in memory stays there, so that open(), which looks in memory first,
    // finds the new table and not an older one.
    if (memory_files::holds(host_path) || host_writes_refused(host_path) ||
        (present && !host_file_takes_writes(host_path)))
        return DbfStorage::memory;
    return DbfStorage::disk;
}

}  // namespace

DbfFile::DbfFile(std::string host_path, DbfBytes bytes, DbfHandle handle, std::vector<DbfField> fields,
                 DbfStorage storage)
    : host_path_(std::move(host_path)),
      bytes_(std::move(bytes)),
      handle_(std::move(handle)),
      fields_(std::move(fields)),
      storage_(storage) {}

std::optional<DbfFile> DbfFile::adopt(std::string host_path, DbfBytes bytes, DbfStorage storage) {
    // The handle and bytes_ share one string, so what shapelib writes through the handle is what
    // save() later stores.
    DbfHandle handle = open_dbf_image(bytes);
    if (!handle) return std::nullopt;
    std::optional<std::vector<DbfField>> fields = read_fields(handle.get());
    if (!fields || handle->nRecordLength < 1) return std::nullopt;
    // A header that counts more records than the file holds is damaged: its
    // count would be trusted for every walk over the table.
    const auto needed = std::uintmax_t(std::max(handle->nHeaderLength, 0)) +
                        std::uintmax_t(std::max(handle->nRecords, 0)) * std::uintmax_t(handle->nRecordLength);
    // A 65-byte header with 3 records of 11 bytes needs 98 bytes. A longer file passes, as an end
    // mark may follow the records.
    if (handle->nRecords < 0 || needed > bytes->size()) return std::nullopt;
    return DbfFile(std::move(host_path), std::move(bytes), std::move(handle), std::move(*fields), storage);
}

std::optional<DbfFile> DbfFile::open(const std::string& host_path) {
    // The copy in memory comes first: it holds changes that a file of the same path on the disk
    // may lack.
    if (std::optional<std::string> held = memory_files::read(host_path)) {
        return adopt(host_path, std::make_shared<std::string>(std::move(*held)), DbfStorage::memory);
    }
    std::optional<std::string> bytes = read_host_file(host_path);
    if (!bytes) return std::nullopt;
    const DbfStorage storage = host_file_takes_writes(host_path) ? DbfStorage::disk : DbfStorage::read_only;
    return adopt(host_path, std::make_shared<std::string>(std::move(*bytes)), storage);
}

std::optional<DbfFile> DbfFile::create(const std::string& host_path, std::span<const FieldDefinition> fields) {
    std::optional<DbfBytes> bytes = build_table(fields, {});
    if (!bytes) return std::nullopt;
    std::optional<DbfFile> file = adopt(host_path, std::move(*bytes), storage_for_new(host_path));
    // The result is not needed here: if the disk refuses, save() has already moved the table to
    // memory and it remains usable.
    if (file) file->commit();
    return file;
}

// Builds a complete second table and swaps it in only when every step has worked, so a failure
// leaves this one untouched. For example, keep = {3, 1} makes old record 3 the new record 1 and
// old record 1 the new record 2.
bool DbfFile::rewrite(const std::vector<int>& keep) {
    std::vector<std::string> records;
    for (int record : keep) {
        records.push_back(read(record));
        // adopt() guarantees a record length of at least 1, so an empty string can only mean that
        // the record could not be read.
        if (records.back().empty()) return false;
    }
    std::vector<FieldDefinition> definitions;
    for (const DbfField& field : fields_) definitions.push_back(field.definition);
    std::optional<DbfBytes> bytes = build_table(definitions, records);
    if (!bytes) return false;
    // The disk keeps what it has when it takes no writes.
    const DbfStorage storage = storage_ == DbfStorage::read_only ? DbfStorage::memory : storage_;
    std::optional<DbfFile> rebuilt = adopt(host_path_, std::move(*bytes), storage);
    if (!rebuilt) return false;
    // The move below overwrites every member, and the rebuilt table starts undeferred. Without
    // this a rewrite during a deferral would save at once.
    const bool deferred = deferred_;
    *this = std::move(*rebuilt);
    deferred_ = deferred;
    commit();
    return true;
}

int DbfFile::record_count() const { return DBFGetRecordCount(handle_.get()); }

int DbfFile::record_length() const { return handle_->nRecordLength; }

// The pointer leads into fields_, which rewrite() replaces; look the field up again afterwards.
const DbfField* DbfFile::field(std::string_view name) const {
    for (const DbfField& field : fields_) {
        if (machine::equal_ignoring_case(field.definition.name, name)) return &field;
    }
    return nullptr;
}

std::string DbfFile::read(int record) const {
    if (record < 1 || record > record_count()) return {};
    const char* raw = DBFReadTuple(handle_.get(), record - 1);
    if (!raw) return {};
    // Copied by length, since a raw record may hold zero bytes, and copied at all because shapelib
    // reuses its buffer for the next record.
    return std::string(raw, static_cast<std::size_t>(record_length()));
}

bool DbfFile::write(int record, std::string_view raw) {
    if (storage_ == DbfStorage::read_only) return false;
    // With 5 records, 6 appends and 7 is refused, so no gap can arise. Shapelib counts from 0,
    // hence the - 1 below.
    if (record < 1 || record > record_count() + 1) return false;
    if (raw.size() != static_cast<std::size_t>(record_length())) return false;
    std::string copy(raw);
    return DBFWriteTuple(handle_.get(), record - 1, copy.data()) != 0;
}

bool DbfFile::commit() {
    if (storage_ == DbfStorage::read_only) return false;
    // Must come before any save: it brings the buffered record and the header's count into bytes_,
    // which is what gets stored.
    DBFUpdateHeader(handle_.get());
    changed_ = true;
    return deferred_ || save();
}

void DbfFile::defer_saving(bool defer) {
    deferred_ = defer;
    // Many commits during a deferral thus cost one save, and a deferral without a commit costs
    // none.
    if (!deferred_ && changed_) save();
}

// Answers false only when the disk refused the table just now. From then on storage_ is memory, so
// later saves skip the disk and answer true. Read-only tables don't get here, as commit() turns
// them away before setting changed_.
bool DbfFile::save() {
    changed_ = false;
    if (storage_ == DbfStorage::disk && save_whole_file(host_path_, *bytes_)) return true;
    const bool refused = storage_ == DbfStorage::disk;
    storage_ = DbfStorage::memory;
    memory_files::write(host_path_, *bytes_);
    return !refused;
}

// At least one byte, so that the deletion flag is there even for a length of 0 or less.
std::string blank_record(int record_length) { return std::string(static_cast<std::size_t>(std::max(record_length, 1)), ' '); }

}  // namespace frontend::toolkit
