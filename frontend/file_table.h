#pragma once
// The file table DATABASE: its fields, the load from the listing "RGH.TXT",
// the marks and the deletion of the current file.
#include <string>
#include <string_view>

#include "frontend/globals.h"
#include "machine/dos/own_files.h"

namespace frontend {

// Where the program keeps one of its own files (machine::dos::own_files): the
// host path in its home, which the toolkit reaches by that path.
std::string own_file(std::string_view name);
// The file table of this run: DATABASE.DBF in its run folder.
std::string file_table_name();

// Creates DATABASE with its fields and no rows.
bool create_file_table();
// True when the open table has DATABASE's fields.
bool is_file_table_sound();

// Opens DATABASE, empties it and loads the listing, keeping only the rows
// that describe files. Returns the number of rows left; DATABASE stays open.
int load_file_table();

// Sets MARKED in every visible row; the current row stays where it was.
void set_all_marks(bool marked);
// Flips MARKED of the current row.
void toggle_mark();

// The full DOS name of the current row's file in the chosen directory.
std::string current_file_name(const Globals& globals);
// The current row's file as the engine's commands name it: FILES and EXT
// without their blanks, joined by "." ("PHOTO.GIF"; "README" without one).
std::string current_picture_name();
// The same for a row's FILES and EXT.
std::string row_picture_name(const std::string& files, const std::string& ext);
// True when the current row's file is still the file the listing showed on
// that row; false when it has gone (deleted or renamed by someone else).
bool is_current_file_present(const Globals& globals);
// True when the current row's file is one of the program's own: its tables,
// their index files, the listing or the logo, however a drive reaches it.
bool is_working_file(const Globals& globals);
// Hides the current row, says which file goes and deletes it, reporting
// nothing; the message stays about a second before the browser redraws.
void delete_current_file(const Globals& globals);

}  // namespace frontend
