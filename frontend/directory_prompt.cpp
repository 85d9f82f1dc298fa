#include "frontend/directory_prompt.h"

#include <optional>

#include "frontend/file_table.h"
#include "frontend/folder_menu.h"
#include "frontend/toolkit/field_editor.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/listing.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"

namespace frontend {

namespace tk = toolkit;

namespace {

// The path a DOS program may name, drive and backslash included, typed in the
// 15 cells between the brackets.
constexpr int drive_width = int(longest_dos_path);
constexpr int drive_shown_width = 15;

// Every typed letter in upper case, the second character fixed as ":"; the
// repeated prompt's mask is one character shorter.
std::string drive_mask(int length) { return "!:" + std::string(std::size_t(length - 2), '!'); }

// The frame and the lines both prompts share; `first_line` goes above them.
void draw_prompt(std::string_view first_line, int first_row) {
    tk::set_colour("W+/B");
    tk::blank_rect(10, 10, 16, 70);
    tk::draw_box(10, 10, 16, 70, tk::BoxLines::double_line);
    tk::show_cursor(true);
    if (!first_line.empty()) tk::write_text(11, 14, first_line);
    tk::write_text(first_row, 14, "ENTER IN FULL DRIVE AND DIRECTORY PATH - [C:\\MYDIRECT  ]");
    tk::write_text(first_row + 1, 14, "OR LEAVE BLANK FOR CURRENT DIRECTORY, ROOT DIR - C:");
    tk::write_text(15, 14, "[               ]");
    tk::write_text(15, 33, "TAB - PICK A FOLDER BY NAME");
}

// Edits DRIVE at (15, 15); Tab offers the sub-folders of `menu_folder`, and
// one picked is taken as if its DOS path were typed. True when the edit
// ended with Esc.
bool edit_drive(Globals& globals, std::string_view mask, std::string_view menu_folder) {
    // Back from the menu, typing goes on after what was typed.
    for (bool again = false;; again = true) {
        const tk::EditEnd end = tk::edit_text(15, 15, globals.DRIVE, mask, {drive_shown_width, true, again});
        if (end == tk::EditEnd::tab) {
            std::optional<std::string> picked = choose_folder(menu_folder);
            if (!picked) continue;
            globals.DRIVE = *picked;
        }
        tk::show_cursor(false);
        return end == tk::EditEnd::escaped;
    }
}

// The folder the menu offers the sub-folders of: where the user last was.
std::string folder_for_menu(const std::string& drive) {
    return !drive.empty() && drive.find_first_not_of(' ') != std::string::npos && is_existing_folder(drive)
               ? drive
               : normalise_drive("");
}

void prepare_prompt(Globals& globals) {
    tk::set_colour("");
    tk::clear_screen();
    globals.DRIVE = std::string(drive_width, ' ');
}

}  // namespace

std::string normalise_drive(std::string_view typed) {
    const auto first = typed.find_first_not_of(' ');
    // The folder the program was started on: the root of drive C:.
    if (first == std::string_view::npos) return "C:\\";
    const auto last = typed.find_last_not_of(' ');
    return std::string(typed.substr(first, last - first + 1)) + "\\";
}

void write_directory_listing(const Globals& globals) {
    const std::string drive1 = globals.DRIVE + "*.*";
    tk::write_listing(drive1, own_file(machine::dos::own_files::listing));
    tk::clear_screen();
    tk::close_table();
}

void DIRECT(Globals& globals) {
    globals.INDEX = 0;
    const std::string menu_folder = folder_for_menu(globals.DRIVE);
    prepare_prompt(globals);
    draw_prompt("", 12);
    edit_drive(globals, drive_mask(drive_width), menu_folder);
    globals.DRIVE = normalise_drive(globals.DRIVE);
    write_directory_listing(globals);
}

void DIRECT1(Globals& globals) {
    globals.INDEX = 2;
    std::string menu_folder = folder_for_menu(globals.DRIVE);
    while (globals.INDEX == 2) {
        prepare_prompt(globals);
        draw_prompt("DRIVE\\DIRECTORY IS INVALID OR IS EMPTY, OR ESC TO QUIT", 13);
        if (edit_drive(globals, drive_mask(drive_width - 1), menu_folder)) {
            globals.CONTINUE = 0;
            return;
        }
        globals.DRIVE = normalise_drive(globals.DRIVE);
        // A folder of folders only (a phone's DCIM) is where the next pick starts.
        if (is_existing_folder(globals.DRIVE)) menu_folder = globals.DRIVE;
        write_directory_listing(globals);
        if (load_file_table() == 0) continue;
        globals.INDEX = 1;
        globals.CONTINUE = 1;
        tk::put_key(tk::key::none);
    }
}

}  // namespace frontend
