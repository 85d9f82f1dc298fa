#pragma once
// The print command string: switches into a PrintJob, the paper table and the
// window turned into a rotated page's frame.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/base/command_numbers.h"
#include "engine/print/print_job.h"
#include "machine/ascii.h"

namespace engine {

// Print command strings are scanned only below this position.
constexpr std::size_t print_scan_limit = 128;

// Sets the output's current name back to "prn", resets every field of `job`
// to its default, reads the switches, applies the driver defaults, sets the
// paper and rotates the window. Problems go to job.result; a driver outside
// 0..5 sets 71 and ends the parse before the defaults.
void parse_print_switches(PrintJob& job, std::string_view text);

// Paper table lookup (an unknown code sets 19 and takes letter size), then
// the landscape or rotation swap.
void set_paper(int16_t paper_code, PrintJob& job);

// The four window fields in the frame of the page turned by job.rotation.
void rotate_window(PrintJob& job);

// Hundredths of an inch from "1.5", "-0.65", "2": at most three decimals.
int32_t read_inches_long(std::string_view text);
// The same cut to 16 bits, as the print switches hold it.
int16_t read_inches(std::string_view text);

// One switch of a print or text command string, from the letter after '/'
// to the end of its token.
class SwitchText {
public:
    static constexpr std::size_t max_name = 63;

    explicit SwitchText(std::string_view rest) : rest_(rest) {}
    // Character `i` upper-cased, or NUL past the end.
    char at(std::size_t i) const { return i < rest_.size() ? machine::ascii_upper(rest_[i]) : '\0'; }
    std::string_view from(std::size_t i) const { return i < rest_.size() ? rest_.substr(i) : std::string_view{}; }
    int16_t number(std::size_t i) const { return read_number(from(i)); }
    int16_t inches(std::size_t i) const { return read_inches(from(i)); }
    // Characters from `i` up to the first of `stops` or the end.
    std::string_view word(std::size_t i, std::string_view stops = " /") const {
        std::string_view text = from(i);
        return text.substr(0, std::min(text.find_first_of(stops), text.size()));
    }
    // The same, at most 63 characters.
    std::string_view name(std::size_t i, std::string_view stops = " /") const {
        return word(i, stops).substr(0, max_name);
    }

private:
    std::string_view rest_;
};

// A rotation by a quarter turn either way swaps the page's width and height.
inline bool turned_sideways(int16_t rotation) { return rotation == 90 || rotation == 270; }

// True when /LAN alone turned the page (a quarter-turn rotation swaps it
// once only): the page then lies across the sheet, and the printer is told so.
inline bool landscape_across_sheet(const PrintJob& job) { return job.landscape != 0 && !turned_sideways(job.rotation); }
// A name that does not fit its field (63 characters) is refused, never cut (a
// cut name is another file): false, and the job must print nothing.
template <typename Job, typename Field>
bool take_whole_name(Job& job, Field& field, std::string_view name) {
    if (field.assign(name)) return true;
    job.name_refused = 1;
    return false;
}

// Bits per printer dot of a driver 0..5.
int16_t output_bits_for(int16_t driver);

}  // namespace engine
