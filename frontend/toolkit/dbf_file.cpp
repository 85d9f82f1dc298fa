#include "frontend/toolkit/dbf_file.h"

#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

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

DbfFile::DbfFile(DBFHandle handle, std::vector<DbfField> fields) : handle_(handle), fields_(std::move(fields)) {}

std::optional<DbfFile> DbfFile::open(const std::string& host_path) {
    DBFHandle handle = DBFOpen(host_path.c_str(), "rb+");
    if (!handle) return std::nullopt;
    std::unique_ptr<DBFInfo, Closer> owner(handle);
    std::optional<std::vector<DbfField>> fields = read_fields(handle);
    if (!fields || handle->nRecordLength < 1) return std::nullopt;
    // A header that counts more records than the file holds is damaged: its
    // count would be trusted for every walk over the table.
    std::error_code error;
    const auto size = std::filesystem::file_size(host_path, error);
    const auto needed = std::uintmax_t(std::max(handle->nHeaderLength, 0)) +
                        std::uintmax_t(std::max(handle->nRecords, 0)) * std::uintmax_t(handle->nRecordLength);
    if (error || handle->nRecords < 0 || needed > size) return std::nullopt;
    return DbfFile(owner.release(), std::move(*fields));
}

std::optional<DbfFile> DbfFile::create(const std::string& host_path, std::span<const FieldDefinition> fields) {
    std::string temporary = temporary_path(host_path);
    {
        std::unique_ptr<DBFInfo, Closer> handle(DBFCreateEx(temporary.c_str(), code_page));
        if (!handle) return std::nullopt;
        for (const FieldDefinition& field : fields) {
            char type = field.type == FieldType::numeric ? 'N' : 'C';
            int decimals = field.type == FieldType::numeric ? field.decimals : 0;
            if (DBFAddNativeFieldType(handle.get(), field.name.c_str(), type, field.width, decimals) < 0) {
                handle.reset();
                std::remove(temporary.c_str());
                return std::nullopt;
            }
        }
        DBFUpdateHeader(handle.get());
    }
    if (std::rename(temporary.c_str(), host_path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return std::nullopt;
    }
    return open(host_path);
}

std::optional<DbfFile> DbfFile::rewrite(const std::string& host_path, const std::vector<int>& keep) {
    std::string temporary = temporary_path(host_path);
    {
        std::unique_ptr<DBFInfo, Closer> copy(DBFCloneEmpty(handle_.get(), temporary.c_str()));
        if (!copy) return std::nullopt;
        int written = 0;
        for (int record : keep) {
            std::string raw = read(record);
            if (raw.empty() || !DBFWriteTuple(copy.get(), written, raw.data())) {
                copy.reset();
                std::remove(temporary.c_str());
                return std::nullopt;
            }
            ++written;
        }
        DBFUpdateHeader(copy.get());
    }
    handle_.reset();
    if (std::rename(temporary.c_str(), host_path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return open(host_path);
    }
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
    if (record < 1 || record > record_count() + 1) return false;
    if (raw.size() != static_cast<std::size_t>(record_length())) return false;
    std::string copy(raw);
    return DBFWriteTuple(handle_.get(), record - 1, copy.data()) != 0;
}

void DbfFile::commit() { DBFUpdateHeader(handle_.get()); }

std::string blank_record(int record_length) { return std::string(static_cast<std::size_t>(std::max(record_length, 1)), ' '); }

}  // namespace frontend::toolkit
