/*
 * Offers the sub-folders of a DOS folder in a framed list and hands back the DOS path of the one
 * picked. The path is resolved against the machine's drives, and each directory found becomes a
 * shown name paired with its full DOS path. The menu answers with a position in that list, so the
 * text of an item is not turned back into a path. Screen and colour are saved before the first
 * drawing and put back whether or not a folder was picked.
 */
#include "frontend/folder_menu.h"

#include <algorithm>

#include "frontend/message_box.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/list_menu.h"
#include "frontend/toolkit/screen.h"
#include "machine/ascii.h"
#include "machine/cp437.h"
#include "machine/dos/names.h"
#include "machine/machine.h"

namespace frontend {

namespace tk = toolkit;

namespace {

// Above the directory prompt's box (rows 10-16), its columns, its colour;
// its shadow ends on row 9.
constexpr BoxFrame menu_frame{1, 10, 8, 70};
// The inside of the frame: from row 2 and column 11, 6 rows of 59 columns, which leaves 56 for a
// name.
constexpr tk::ListPlace menu_place{menu_frame.top + 1, menu_frame.left + 1, menu_frame.bottom - menu_frame.top - 1,
                                   menu_frame.right - menu_frame.left - 1};
// Each item stands one blank in from the frame, clear of the scroll marks.
constexpr int item_width = menu_place.width - 3;

// "C:\PICS\\" and "C:\PICS" as "C:\PICS".
std::string_view without_trailing_backslashes(std::string_view path) {
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return path;
}

std::string menu_title(std::string_view dos_folder) {
    const std::string label = " SUB-FOLDERS OF ";
    // The label takes 16 characters, so 36 are left for the folder; a longer path loses its start
    // and the title still ends before the frame's right corner.
    const int room = menu_frame.right - menu_frame.left - 8 - int(label.size());
    return label + fit_tail(dos_folder, room) + " ";
}

// " ↑ ↓ TO SELECT: ENTER TO CHANGE TO IT: ESC TO RETURN" on the bottom line.
std::string hint_line() {
    return std::string(" ") + char(24) + " " + char(25) + " TO SELECT: ENTER TO CHANGE TO IT: ESC TO RETURN ";
}

// The folder a DOS path names, when it is one.
std::optional<machine::dos::Resolved> resolved_folder(std::string_view dos_folder) {
    machine::dos::DosError error{};
    auto folder = machine::dos::resolve(machine::pc().dos.drives(), dos_folder, &error);
    // The result can also stand for a device or for a name that does not exist, so being resolved
    // is not enough.
    if (!folder || folder->device != machine::dos::Device::none || !folder->exists || !folder->is_directory)
        return std::nullopt;
    return folder;
}

}  // namespace

bool is_existing_folder(std::string_view dos_folder) { return resolved_folder(dos_folder).has_value(); }

std::optional<std::string> parent_folder(std::string_view dos_folder) {
    const std::string_view path = without_trailing_backslashes(dos_folder);
    const std::size_t split = path.find_last_of("\\:");
    // At a root only the drive is left: "C:\" is cut to "C:", whose last separator is also its
    // last character.
    if (split == std::string_view::npos || split + 1 == path.size()) return std::nullopt;
    std::string parent(path.substr(0, split + 1));
    if (parent.back() == ':') parent += '\\';
    return parent;
}

std::vector<FolderChoice> folder_choices(std::string_view dos_folder) {
    const auto folder = resolved_folder(dos_folder);
    if (!folder) return {};
    std::vector<FolderChoice> choices;
    // "C:\PICS" and "C:\PICS\" both give "C:\PICS\" here, so the joined paths have no doubled
    // backslash.
    const std::string base = std::string(without_trailing_backslashes(dos_folder)) + "\\";
    for (const machine::dos::DirEntry& entry : machine::dos::list_drive_folder(folder->drive_folder, folder->relative_path)) {
        if (!entry.is_directory || entry.dos_name.empty() || entry.host_name.empty() || entry.host_name.front() == '.')
            continue;
        choices.push_back({machine::utf8_to_cp437(entry.host_name), base + entry.dos_name});
    }
    std::sort(choices.begin(), choices.end(), [](const FolderChoice& a, const FolderChoice& b) {
        const std::string la = machine::ascii_lower(a.shown);
        const std::string lb = machine::ascii_lower(b.shown);
        return la != lb ? la < lb : a.shown < b.shown;
    });
    // Added after the sort, so that ".." comes first whatever the other names are.
    if (auto parent = parent_folder(dos_folder)) choices.insert(choices.begin(), {"..", *parent});
    return choices;
}

std::optional<std::string> choose_folder(std::string_view dos_folder) {
    const std::vector<FolderChoice> choices = folder_choices(dos_folder);
    if (choices.empty()) {
        tk::error_tone();
        return std::nullopt;
    }
    std::vector<std::string> items;
    // Only the shown text is cut: a name of 60 characters keeps its first 36 and last 17, while
    // its path stays whole in `choices`.
    for (const FolderChoice& choice : choices) items.push_back(" " + fit_middle(choice.shown, item_width));
    const tk::SavedScreen saved = tk::save_screen();
    const tk::ColourPair colour = tk::current_colour();
    const std::string title = menu_title(dos_folder);
    draw_shadowed_box(menu_frame, "W+/B", {menu_frame.top, menu_frame.left + 4, title});
    const std::string hint = hint_line();
    tk::write_text(menu_frame.bottom, menu_frame.left + 4, hint);
    int picked = tk::list_menu_choose(menu_place, items);
    // Positions count from 1 and 0 means nothing was picked, so 0 must end the loop before it is
    // used as an index.
    while (picked > 0 && choices[std::size_t(picked - 1)].dos_path.size() > longest_dos_path) {
        tk::error_tone();
        picked = tk::list_menu_choose(menu_place, items, picked);
    }
    tk::restore_screen(saved);
    tk::set_colour(colour);
    if (picked == 0) return std::nullopt;
    return choices[std::size_t(picked - 1)].dos_path;
}

}  // namespace frontend
