/*
 * Turns a command string into a filled JobContext. parse_command resets the job, splits the string
 * at blanks and hands each token that begins with "/" to apply_switch, which picks a handler by
 * the letter after it. Rules that depend on several switches together are mostly settled after the
 * last token, in apply_end_rules, when the whole command is known. An error only sets job.result
 * and parsing goes on, so a later error replaces an earlier one.
 */
#include "engine/jobs/command_parser.h"

#include <algorithm>
#include <cstddef>

#include "engine/base/engine_state.h"
#include "engine/base/file_window.h"
#include "engine/base/result_codes.h"
#include "engine/display/adapter_report.h"
#include "engine/display/mode_table.h"
#include "machine/ascii.h"

namespace engine {
namespace {

// Only this much of the command string is looked at.
constexpr std::size_t examined_length = 256;
// A longer run of non-blanks is cut here; the rest becomes the next token.
constexpr std::size_t longest_token = 79;

// The token's character at `index` in upper case; NUL past its end.
char letter_at(std::string_view token, std::size_t index) {
    return index < token.size() ? machine::ascii_upper(token[index]) : '\0';
}

// What follows the switch letters; empty past the end of the token.
std::string_view rest_from(std::string_view token, std::size_t index) {
    return index < token.size() ? token.substr(index) : std::string_view{};
}

int16_t number_from(std::string_view token, std::size_t index) { return read_number(rest_from(token, index)); }

void bad_switch(JobContext& job) { job.result = rc_switch; }

void set_defaults(JobContext& job) {
    job = JobContext{};
    // -1 marks a value as not given: apply_end_rules replaces a mode of -1, and apply_pan_rules
    // takes any other right or bottom edge as a window switch.
    job.adapter = -1;
    job.mode = -1;
    job.win_right = -1;
    job.win_bottom = -1;
    job.palette_mode = palette_of_picture;
    job.set_mode = 1;
    job.file_length = -1;
    job.page_number = 1;
    job.crop_bottom = -1;
    job.crop_right = -1;
    job.mem_mode = mem_normal;
}

// A name that does not fit is refused whole: a cut name could open another file.
template <std::size_t N>
void set_name(JobContext& job, FixedText<N>& field, std::string_view name) {
    if (!field.assign(name)) bad_switch(job);
}

// `/G` and `/MBL` draw into the mode already set, which the text overlay
// cannot do: the two are refused together in either order.
void keep_current_mode(JobContext& job) {
    job.set_mode = 0;
    // "/R /G" ends here with the overlay dropped; for "/G /R" apply_r does the refusing, as
    // set_mode is already 0.
    if (job.text_overlay == 1) {
        job.text_overlay = 0;
        bad_switch(job);
    }
}

// "/CLS" asks for a cleared window and "/C5" chooses adapter 5; "/CL" with another ending is
// ignored without an error.
void apply_c(JobContext& job, std::string_view token) {
    if (letter_at(token, 2) == 'L') {
        if (letter_at(token, 3) == 'S') job.clear_window = 1;
        return;
    }
    job.adapter = number_from(token, 2);
    job.adapter_given = 1;
}

void apply_f(JobContext& job, std::string_view token) {
    switch (letter_at(token, 2)) {
    case 'S': job.font_native = 1; break;
    case 'F': job.keep_font = 0; break;
    case 'K': job.keep_font = 1; break;
    case 'L':
        set_name(job, job.font_file, rest_from(token, 3));
        job.font_needed = 1;
        break;
    case 'I':
        if (letter_at(token, 3) == 'X') job.tiff_fix = 1;
        break;
    default: bad_switch(job); break;
    }
}

void apply_g(JobContext& job, std::string_view token) {
    if (token.size() == 2) {
        // A mode from an earlier "/M" is kept, and a later "/M" overwrites this one, so the
        // explicit mode wins in either order. Setting mode_given stops the adapter's default from
        // replacing the current mode.
        if (job.mode_given == 0) {
            job.mode = engine_state().current_mode;
            job.mode_given = 1;
        }
        keep_current_mode(job);
    } else if (letter_at(token, 2) == 'O') {
        job.graphics_only = 1;
    }
}

void apply_i(JobContext& job, std::string_view token) {
    const int16_t n = number_from(token, 3);
    switch (letter_at(token, 2)) {
    case 'T': job.crop_top = n; break;
    case 'B': job.crop_bottom = n; break;
    case 'L': job.crop_left = n; break;
    case 'R': job.crop_right = n; break;
    default: bad_switch(job); break;
    }
}

void apply_m(JobContext& job, std::string_view token) {
    // "/M43" is a mode, while a B makes it a memory switch: "/MBL2" selects mem_write_image with
    // mem_kind 2. Letters other than F and L after "/MB" are ignored.
    if (letter_at(token, 2) != 'B') {
        job.mode = number_from(token, 2);
        job.mode_given = 1;
        return;
    }
    switch (letter_at(token, 3)) {
    case 'F': job.mem_mode = mem_release_shown; break;
    case 'L':
        job.mem_mode = mem_write_image;
        job.mem_kind = number_from(token, 4);
        keep_current_mode(job);
        break;
    default: break;
    }
}

// "/POS" start ":" length. The colon is looked for from the second character
// after "/POS" on; without one the length keeps its value.
void apply_position(JobContext& job, std::string_view token) {
    job.file_offset = read_long(rest_from(token, 4));
    // The start value begins at index 4, so searching from 5 demands at least one character of it:
    // "/POS:50" is refused. On a shorter token find simply reports no colon.
    const std::size_t colon = token.find(':', 5);
    if (colon == std::string_view::npos) {
        bad_switch(job);
        return;
    }
    job.file_length = read_long(rest_from(token, colon + 1));
}

void apply_p(JobContext& job, std::string_view token) {
    switch (letter_at(token, 2)) {
    case 'V':
        job.pan_wide = 0;
        job.pan_mode = number_from(token, 3);
        break;
    case 'H':
        job.pan_wide = 1;
        job.pan_mode = number_from(token, 3);
        break;
    case 'F':
        job.palette_mode = palette_of_picture;
        // Keeps apply_end_rules from putting the standard palette in place of this choice.
        job.palette_given = 1;
        break;
    case 'S':
        job.palette_mode = palette_standard;
        job.palette_given = 1;
        break;
    case 'L': job.load_palette = 1; break;
    case 'N': job.page_number = number_from(token, 3); break;
    case 'O':
        if (letter_at(token, 3) == 'S')
            apply_position(job, token);
        else
            bad_switch(job);
        break;
    default: bad_switch(job); break;
    }
}

void apply_r(JobContext& job) {
    if (job.set_mode == 0) {
        bad_switch(job);
        return;
    }
    job.text_overlay = 1;
    job.font_needed = 1;
}

void apply_s(JobContext& job, std::string_view token) {
    switch (letter_at(token, 2)) {
    case 'B': job.scale_mode = scale_best_fit; break;
    case 'S': job.scale_mode = scale_stretch; break;
    case 'O': job.scale_mode = scale_size_to_size; break;
    case 'D': job.scale_mode = scale_fill; break;
    default: bad_switch(job); break;
    }
}

void apply_w(JobContext& job, std::string_view token) {
    const int16_t n = number_from(token, 3);
    switch (letter_at(token, 2)) {
    case 'L': job.win_left = n; break;
    case 'T': job.win_top = n; break;
    case 'R': job.win_right = n; break;
    case 'B': job.win_bottom = n; break;
    default: bad_switch(job); break;
    }
}

// One token beginning with "/"; whatever follows what the switch reads is ignored.
void apply_switch(JobContext& job, std::string_view token) {
    // Letters match in either case, but names keep theirs because rest_from returns the text
    // unchanged. A lone "/" yields NUL here and is refused as a bad switch.
    switch (letter_at(token, 1)) {
    case 'B': job.back_color = number_from(token, 2); break;
    case 'C': apply_c(job, token); break;
    case 'F': apply_f(job, token); break;
    case 'G': apply_g(job, token); break;
    case 'I': apply_i(job, token); break;
    case 'M': apply_m(job, token); break;
    case 'N': set_name(job, job.file_name, rest_from(token, 2)); break;
    case 'P': apply_p(job, token); break;
    case 'R': apply_r(job); break;
    case 'S': apply_s(job, token); break;
    case 'V': job.verify = 1; break;
    case 'W': apply_w(job, token); break;
    default: bad_switch(job); break;
    }
}

// A panning page has its own window and one of two planar modes.
void apply_pan_rules(JobContext& job) {
    // Each check puts the value back and records its own code, and the last one that fails stays:
    // with "/WT5" and "/WR100" the window checks leave rc_win_right.
    if (job.win_top != 0) {
        job.win_top = 0;
        job.result = rc_win_top;
    }
    if (job.win_left != 0) {
        job.win_left = 0;
        job.result = rc_win_left;
    }
    if (job.win_right != -1) {
        job.win_right = -1;
        job.result = rc_win_right;
    }
    if (job.win_bottom != -1) {
        job.win_bottom = -1;
        job.result = rc_win_bottom;
    }
    if (!is_panning_mode(job.pan_mode)) {
        job.pan_mode = fallback_pan_mode;
        job.result = rc_pan_mode;
    }
    // Compared after the fallback above. A different mode from "/M" or "/G" is reported, yet the
    // panning mode is used all the same.
    if (job.mode_given != 0 && job.mode != job.pan_mode) job.result = rc_mode;
    job.mode = job.pan_mode;
}

void apply_end_rules(JobContext& job) {
    if (job.graphics_only == 1 && job.file_name.empty() && job.palette_given == 0 && job.mem_mode != mem_write_image)
        job.palette_mode = palette_standard;
    // Panning jobs skip the adapter defaults below, so an adapter that was not given stays -1.
    if (job.pan_mode != pan_none) {
        apply_pan_rules(job);
        return;
    }
    // Set first, so that a mode remains even when the adapter's class has no rule.
    if (job.mode == -1) job.mode = default_view_mode;
    // Skipped only with "/V" and an error already recorded; rc_mode then cannot replace that
    // error.
    if (job.result == rc_ok || job.verify == 0)
        default_mode_for_adapter(job, job.mode_given != 0, job.adapter_given != 0);
}

}  // namespace

void default_mode_for_adapter(JobContext& job, bool mode_given, bool adapter_given) {
    // A mode and an adapter that were both given are taken as they are, without asking whether the
    // class refuses the mode.
    if (mode_given && adapter_given) return;
    const ClassModes* rule = class_modes_of(adapter_class_digit());
    if (!rule) return;
    if (!mode_given)
        job.mode = rule->default_mode;
    else if (class_refuses_mode(*rule, job.mode))
        job.result = rc_mode;
    if (rule->adapter_class == AdapterClass::hercules && is_hercules_mode(job.mode)) job.adapter = hercules_adapter;
}

void parse_command(JobContext& job, std::string_view text) {
    set_defaults(job);
    window_off();

    std::string_view examined = text.substr(0, std::min(text.size(), examined_length));
    examined = examined.substr(0, examined.find('\0'));

    std::size_t pos = 0;
    while (pos < examined.size()) {
        while (pos < examined.size() && examined[pos] == ' ') ++pos;
        const std::size_t start = pos;
        while (pos < examined.size() && examined[pos] != ' ' && pos - start < longest_token) ++pos;
        // A run of 100 non-blanks gives tokens of 79 and 21 characters. The limit covers the
        // switch letters too, so a name after "/N" has at most 77.
        const std::string_view token = examined.substr(start, pos - start);
        // Words without a leading "/" are dropped without an error; trailing blanks give an empty
        // token here.
        if (!token.empty() && token[0] == '/') apply_switch(job, token);
    }
    apply_end_rules(job);
}

}  // namespace engine
