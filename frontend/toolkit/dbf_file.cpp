#include "frontend/toolkit/dbf_file.h"

#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "frontend/toolkit/memory_files.h"
#include "machine/ascii.h"

namespace frontend::toolkit {
namespace {

// dBASE language driver 1: code page 437, what the screen shows.
constexpr const char* code_page = "LDID/1";

// A name in the same folder that shapelib keeps as given: no dot but ".dbf".
std::string temporary_path(const std::string& host_path) {
    static unsigned counter = 0;
    std::filesystem::path folder = std::filesystem::path(host_path).parent_path();
    std::string name = "pxtable_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".dbf";
    return (folder / name).string();
}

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
        field.definition.type = DBFGetNativeFieldType(handle, i) == 'N' ? FieldType::numeric : FieldType::character;
        field.definition.width = width;
        field.definition.decimals = decimals;
        field.offset = handle->panFieldOffset[i];
        if (width < 1 || field.offset < 1 || field.offset + width > handle->nRecordLength) return std::nullopt;
        fields.push_back(std::move(field));
    }
    return fields;
}

}  // namespace

void DbfFile::Closer::operator()(DBFInfo* handle) const { DBFClose(handle); }

namespace {

using DbfHandle = std::unique_ptr<DBFInfo, DbfFile::Closer>;

SAHooks* disk_hooks() {
    static SAHooks hooks = [] {
        SAHooks made{};
        SASetupDefaultHooks(&made);
        return made;
    }();
    return &hooks;
}

// A new file at `path` with these fields and no records; false (nothing left
// behind) when it cannot be made.
bool create_empty(const std::string& path, std::span<const FieldDefinition> fields, SAHooks* hooks) {
    DbfHandle handle(DBFCreateLL(path.c_str(), code_page, hooks));
    if (!handle) return false;
    for (const FieldDefinition& field : fields) {
        char type = field.type == FieldType::numeric ? 'N' : 'C';
        int decimals = field.type == FieldType::numeric ? field.decimals : 0;
        if (DBFAddNativeFieldType(handle.get(), field.name.c_str(), type, field.width, decimals) < 0) {
            handle.reset();
            hooks->Remove(path.c_str());
            return false;
        }
    }
    DBFUpdateHeader(handle.get());
    return true;
}

// Writes the raw records into a new empty file and closes it.
bool fill(DbfHandle copy, const std::vector<std::string>& records) {
    if (!copy) return false;
    int written = 0;
    for (const std::string& raw : records) {
        std::string bytes = raw;
        if (!DBFWriteTuple(copy.get(), written++, bytes.data())) return false;
    }
    DBFUpdateHeader(copy.get());
    return true;
}

}  // namespace

DbfFile::DbfFile(DBFHandle handle, std::vector<DbfField> fields, DbfStorage storage)
    : handle_(handle), fields_(std::move(fields)), storage_(storage) {}

std::optional<DbfFile> DbfFile::adopt(DBFHandle handle, std::uintmax_t file_size, DbfStorage storage) {
    if (!handle) return std::nullopt;
    DbfHandle owner(handle);
    std::optional<std::vector<DbfField>> fields = read_fields(handle);
    if (!fields || handle->nRecordLength < 1) return std::nullopt;
    // A header that counts more records than the file holds is damaged: its
    // count would be trusted for every walk over the table.
    const auto needed = std::uintmax_t(std::max(handle->nHeaderLength, 0)) +
                        std::uintmax_t(std::max(handle->nRecords, 0)) * std::uintmax_t(handle->nRecordLength);
    if (handle->nRecords < 0 || needed > file_size) return std::nullopt;
    return DbfFile(owner.release(), std::move(*fields), storage);
}

std::optional<DbfFile> DbfFile::open(const std::string& host_path) {
    if (std::optional<std::string> held = memory_files::read(host_path)) {
        return adopt(DBFOpenLL(host_path.c_str(), "rb+", memory_files::dbf_hooks()), held->size(), DbfStorage::memory);
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(host_path, error);
    if (error) return std::nullopt;
    if (!host_writes_refused(host_path)) {
        if (DBFHandle handle = DBFOpen(host_path.c_str(), "rb+")) return adopt(handle, size, DbfStorage::disk);
    }
    return adopt(DBFOpen(host_path.c_str(), "rb"), size, DbfStorage::read_only);
}

std::optional<DbfFile> DbfFile::create(const std::string& host_path, std::span<const FieldDefinition> fields) {
    if (!memory_files::holds(host_path) && !host_writes_refused(host_path)) {
        std::string temporary = temporary_path(host_path);
        if (!host_writes_refused(temporary) && create_empty(temporary, fields, disk_hooks())) {
            if (std::rename(temporary.c_str(), host_path.c_str()) == 0) return open(host_path);
            std::remove(temporary.c_str());
        }
    }
    std::string temporary = temporary_path(host_path);
    if (!create_empty(temporary, fields, memory_files::dbf_hooks())) return std::nullopt;
    memory_files::rename(temporary, host_path);
    return open(host_path);
}

std::optional<DbfFile> DbfFile::rewrite(const std::string& host_path, const std::vector<int>& keep) {
    std::vector<std::string> records;
    for (int record : keep) {
        records.push_back(read(record));
        if (records.back().empty()) return std::nullopt;
    }
    if (storage_ == DbfStorage::disk && !host_writes_refused(host_path)) {
        std::string temporary = temporary_path(host_path);
        if (!host_writes_refused(temporary) &&
            fill(DbfHandle(DBFCloneEmpty(handle_.get(), temporary.c_str())), records)) {
            handle_.reset();
            if (std::rename(temporary.c_str(), host_path.c_str()) == 0) return open(host_path);
        }
        std::remove(temporary.c_str());
    }
    // The disk keeps what it has; the new file is held in memory.
    std::vector<FieldDefinition> definitions;
    for (const DbfField& field : fields_) definitions.push_back(field.definition);
    std::string temporary = temporary_path(host_path);
    SAHooks* hooks = memory_files::dbf_hooks();
    if (!create_empty(temporary, definitions, hooks) ||
        !fill(DbfHandle(DBFOpenLL(temporary.c_str(), "rb+", hooks)), records)) {
        memory_files::remove(temporary);
        return std::nullopt;
    }
    handle_.reset();
    memory_files::rename(temporary, host_path);
    return open(host_path);
}

int DbfFile::record_count() const { return DBFGetRecordCount(handle_.get()); }

int DbfFile::record_length() const { return handle_->nRecordLength; }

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
    return std::string(raw, static_cast<std::size_t>(record_length()));
}

bool DbfFile::write(int record, std::string_view raw) {
    if (storage_ == DbfStorage::read_only) return false;
    if (record < 1 || record > record_count() + 1) return false;
    if (raw.size() != static_cast<std::size_t>(record_length())) return false;
    std::string copy(raw);
    return DBFWriteTuple(handle_.get(), record - 1, copy.data()) != 0;
}

void DbfFile::commit() {
    if (storage_ != DbfStorage::read_only) DBFUpdateHeader(handle_.get());
}

std::string blank_record(int record_length) { return std::string(static_cast<std::size_t>(std::max(record_length, 1)), ' '); }

}  // namespace frontend::toolkit
