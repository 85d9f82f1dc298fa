#pragma once
// One dBASE file through shapelib, record by record as raw bytes: the
// deletion flag ("*" or " ") followed by the fields in their widths. Records
// are numbered from 1. Shapelib names the files it creates itself, so new
// files are made under a temporary name and moved into place. A file that
// cannot be written is read as it is and never replaced; one that cannot be
// made on the disk is made in memory (memory_files.h) for the run.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <shapefil.h>

#include "frontend/toolkit/table.h"

namespace frontend::toolkit {

struct DbfField {
    FieldDefinition definition;
    int offset = 0;  // from the start of the record, the flag byte being 0
};

enum class DbfStorage : uint8_t {
    disk,
    read_only,  // on the disk, which takes no writes to it
    memory,     // held for the run only
};

class DbfFile {
public:
    // Nothing when the file is missing or no dBASE file shapelib can read. A
    // file held in memory is opened there; a file on the disk that takes no
    // writes is opened read-only.
    static std::optional<DbfFile> open(const std::string& host_path);
    // Creates (or replaces) the file with these fields and no records; in
    // memory when the disk refuses.
    static std::optional<DbfFile> create(const std::string& host_path, std::span<const FieldDefinition> fields);
    // Replaces `host_path` with a file of this file's fields holding the
    // records `keep` picks (all or none for zap); the new file is returned open
    // and this one is closed. A read-only file stays on the disk as it is: its
    // replacement is held in memory.
    std::optional<DbfFile> rewrite(const std::string& host_path, const std::vector<int>& keep);

    DbfStorage storage() const { return storage_; }

    int record_count() const;
    int record_length() const;
    const std::vector<DbfField>& fields() const { return fields_; }
    const DbfField* field(std::string_view name) const;

    // The raw record; empty for a number out of range.
    std::string read(int record) const;
    // Writes a whole raw record (record_length() bytes); record_count() + 1 appends.
    bool write(int record, std::string_view raw);
    // Writes the header and the buffered record to the disk.
    void commit();

    struct Closer {
        void operator()(DBFInfo* handle) const;
    };

private:
    DbfFile(DBFHandle handle, std::vector<DbfField> fields, DbfStorage storage);
    static std::optional<DbfFile> adopt(DBFHandle handle, std::uintmax_t file_size, DbfStorage storage);
    std::unique_ptr<DBFInfo, Closer> handle_;
    std::vector<DbfField> fields_;
    DbfStorage storage_ = DbfStorage::disk;
};

// A blank record of this layout: flag " " and blanks.
std::string blank_record(int record_length);

}  // namespace frontend::toolkit
