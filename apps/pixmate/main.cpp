// pixmate: the menu shell, run in the folder that holds its tables, its logo
// PIXMATE.GIF and (as drive C:) its picture folders.
//   pixmate [--backend sdl|term|headless] [--keys "KEYS"] [--text-dump FILE]
//           [--screenshot FILE.png] [--video CONFIG]
// --text-dump writes the text page as it stood when the headless key script
// ran out (at the end with the other hosts).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/pixmate/script_end_capture.h"
#include "frontend/main_procedure.h"
#include "host/headless.h"
#include "host/installation.h"
#include "host/key_script.h"
#include "host/make_host.h"
#include "host/png_writer.h"
#include "host/settings_help.h"
#include "machine/machine.h"

namespace {

constexpr int usage_error = 2;

struct Options {
    std::string backend{host::default_host_name()};
    bool backend_chosen = false;  // --backend given: no other host stands in
    std::vector<machine::Key> keys;
    std::optional<std::string> text_dump;
    std::optional<std::string> screenshot;
    std::optional<std::string> video;
};

const char* usage_text =
    "usage: pixmate [--backend sdl|term|headless] [--keys \"KEYS\"] [--text-dump FILE]\n"
    "               [--screenshot FILE.png] [--video CONFIG]\n";

const char* options_help =
    "The menu shell: run it in the folder that holds SYSTEM.DBF, DATABASE.DBF and\n"
    "PIXMATE.GIF; that folder is drive C: unless PIXMATE_DRIVES says otherwise.\n"
    "An installed pixmate reads PIXMATE.GIF and QV_8X13.FNT from its share/pixmate\n"
    "folder when the current folder has none.\n"
    "\n"
    "options:\n"
    "  --backend NAME     sdl (a window; the default with a display), term (the\n"
    "                     terminal; the default without one, or when the window\n"
    "                     cannot open), headless (nothing shown; keys from --keys)\n"
    "  --keys \"KEYS\"      keys typed ahead: single characters, or ESC ENTER TAB\n"
    "                     BKSP SPACE UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL\n"
    "                     F1..F12, each optionally after CTRL+, ALT+ or SHIFT+\n"
    "  --text-dump FILE   the text screen as UTF-8 when the program ends\n"
    "  --screenshot FILE  the screen as a PNG picture when the program ends\n"
    "  --video CONFIG     the display adapter, as PIXMATE_VIDEO\n"
    "  --version          the program's version\n"
    "  -h, --help         this text\n"
    "\n"
    "keys of the file browser:\n"
    "  UP DOWN PGUP PGDN  move through the files\n"
    "  ENTER              mark or unmark the file\n"
    "  F1                 these keys on the screen\n"
    "  F2                 preferences\n"
    "  F3 / F4            mark all / unmark all\n"
    "  F8                 print the marked files\n"
    "  F10                view the marked files (ESC ends a slide show)\n"
    "  CTRL+F5            delete the file\n"
    "  CTRL+F6            change drive\\directory\n"
    "  CTRL+F8            view each marked file and print the screen\n"
    "  ESC                leave pixmate\n"
    "while a picture waits: ESC next picture, ALT+O show again, ALT+F fit to the\n"
    "full screen, ALT+X size to size, F1 these keys\n"
    "the mouse: a click on a row picks it (a second click marks it, as ENTER), on\n"
    "  a key's label acts as that key, on a menu item chooses it\n"
    "the window's own keys: F11 or ALT+ENTER full screen and back\n"
    "\n";

// Fills `options` from the command line; an error message when it is wrong,
// an empty one for --help.
std::optional<std::string> parse_arguments(int argc, char** argv, Options& options) {
    for (int at = 1; at < argc; ++at) {
        std::string_view option = argv[at];
        if (option == "--help" || option == "-h") {
            std::fputs(usage_text, stdout);
            std::fputs(options_help, stdout);
            std::fputs(host::settings_help, stdout);
            return std::string();
        }
        if (option == "--version") {
            std::printf("pixmate %s\n", host::program_version);
            return std::string();
        }
        if (option != "--backend" && option != "--keys" && option != "--text-dump" && option != "--screenshot" &&
            option != "--video")
            return "unknown option " + std::string(option);
        if (at + 1 >= argc) return std::string(option) + " needs a value";
        std::string value = argv[++at];
        if (option == "--backend") {
            if (value != "headless" && value != "sdl" && value != "term")
                return std::string("--backend must be headless, sdl or term");
            options.backend = value;
            options.backend_chosen = true;
        } else if (option == "--keys") {
            std::string error;
            auto keys = host::parse_key_script(value, &error);
            if (!keys) return error;
            options.keys = std::move(*keys);
        } else if (option == "--text-dump") {
            options.text_dump = value;
        } else if (option == "--screenshot") {
            options.screenshot = value;
        } else {
            options.video = value;
        }
    }
    return std::nullopt;
}

int usage(const std::string& message) {
    std::fputs(usage_text, stderr);
    std::fprintf(stderr, "pixmate: %s\n", message.c_str());
    return usage_error;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto error = parse_arguments(argc, argv, options)) {
        if (error->empty()) return 0;
        return usage(*error);
    }

    std::string error;
    auto config = machine::MachineConfig::for_program(options.video, &error);
    if (!config) return usage(error);
    host::report_missing_data("pixmate", {host::logo_file, host::hercules_font_file});
    if (auto data = host::installed_data_folder()) config->data_folder = data->string();
    // A scripted run does the same thing every time in virtual time.
    config->virtual_time = options.backend == "headless";

    machine::Machine pc(std::move(*config));
    machine::UseMachine use(pc);
    std::unique_ptr<machine::HostLink> host;
    pixmate_app::ScriptEndCapture* capture = nullptr;
    if (options.backend == "headless") {
        auto headless = std::make_unique<pixmate_app::ScriptEndCapture>(options.keys);
        headless->type_ahead(pc);
        capture = headless.get();
        host = std::move(headless);
    } else {
        host = host::make_host(options.backend, pc, host::HostSettings{"PIX-MATE II PLUS", options.keys}, &error);
        // A display that cannot be reached (a stale forwarding) is as good as
        // none: the terminal serves, and the user is told once.
        if (!host && options.backend == "sdl" && !options.backend_chosen) {
            std::fprintf(stderr, "pixmate: %s; the terminal is used instead\n", error.c_str());
            host = host::make_host("term", pc, host::HostSettings{"PIX-MATE II PLUS", options.keys}, &error);
        }
    }
    if (!host) {
        std::fprintf(stderr, "pixmate: %s\n", error.c_str());
        return 1;
    }
    pc.attach_host(host.get());

    frontend::main_procedure();

    int status = 0;
    if (options.text_dump) {
        std::ofstream out(*options.text_dump, std::ios::binary);
        out << (capture && capture->captured() ? *capture->captured() : host::text_page_utf8(pc.text));
        if (!out) {
            std::fprintf(stderr, "pixmate: cannot write %s\n", options.text_dump->c_str());
            status = 1;
        }
    }
    if (options.screenshot && !host::write_png(*options.screenshot, pc.render(), &error)) {
        std::fprintf(stderr, "pixmate: --screenshot: %s\n", error.c_str());
        status = 1;
    }
    // The host gives the terminal back before anything more is said.
    pc.attach_host(nullptr);
    host.reset();
    return status;
}
