// qv: calls engine entries in one process and prints each result string on a
// line of its own.
//   qv [options] ENTRY ARG [ENTRY ARG ...]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/jobs/entries.h"
#include "host/headless.h"
#include "host/installation.h"
#include "host/key_script.h"
#include "host/make_host.h"
#include "host/png_writer.h"
#include "host/settings_help.h"
#include "machine/machine.h"

namespace {

constexpr int usage_error = 2;

// What parse_arguments() found. An option given twice keeps its last value, and the calls run in
// the order given.
struct Options {
    std::optional<std::string> screenshot;
    std::optional<std::string> text_dump;
    std::vector<machine::Key> keys;
    std::optional<std::string> video;
    std::string backend = "headless";
    bool wait = false;
    // Each call pairs a pointer to the engine's entry, not owned here, with its one argument.
    std::vector<std::pair<const engine::Entry*, std::string>> calls;
};

const char* usage_text =
    "usage: qv [--screenshot FILE.png] [--text-dump FILE] [--keys \"KEYS\"] [--video CONFIG]\n"
    "          [--backend headless|sdl|term] [--wait] ENTRY ARG [ENTRY ARG ...]\n";

const char* options_help =
    "Calls engine entries in one process and prints each result string on a line\n"
    "of its own (an empty line when the entry gives no value). Exit status 0 when\n"
    "every call ran, 2 on a usage error.\n"
    "\n"
    "options:\n"
    "  --screenshot FILE  the screen as a PNG picture at the end\n"
    "  --text-dump FILE   the text screen as UTF-8 at the end\n"
    "  --keys \"KEYS\"      keys put into the keyboard buffer before the first call\n"
    "                     (single characters, or ESC ENTER TAB BKSP SPACE UP DOWN LEFT\n"
    "                     RIGHT HOME END PGUP PGDN INS DEL F1..F12, each optionally\n"
    "                     after CTRL+, ALT+ or SHIFT+)\n"
    "  --video CONFIG     the display adapter, as PIXMATE_VIDEO\n"
    "  --backend NAME     headless (the default), sdl or term\n"
    "  --wait             wait for a key after the last call\n"
    "  --version          the program's version\n"
    "  -h, --help         this text\n"
    "\n"
    "entries (any case, with or without QV_), each with one argument:\n";

// One line for each entry of the engine, by its name.
struct EntryHelp {
    // Must match the engine's name exactly, capitals and QV_ included, or print_help() finds no
    // summary.
    const char* name;
    const char* summary;
};
constexpr EntryHelp entry_help[] = {
    {"QV_ANY", "view a picture of any format: \"/NC:\\PICS\\PHOTO.GIF /M41 /SB\""},
    {"QV_PCX", "view a PCX file or a memory image"},
    {"QV_DCX", "view one page (/PN) of a DCX file"},
    {"QV_CLEAR", "fill the window with the background colour"},
    {"QV_ANYID", "identify a picture: \"00 GIF 0640 0480 08 001 \""},
    {"QV_PCXID", "identify a PCX file"},
    {"QV_DCXID", "identify a page of a DCX file"},
    {"QV_TEXT", "back to the text screen (argument ignored)"},
    {"QV_CARD", "report the display adapter and its memory (argument ignored)"},
    {"QV_MEMFREE", "release the memory image of that name"},
    {"QV_MEMINFO", "report free extended and expanded memory (argument ignored)"},
    {"QV_MOUSE", "mouse pointer commands (/ON, /OFF, /IN, ...)"},
    {"QV_PRANY", "print a picture: \"/NPHOTO.GIF /OD0 /WL0.65 /WT0.65\""},
    {"QV_PREJECT", "end the page on the printer of the first /OD switch"},
    {"QV_PRFLUSH", "end a network print job (argument ignored)"},
    {"QV_PSTEXT", "write a PostScript text page"},
};

void print_help() {
    std::fputs(usage_text, stdout);
    std::fputs(options_help, stdout);
    // The engine's table decides which entries are listed and in what order. An entry without a
    // row in entry_help is still printed, with an empty summary, and a row without an entry is not
    // shown.
    for (const engine::Entry& entry : engine::entry_table()) {
        const char* summary = "";
        for (const EntryHelp& help : entry_help)
            if (std::strcmp(help.name, entry.name) == 0) summary = help.summary;
        // Names are padded to 11 characters, which lines up the summaries, as the longest name in
        // entry_help has 10.
        std::printf("  %-11s %s\n", entry.name, summary);
    }
    std::fputs("\n", stdout);
    std::fputs(host::settings_help, stdout);
}

// Prints only the reason; main() puts the usage text before it for a wrong command line but not
// for a wrong configuration.
int usage(const std::string& message) {
    std::fprintf(stderr, "qv: %s\n", message.c_str());
    return usage_error;
}

// Fills `options` from the command line; an error message when it is wrong.
std::optional<std::string> parse_arguments(int argc, char** argv, Options& options) {
    int at = 1;
    // Takes the argument after the current option and steps past both. With `at` 1 and five
    // arguments in argv it returns argv[2] and leaves `at` at 3. When nothing follows, `at` does
    // not move.
    auto value_of = [&]() -> std::optional<std::string> {
        if (at + 1 >= argc) return std::nullopt;
        at += 2;
        return std::string(argv[at - 1]);
    };
    // Options must come before the first entry: the first argument without two dashes, other than
    // -h, ends this loop, and all that follow are read as pairs of entry and argument.
    while (at < argc && (std::strncmp(argv[at], "--", 2) == 0 || std::strcmp(argv[at], "-h") == 0)) {
        std::string_view option = argv[at];
        if (option == "--wait") {
            options.wait = true;
            ++at;
        } else if (option == "--help" || option == "-h") {
            print_help();
            // The empty string means that the request has been answered and main() should end with
            // status 0.
            return std::string();
        } else if (option == "--version") {
            std::printf("qv %s\n", host::program_version);
            return std::string();
        } else if (option == "--screenshot" || option == "--text-dump" || option == "--keys" ||
                   option == "--video" || option == "--backend") {
            // Moves `at` past the value, but `option` still views the option's own text, so the
            // comparisons below hold.
            auto value = value_of();
            if (!value) return std::string(option) + " needs a value";
            if (option == "--screenshot") options.screenshot = *value;
            if (option == "--text-dump") options.text_dump = *value;
            if (option == "--video") options.video = *value;
            if (option == "--backend") {
                if (*value != "headless" && *value != "sdl" && *value != "term")
                    return "--backend must be headless, sdl or term";
                options.backend = *value;
            }
            if (option == "--keys") {
                std::string error;
                // A bad key script is reported here, before any entry has run.
                auto keys = host::parse_key_script(*value, &error);
                if (!keys) return error;
                options.keys = std::move(*keys);
            }
        } else {
            return "unknown option " + std::string(option);
        }
    }
    if (at >= argc) return std::string("no entry to call");
    // An odd count leaves the last argument without a partner: QV_PCX A.PCX QV_TEXT leaves three,
    // and QV_TEXT is named. Even entries that ignore their argument need one.
    if ((argc - at) % 2 != 0) return "entry " + std::string(argv[argc - 1]) + " has no argument";
    for (; at < argc; at += 2) {
        // All names are looked up before the first call, so a misspelled later entry stops the
        // program before anything has been drawn or printed.
        const engine::Entry* entry = engine::find_entry(argv[at]);
        if (!entry) return "no entry named " + std::string(argv[at]);
        options.calls.emplace_back(entry, argv[at + 1]);
    }
    return std::nullopt;
}

bool write_text_dump(const std::string& path, const machine::Machine& pc) {
    std::ofstream out(path, std::ios::binary);
    out << host::text_page_utf8(pc.text);
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto error = parse_arguments(argc, argv, options)) {
        // An empty message comes from --help or --version, which have already printed their text.
        if (error->empty()) return 0;
        std::fputs(usage_text, stderr);
        return usage(*error);
    }

