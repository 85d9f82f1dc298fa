#pragma once
// One dBASE file through shapelib, record by record as raw bytes: the
// deletion flag ("*" or " ") followed by the fields in their widths. Records
// are numbered from 1. Shapelib works on the file's bytes in memory
// (dbf_image.h); each change is saved as a whole new file that replaces the
// old one only when complete (saved_files.h), so a full disk or a file size
// limit never leaves a damaged table. A file that cannot be written is read as
// it is and never replaced; a table the disk refuses is held in memory
// (memory_files.h) for the run.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/toolkit/dbf_image.h"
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
    // Keeps the records `keep` picks, in that order (none for zap), renumbered
    // from 1, and saves the table. A read-only file stays on the disk as it
    // is: the table is held in memory from then on. False when a record named
    // is not there (nothing changes then).
    bool rewrite(const std::vector<int>& keep);

    DbfStorage storage() const { return storage_; }

    int record_count() const;
    int record_length() const;
    const std::vector<DbfField>& fields() const { return fields_; }
    const DbfField* field(std::string_view name) const;

    // The raw record; empty for a number out of range.
    std::string read(int record) const;
    // Writes a whole raw record (record_length() bytes); record_count() + 1 appends.
    bool write(int record, std::string_view raw);
    // Saves the table as it stands: on the disk, or in memory when it is held
    // there. When the disk refuses it, the table is held in memory for the
    // rest of the run and the answer is false.
    bool commit();
    // While deferred, commit() only notes that the table is to be saved; the
    // end of the deferral saves it.
    void defer_saving(bool defer);

private:
    DbfFile(std::string host_path, DbfBytes bytes, DbfHandle handle, std::vector<DbfField> fields,
            DbfStorage storage);
    static std::optional<DbfFile> adopt(std::string host_path, DbfBytes bytes, DbfStorage storage);
    bool save();

    std::string host_path_;
    DbfBytes bytes_;
    DbfHandle handle_;
    std::vector<DbfField> fields_;
    DbfStorage storage_ = DbfStorage::disk;
    bool deferred_ = false;
    bool changed_ = false;  // since the last save
};

// A blank record of this layout: flag " " and blanks.
std::string blank_record(int record_length);

}  // namespace frontend::toolkit
