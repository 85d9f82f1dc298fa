#pragma once
// The directory listing "RGH.TXT": for every ordinary file (no directories,
// no hidden files, i.e. host names beginning with ".") whose DOS name matches
// the pattern, in DOS name order, CR LF and a 39-character line:
//
//   columns 1-8 name, 10-12 extension (both blank-padded), 14-21 size
//   right-aligned, 24-31 date "MM-DD-YY", blanks to column 39
//
// then one more CR LF and the end-of-file character 26. Names are the 8.3
// names of the DOS layer (aliases for host names that are no 8.3 names). No
// shell is involved and nothing is written to the screen.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace frontend::toolkit {

// DOS wildcard match of an 8.3 name: "*" fills the rest of the name or of the
// extension, "?" takes any one character or none at the end.
bool matches_pattern(std::string_view dos_name, std::string_view pattern);

// A file's date as the listing writes it: "MM-DD-YY", local time.
std::string listing_date(std::time_t modified);

// One line of the listing, without its line break.
std::string listing_line(std::string_view dos_name, uint64_t size, std::time_t modified);

// Lists the files that `pattern` names ("C:\PICS\*.*"; a folder part that
// is missing or no folder lists nothing) into the DOS file `listing_name`,
// created anew. Returns the number of files listed, -1 when the listing file
// could not be written.
int write_listing(std::string_view pattern, std::string_view listing_name);

// What the last listing knew of a file it showed: its name on the host (the
// long name behind an alias), its size and its time.
struct ListedFile {
    std::string host_name;
    uint64_t size = 0;
    std::time_t modified = 0;
};

// The file the last listing showed under `dos_name` ("IMG_20~1.JPG", the
// name without its folder, either case); nothing for a name it did not show.
std::optional<ListedFile> listed_file(std::string_view dos_name);

// True when `dos_name` still names the file the last listing showed under
// that name: an ordinary file that exists, and the same host file (not one
// that took the name since). A name the listing did not show needs only to
// name an existing ordinary file.
bool is_listed_file_present(std::string_view dos_name);

}  // namespace frontend::toolkit
