#pragma once
// The sub-folders of a folder offered by their names on the host, for the
// directory prompt: a framed menu above the prompt's box, ".." first for the
// folder above, the folders after it in the order of their host names.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// The longest path a DOS program may name, drive and backslashes included:
// what the directory prompt holds, and the longest folder the menu changes to.
constexpr std::size_t longest_dos_path = 64;

struct FolderChoice {
    std::string shown;     // the host name in code page 437 ("..", "Holiday in Rome")
    std::string dos_path;  // what typing it would be ("C:\PICS\HOL~DJYU")
};

// True when the DOS path names an existing folder.
bool is_existing_folder(std::string_view dos_folder);

// The folder above a DOS folder path ("C:\PICS\SUB\" gives "C:\PICS\");
// nothing at a drive's root.
std::optional<std::string> parent_folder(std::string_view dos_folder);

// What the menu offers for `dos_folder` ("C:\PICS\"): ".." unless it is a
// root, then the folders in it (no hidden ones, whose host names begin with
// ".") by their host names, case aside. Empty for a folder that cannot be read.
std::vector<FolderChoice> folder_choices(std::string_view dos_folder);

// Shows the menu and lets the user pick; the DOS path of the folder picked,
// nothing for Esc or when there is nothing to offer (with the error tone).
// A folder whose path would be longer than a DOS path may be is refused with
// the error tone, and the menu stays. The screen is as it was afterwards.
std::optional<std::string> choose_folder(std::string_view dos_folder);

}  // namespace frontend