    std::string error;
    auto config = machine::MachineConfig::for_program(options.video, &error);
    if (!config) return usage(error);
    host::report_missing_data("qv", {host::hercules_font_file});
    // Without an installed data folder the configured one stays.
    if (auto data = host::installed_data_folder()) config->data_folder = data->string();
    // A person watching a window or a terminal needs real time; a scripted
    // run does the same thing every time in virtual time.
    config->virtual_time = options.backend == "headless";

    // Takes the configuration over, so it has to be complete by here.
    machine::Machine pc(std::move(*config));
    machine::UseMachine use(pc);
    // The keys go to the host with its settings, before the first entry is called.
    auto host = host::make_host(options.backend, pc, host::HostSettings{"qv", options.keys}, &error);
    if (!host) {
        std::fprintf(stderr, "qv: %s\n", error.c_str());
        return 1;
    }
    // The machine gets a plain pointer while `host` keeps ownership, so it must be detached before
    // the host is destroyed.
    pc.attach_host(host.get());

    // The terminal host owns the terminal: results are printed once it is back.
    const bool hold_results = options.backend == "term";
    std::string held;
    // All calls share the one machine, so a later entry works on the screen the earlier ones left:
    // QV_PCX and then QV_TEXT ends on the text screen.
    for (const auto& [entry, arg] : options.calls) {
        engine::EntryResult result = entry->call(arg);
        // An entry without a value still gives a line, so the third line of output belongs to the
        // third call as long as no result holds a line break.
        std::string line = result.value_or("") + "\n";
        if (hold_results) {
            held += line;
        } else {
            std::fputs(line.c_str(), stdout);
            // Lets a reader at the other end of a pipe see each result as soon as its call is
            // done.
            std::fflush(stdout);
        }
    }
    // Waits before the dump and the picture are written, so these show the screen as it is after
    // the key.
    if (options.wait) pc.read_key();

    int status = 0;
    // A failed dump does not keep the screenshot from being tried; either failure makes the status
    // 1.
    if (options.text_dump && !write_text_dump(*options.text_dump, pc)) {
        std::fprintf(stderr, "qv: cannot write %s\n", options.text_dump->c_str());
        status = 1;
    }
    if (options.screenshot && !host::write_png(*options.screenshot, pc.render(), &error)) {
        std::fprintf(stderr, "qv: --screenshot: %s\n", error.c_str());
        status = 1;
    }
    pc.attach_host(nullptr);
    // Destroys the host while the machine still exists, and before the held results are printed.
    host.reset();
    // Empty unless the backend is term, as the other backends have printed their results already.
    std::fputs(held.c_str(), stdout);
    return status;
}
