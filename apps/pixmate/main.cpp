// pixmate: the menu shell, on the folder it is started on (drive C:), with
// its tables in its home (host/program_home.h).
//   pixmate [--backend sdl|term|headless] [--keys "KEYS"] [--text-dump FILE]
//           [--screenshot FILE.png] [--video CONFIG] [FOLDER | FILE...]
// --text-dump writes the text page as it stood when the headless key script
// ran out (at the end with the other hosts).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/pixmate/script_end_capture.h"
#include "frontend/main_procedure.h"
#include "frontend/toolkit/run_folders.h"
#include "host/headless.h"
#include "host/installation.h"
#include "host/key_script.h"
#include "host/make_host.h"
#include "host/png_writer.h"
#include "host/program_home.h"
#include "host/settings_help.h"
#include "machine/machine.h"

namespace {

constexpr int usage_error = 2;

// The command line as parsed. An option given twice keeps its last value, while paths add up in
// the order given.
struct Options {
    std::string backend{host::default_host_name()};
    // Tells a default sdl from one asked for: main() falls back to the terminal only while this is
    // false.
    bool backend_chosen = false;  // --backend given: no other host stands in
    std::vector<machine::Key> keys;
    // These three stay without a value unless given, which is how main() knows whether to write a
    // dump or a picture and whether an adapter was named.
    std::optional<std::string> text_dump;
    std::optional<std::string> screenshot;
    std::optional<std::string> video;
    std::vector<std::string> paths;  // FOLDER, or FILE...
};

const char* usage_text =
    "usage: pixmate [--backend sdl|term|headless] [--keys \"KEYS\"] [--text-dump FILE]\n"
    "               [--screenshot FILE.png] [--video CONFIG] [FOLDER | FILE...]\n";

const char* options_help =
    "The menu shell. Drive C: is the folder it is started on: FOLDER, the folder\n"
    "of the FILEs (shown at once, one after another, then the browser on their\n"
    "folder; files of other folders are left out and named on stderr), or else\n"
    "the current directory (unless PIXMATE_DRIVES maps C:), where a blank answer\n"
    "to the folder prompt leads.\n"
    "Nothing is written into a picture folder but a print to a file named there.\n"
    "pixmate keeps its own files in its home (all in PIXMATE_HOME when set):\n"
    "  preferences SYSTEM.DBF         $XDG_CONFIG_HOME/pixmate (~/.config/pixmate)\n"
    "  each run's file list DATABASE.DBF, RGH.TXT, MARKED.NTX, DEL.NTX, in\n"
    "  run_<process>, gone at exit; SPOOLER.LOG\n"
    "                                 $XDG_STATE_HOME/pixmate (~/.local/state/pixmate)\n"
    "  printed output PRN.OUT, LPT1.OUT ... COM4.OUT\n"
    "                                 $XDG_DATA_HOME/pixmate (~/.local/share/pixmate)\n"
    "An installed pixmate reads its logo PIXMATE.GIF and QV_8X13.FNT from its\n"
    "share/pixmate folder.\n"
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
    "  CTRL+F6            change drive\\directory; TAB in its prompt offers the\n"
    "                     sub-folders by name\n"
    "  CTRL+F8            view each marked file and print the screen\n"
    "  ESC                leave pixmate\n"
    "while a picture waits: SPACE ENTER RIGHT PGDN (or any other key) next picture,\n"
    "LEFT PGUP BKSP the picture before, ESC next file, ALT+O show again, ALT+F fit\n"
    "to the full screen, ALT+X size to size, F1 these keys\n"
    "a picture shown size to size that is larger than the screen pans: UP DOWN LEFT\n"
    "RIGHT a fifth of the screen, HOME its top left, END its bottom right (LEFT and\n"
    "RIGHT then pan; PGUP BKSP go back, PGDN SPACE ENTER on)\n"
    "the key that closes a box or menu does nothing else; ESC leaves a preference\n"
    "menu with the setting it had\n"
    "the mouse: a click on a row picks it (a second click marks it, as ENTER), on\n"
    "  a key's label acts as that key, on a menu item chooses it\n"
    "the window's own keys: F11 or ALT+ENTER full screen and back\n"
    "\n";

// Fills `options` from the command line; an error message when it is wrong,
// an empty one for --help.
std::optional<std::string> parse_arguments(int argc, char** argv, Options& options) {
    // Options and paths may be mixed in any order. The first error, --help or --version ends the
    // parsing, so what stands after it is not looked at.
    for (int at = 1; at < argc; ++at) {
        std::string_view option = argv[at];
        if (option == "--help" || option == "-h") {
            std::fputs(usage_text, stdout);
            std::fputs(options_help, stdout);
            std::fputs(host::settings_help, stdout);
            // The empty string tells main() to end with status 0; no value at all means that the
            // program should run.
            return std::string();
        }
        if (option == "--version") {
            std::printf("pixmate %s\n", host::program_version);
            return std::string();
        }
        if (option == "--") {
            // Everything after -- is a path, so a file whose name starts with a dash can be given:
            // -- -A.GIF yields the path -A.GIF.
            for (++at; at < argc; ++at) options.paths.emplace_back(argv[at]);
            break;
        }
        // A lone dash counts as a path too, not as an option.
        if (!option.starts_with('-') || option == "-") {
            options.paths.emplace_back(option);
            continue;
        }
        // Tested before a value is looked for, so an unknown option at the end of the line is
        // reported as unknown and not as lacking a value. The chain below relies on it as well:
        // its last branch can only be --video.
        if (option != "--backend" && option != "--keys" && option != "--text-dump" && option != "--screenshot" &&
            option != "--video")
            return "unknown option " + std::string(option);
        if (at + 1 >= argc) return std::string(option) + " needs a value";
        // The next argument is taken whatever it looks like: in --text-dump --keys the dump file
        // is named --keys. The step of `at` keeps the loop from reading the value as an option.
        std::string value = argv[++at];
        if (option == "--backend") {
            if (value != "headless" && value != "sdl" && value != "term")
                return std::string("--backend must be headless, sdl or term");
            options.backend = value;
            options.backend_chosen = true;
        } else if (option == "--keys") {
            std::string error;
            // The script is parsed here, so a misspelled key name is a usage error before a
            // machine or a host is made.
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

// Prints the short usage and then the reason, and hands back the exit status for main() to return.
int usage(const std::string& message) {
    std::fputs(usage_text, stderr);
    std::fprintf(stderr, "pixmate: %s\n", message.c_str());
    return usage_error;
}

namespace fs = std::filesystem;

// Drive C:'s folder and what to do first, from FOLDER or FILE...; an error
// message when a path is no folder or file.
struct StartFolder {
    std::string folder;  // empty: the current directory, as without arguments
    frontend::StartRequest request;
};

// No paths give an empty StartFolder, one folder gives that folder without pictures, and files
// give the folder of the first with their names in it. With /a/X.GIF /b/Y.GIF /a/Z.GIF the folder
// is /a and the pictures are X.GIF and Z.GIF, in that order. No value is returned when a path
// cannot be used, with the reason in `error`.
std::optional<StartFolder> start_folder(const std::vector<std::string>& paths, std::string* error) {
    auto fail = [&](const std::string& path, const std::string& why) -> std::optional<StartFolder> {
        *error = path + ": " + why;
        return std::nullopt;
    };
    StartFolder start;
    if (paths.empty()) return start;
    // Set for files as well as for a folder; only a start without paths leaves it as it was.
    start.request.folder_named = true;
    std::error_code ec;
    if (paths.size() == 1 && fs::is_directory(paths.front(), ec)) {
        // The canonical path is absolute and free of links, so it does not depend on how the
        // folder was written on the command line.
        start.folder = fs::canonical(paths.front(), ec).string();
        if (ec) return fail(paths.front(), ec.message());
        return start;
    }
    for (const std::string& path : paths) {
        // A folder among several paths also ends here, since a folder is accepted only as the
        // single argument.
        if (!fs::is_regular_file(path, ec))
            return fail(path, fs::exists(path, ec) ? "no picture file (one FOLDER, or FILEs)" : "no such file or folder");
        // Made absolute first, because a bare name such as PHOTO.GIF has an empty parent path,
        // which could not be resolved.
        const fs::path absolute = fs::absolute(path, ec).lexically_normal();
        // Only the folder is resolved, so two spellings of one folder compare equal, while a file
        // that is itself a link keeps the folder and the name it was given by.
        const std::string folder = fs::canonical(absolute.parent_path(), ec).string();
        if (ec) return fail(path, ec.message());
        // Empty only at the first file, as a folder resolved without error is never empty.
        if (start.folder.empty()) start.folder = folder;
        // A file from elsewhere is skipped with a message and is not an error; the first file
        // always passes, so at least one picture is left.
        if (folder != start.folder) {
            std::fprintf(stderr, "pixmate: %s is left out: not in %s, the folder of the first file\n", path.c_str(),
                         start.folder.c_str());
            continue;
        }
        start.request.pictures.push_back(absolute.filename().string());
    }
    return start;
}

// Handed to program_home() as its way to look up settings. A variable set to nothing gives an
// empty string, not a missing value.
std::optional<std::string> setting(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// The menu shell's own files in its home, its printer files and spooler log
// there too; the logo from the program's data.
bool place_own_files(machine::MachineConfig& config, std::string* error) {
    // Must run before the machine is made, since it only fills the configuration that the machine
    // is built from. When no home can be found, the configuration is left untouched and `error` is
    // for the caller to print.
    const std::optional<host::ProgramHome> home = host::program_home(setting, error);
    if (!home) return false;
    config.own_files.preferences = home->preferences;
    // Only the path is set here, a folder for this run below the state folder.
    config.own_files.run = home->state + "/" + frontend::toolkit::run_folder_name();
    config.devices.put_defaults_in(home->output, home->state);
    frontend::toolkit::make_private_folders(home->output);
    frontend::toolkit::make_private_folders(home->state);
    if (auto data = host::installed_data_folder()) {
        config.data_folder = data->string();
        // Set only together with an installed data folder; without one, both data settings stay as
        // for_program() made them.
        config.data_folder_first = true;
        std::error_code ec;
        // The logo's folder is set only when the file is there, so otherwise the configured one
        // stands.
        if (fs::is_regular_file(*data / host::logo_file, ec)) config.own_files.logo = data->string();
    }
    return true;
}

}  // namespace

// Ends with 0 when all went well, 2 when the arguments, the configuration or the home are wrong,
// and 1 when no host can be made or an output file cannot be written.
int main(int argc, char** argv) {
    Options options;
    if (auto error = parse_arguments(argc, argv, options)) {
        if (error->empty()) return 0;
        return usage(*error);
    }

    std::string error;
    std::optional<StartFolder> start = start_folder(options.paths, &error);
    if (!start) return usage(error);
    auto config = machine::MachineConfig::for_program(options.video, &error);
    if (!config) return usage(error);
    // Without a path on the command line the drive mapping from for_program() stays in force.
    if (!start->folder.empty()) config->drives.set_folder('C', start->folder);
    if (!place_own_files(*config, &error)) return usage(error);
    host::report_missing_data("pixmate", {host::logo_file, host::hercules_font_file});
    // A scripted run does the same thing every time in virtual time.
    config->virtual_time = options.backend == "headless";

    // The configuration is moved into the machine, so every change to it has to be made above this
    // line.
    machine::Machine pc(std::move(*config));
    machine::UseMachine use(pc);
    // Declared after the machine and so destroyed before it, also on the early return below.
    std::unique_ptr<machine::HostLink> host;
    // Borrowed from `host`, which owns the object, and null for the other backends. It must not be
    // used after host.reset().
    pixmate_app::ScriptEndCapture* capture = nullptr;
    if (options.backend == "headless") {
        // Made here and not by make_host(), because the dump below needs the captured page, which
        // a plain host pointer does not offer.
        auto headless = std::make_unique<pixmate_app::ScriptEndCapture>(options.keys);
        headless->type_ahead(pc);
        capture = headless.get();
        host = std::move(headless);
    } else {
        host = host::make_host(options.backend, pc, host::HostSettings{"PIX-MATE II PLUS", options.keys}, &error);
        // A display that cannot be reached (a stale forwarding) is as good as
        // none: the terminal serves, and the user is told once.
        if (!host && options.backend == "sdl" && !options.backend_chosen) {
            // Printed before the second attempt, which reuses `error` for its own reason. With
            // --backend sdl given, this branch is skipped and the program ends with status 1.
            std::fprintf(stderr, "pixmate: %s; the terminal is used instead\n", error.c_str());
            host = host::make_host("term", pc, host::HostSettings{"PIX-MATE II PLUS", options.keys}, &error);
        }
    }
    if (!host) {
        std::fprintf(stderr, "pixmate: %s\n", error.c_str());
        return 1;
    }
    pc.attach_host(host.get());

    // Runs the whole session and returns when the user or the script has left the shell; the
    // screen it leaves behind is what the lines below write out.
    frontend::main_procedure({}, std::move(start->request));

    int status = 0;
    if (options.text_dump) {
        std::ofstream out(*options.text_dump, std::ios::binary);
        // The captured page is missing when the script itself left the program before a wait ran
        // dry; then the final page is written, as with the other hosts.
        out << (capture && capture->captured() ? *capture->captured() : host::text_page_utf8(pc.text));
        if (!out) {
            std::fprintf(stderr, "pixmate: cannot write %s\n", options.text_dump->c_str());
            status = 1;
        }
    }
    // Tried even when the text dump failed; either failure alone makes the status 1.
    if (options.screenshot && !host::write_png(*options.screenshot, pc.render(), &error)) {
        std::fprintf(stderr, "pixmate: --screenshot: %s\n", error.c_str());
        status = 1;
    }
    // The host gives the terminal back before anything more is said.
    pc.attach_host(nullptr);
    // Done only after the machine has let go of the host, so that it never holds a pointer to a
    // destroyed one.
    host.reset();
    return status;
}
