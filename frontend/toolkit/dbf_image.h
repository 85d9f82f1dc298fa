#pragma once
// Shapelib on a table's bytes in memory: a dBASE file is read and changed as
// one string, which its owner saves where the table belongs (dbf_file.h), so
// that shapelib itself never writes a file. Its messages are swallowed: every
// failure shows in its answers, and nothing of it reaches the screen or the
// terminal.
#include <memory>
#include <string>

#include <shapefil.h>

namespace frontend::toolkit {

using DbfBytes = std::shared_ptr<std::string>;

struct DbfHandleCloser {
    void operator()(DBFInfo* handle) const;
};
using DbfHandle = std::unique_ptr<DBFInfo, DbfHandleCloser>;

// Shapelib reading and writing these bytes in place; no handle when it cannot
// read them as a dBASE file.
DbfHandle open_dbf_image(const DbfBytes& bytes);
// A new table with no fields yet, in new bytes (`bytes` is set to them).
DbfHandle create_dbf_image(DbfBytes& bytes, const char* code_page);

}  // namespace frontend::toolkit
