/*
 * Describes and changes where the standard printer's output goes, and finds the paper switch for a
 * print command. The machine's device sinks hold the route; the functions here look it up on each
 * call and keep no copy. One paper name, with letter as its fallback, feeds both the panel text
 * and the switch, so the two agree. The values made by destination_choices come back through
 * use_destination, so both must keep to the same "FILE" and "CUPS:" forms.
 */
#include "frontend/print_destination.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "machine/dos/cups_printing.h"
#include "machine/machine.h"
#include "machine/system_paper.h"

namespace frontend {

namespace {

using machine::dos::DeviceRoute;

struct PaperCode {
    std::string_view name;
    std::string_view switch_text;  // the print command's paper switch
};

// The print job's paper codes by the names the system gives its papers.
constexpr std::array<PaperCode, 14> paper_codes{{
    {"letter", ""},
    {"legal", " /PS3"},
    {"a4", " /PS26"},
    {"executive", " /PS1"},
    {"tabloid", " /PS101"},
    {"11x17", " /PS101"},
    {"ledger", " /PS102"},
    {"monarch", " /PS80"},
    {"com10", " /PS81"},
    {"comm10", " /PS81"},
    {"dl", " /PS90"},
    {"c5", " /PS91"},
    {"na_letter", ""},
    {"iso_a4", " /PS26"},
}};

// A variable set to empty text stays distinct from one that is not set.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

const DeviceRoute& standard_printer() { return machine::pc().dos.sinks().routes().route(machine::dos::Device::prn); }

// The CUPS queue the standard printer goes to, "" its default; none when it
// goes elsewhere.
std::optional<std::string> cups_queue() {
    const DeviceRoute& route = standard_printer();
    if (route.kind == DeviceRoute::Kind::cups) return route.target;
    if (route.kind == DeviceRoute::Kind::system_default) return machine::dos::cups_default_destination();
    return std::nullopt;
}

std::string system_paper() {
    std::string name = machine::system_paper_name(environment, cups_queue());
    return name.empty() ? "letter" : name;
}

std::string upper(std::string text) {
    // toupper is defined for unsigned char values and EOF, so a negative char has to be converted
    // first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string print_destination_text() {
    const DeviceRoute& route = standard_printer();
    switch (route.kind) {
        case DeviceRoute::Kind::pipe: return "|" + route.target;
        case DeviceRoute::Kind::cups: return "CUPS " + (route.target.empty() ? std::string("DEFAULT") : route.target);
        case DeviceRoute::Kind::system_default:
            // Without a CUPS default the route's own target is shown instead.
            if (std::optional<std::string> queue = machine::dos::cups_default_destination()) return "CUPS " + *queue;
            return route.target;
        default: return route.target;
    }
}

std::string paper_text() { return upper(system_paper()); }

// The match is exact and the names are lower case: "a4" gives " /PS26" while "A4" finds nothing.
// Letter and an unknown name both give empty text.
std::string paper_switch_for(std::string_view paper) {
    for (const PaperCode& code : paper_codes)
        if (code.name == paper) return std::string(code.switch_text);
    return {};
}

std::string paper_switch() { return paper_switch_for(system_paper()); }

namespace {

constexpr std::string_view file_choice = "FILE";
constexpr std::string_view cups_prefix = "CUPS:";
constexpr std::size_t prompt_width = 26;

std::string prompt_of(std::string text) {
    text = " " + text;
    // This both pads and cuts. " CUPS - " takes 8 of the 26 characters, so the menu shows at most
    // 18 of a queue's name, while the choice's value keeps the full name.
    text.resize(prompt_width, ' ');
    return text;
}

}  // namespace

std::vector<DestinationChoice> destination_choices() {
    const std::string file = machine::pc().dos.sinks().routes().default_file_path(machine::dos::Device::prn);
    // The file entry comes first, so the list has an entry even when CUPS offers no queue.
    std::vector<DestinationChoice> choices{{std::string(file_choice), prompt_of("FILE - " + file)}};
    for (const std::string& queue : machine::dos::cups_destinations())
        choices.push_back({std::string(cups_prefix) + queue, prompt_of("CUPS - " + queue)});
    return choices;
}

bool destination_set_by_environment() { return standard_printer().from_setting; }

// "CUPS:OFFICE" routes to the queue OFFICE. "CUPS:" without a name, or text of another form,
// leaves the route unchanged.
void use_destination(const std::string& PRDEST) {
    using machine::dos::Device;
    machine::dos::DeviceSinks& sinks = machine::pc().dos.sinks();
    if (PRDEST == file_choice) {
        sinks.choose_route(Device::prn, {DeviceRoute::Kind::file, sinks.routes().default_file_path(Device::prn)});
    } else if (PRDEST.compare(0, cups_prefix.size(), cups_prefix) == 0 && PRDEST.size() > cups_prefix.size()) {
        sinks.choose_route(Device::prn, {DeviceRoute::Kind::cups, PRDEST.substr(cups_prefix.size())});
    }
}

std::string printed_to_file() {
    const machine::dos::StreamTarget& target = machine::pc().dos.sinks().last_target();
    return target.kind == DeviceRoute::Kind::file ? target.where : std::string();
}

}  // namespace frontend
