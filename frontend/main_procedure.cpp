#include "frontend/main_procedure.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/browser_screen.h"
#include "frontend/directory_prompt.h"
#include "frontend/engine_calls.h"
#include "frontend/file_table.h"
#include "frontend/key_handler.h"
#include "frontend/picture_commands.h"
#include "frontend/settings_panel.h"
#include "frontend/startup_tables.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/run_folders.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"
#include "machine/dos/names.h"
#include "machine/machine.h"

namespace frontend {

namespace tk = toolkit;

namespace {

// True when the logo is on the screen (a corrected job has drawn it too). Its
// bare name is read from the program's data (DosFiles::set_data_folder).
bool show_logo(Globals& g) {
    g.QV_RETURN = g.engine.QV_ANY("/N" + std::string(machine::dos::own_files::logo) + " /PF /SB").value_or("");
    if (!job_ran(result_code(g.QV_RETURN))) return false;
    tk::error_tone();
    return true;
}

void back_to_text(Globals& g) { g.QV_RETURN = g.engine.QV_TEXT("").value_or(""); }

// The folder the program was started on is chosen as DIRECT would choose it.
void choose_start_folder(Globals& g) {
    g.INDEX = 0;
    g.DRIVE = normalise_drive("");
    write_directory_listing(g);
}

// Marks the rows of the named pictures; how many were found.
int mark_start_pictures(const std::vector<std::string>& host_names) {
    const std::string* folder = machine::pc().dos.drives().folder('C');
    if (!folder) return 0;
    std::vector<std::string> wanted;
    for (const machine::dos::DirEntry& entry : machine::dos::list_host_folder(*folder))
        if (entry.is_file && std::find(host_names.begin(), host_names.end(), entry.host_name) != host_names.end())
            wanted.push_back(entry.dos_name);
    tk::Table& table = tk::table();
    const tk::SavedTogether together(table);  // one save for all the marks
    int marked = 0;
    for (int record : table.visible_records()) {
        table.go_to(record);
        if (std::find(wanted.begin(), wanted.end(), current_picture_name()) == wanted.end()) continue;
        table.replace("MARKED", "*");
        ++marked;
    }
    table.go_top();
    return marked;
}

// `pixmate FILE...`: those pictures at once, as F10 shows marked files; the
// browser then shows their folder with every mark cleared.
void show_start_pictures(Globals& g, const std::vector<std::string>& host_names) {
    if (mark_start_pictures(host_names) > 0) {
        const std::string windr = g.WINDR;
        const std::string windb = g.WINDB;
        PRINT1(g);
        g.WINDR = windr;
        g.WINDB = windb;
    }
    tk::open_table(file_table_name());
    set_all_marks(false);
}

}  // namespace

void IMMAN11(Globals& g, const StartRequest& start) {
    tk::clear_screen();
    if (g.INDEX == 0) {
        if (start.folder_named)
            choose_start_folder(g);
        else
            DIRECT(g);
    }
    // Pictures named on the command line come at once, without the logo.
    const bool logo_shown = g.INDEX == 0 && start.pictures.empty() && show_logo(g);
    tk::hide_deleted_rows(true);
    g.COL = "G+/RB+";
    if (g.INDEX == 0) {
        if (load_file_table() == 0) {
            back_to_text(g);
            DIRECT1(g);
            g.INDEX = 1;
            return;
        }
        g.REC = 1;
        // Without a logo there is nothing to look at: no wait on a blank screen.
        if (logo_shown) tk::wait_key();
        // Before the key the browse starts on, so that no picture takes it.
        if (!start.pictures.empty()) show_start_pictures(g, start.pictures);
        tk::put_key(tk::key::none);
        back_to_text(g);
    }
    tk::open_table(file_table_name());
    tk::Table& table = tk::table();
    table.go_to(int(g.REC));
    // A row deleted since, or one beyond a newly loaded table, is no place to stand.
    if (!table.is_visible(table.record_number())) table.go_top();
    draw_browser_screen();
    CURR(g);
    browse_file_table(g);
}

void main_procedure(EngineCalls engine, StartRequest start) {
    Globals g;
    g.engine = std::move(engine);
    g.COL = "G+/RB+";
    g.tables_told_unsaved = show_table_repairs(prepare_tables());
    load_system(g);
    g.REC = 1;
    g.INDEX = 0;
    g.CONTINUE = 1;
    tk::clear_screen();
    tk::status_line_off();
    IMMAN11(g, start);
    while (g.CONTINUE == 1) IMMAN11(g);
    tk::set_colour("");
    tk::clear_screen();
    tk::close_table();
    // This run's file list is its own and ends with it.
    const std::string& run_folder = machine::pc().dos.own_file_places().run;
    if (!run_folder.empty()) tk::remove_run_folder(run_folder);
}

}  // namespace frontend
