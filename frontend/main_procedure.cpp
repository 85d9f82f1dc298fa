#include "frontend/main_procedure.h"

#include <string>

#include "frontend/browser_screen.h"
#include "frontend/directory_prompt.h"
#include "frontend/engine_calls.h"
#include "frontend/file_table.h"
#include "frontend/key_handler.h"
#include "frontend/settings_panel.h"
#include "frontend/startup_tables.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"

namespace frontend {

namespace tk = toolkit;

namespace {

// True when the logo is on the screen (a corrected job has drawn it too).
bool show_logo(Globals& g) {
    g.QV_RETURN = g.engine.QV_ANY("/N" + own_file(machine::dos::own_files::logo) + " /PF /SB").value_or("");
    if (!job_ran(result_code(g.QV_RETURN))) return false;
    tk::error_tone();
    return true;
}

void back_to_text(Globals& g) { g.QV_RETURN = g.engine.QV_TEXT("").value_or(""); }

}  // namespace

void IMMAN11(Globals& g) {
    tk::clear_screen();
    if (g.INDEX == 0) DIRECT(g);
    const bool logo_shown = g.INDEX == 0 && show_logo(g);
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
        tk::put_key(tk::key::none);
        back_to_text(g);
    }
    tk::open_table(file_table_name);
    tk::Table& table = tk::table();
    table.go_to(int(g.REC));
    // A row deleted since, or one beyond a newly loaded table, is no place to stand.
    if (!table.is_visible(table.record_number())) table.go_top();
    draw_browser_screen();
    CURR(g);
    browse_file_table(g);
}

void main_procedure(EngineCalls engine) {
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
    IMMAN11(g);
    while (g.CONTINUE == 1) IMMAN11(g);
    tk::set_colour("");
    tk::clear_screen();
    tk::close_table();
}

}  // namespace frontend
