/*
 * Turns a print command string into a filled PrintJob. parse_print_switches walks the string token
 * by token, and apply_switch picks a helper by the first letter, which writes straight into the
 * job. The paper code is held back in a local, because the page size also depends on switches that
 * may come later. Once the string is read, driver defaults fill what was not given, set_paper
 * fixes the sheet, and rotate_window moves the window, in that order. A bad switch sets job.result
 * and parsing goes on, so a later problem replaces an earlier code.
 */
#include "engine/print/print_options.h"

#include <array>

#include "engine/base/command_numbers.h"
#include "engine/base/output_device.h"
#include "engine/base/result_codes.h"

namespace engine {
namespace {

struct PaperSize {
    int16_t code;
    int16_t height;  // tenths of an inch, portrait
    int16_t width;
};

// Height comes before width. Codes 101 and 102 are the same sheet with its sides exchanged, so the
// order of the two sizes matters. The entry for letter_code has to stay, since set_paper falls
// back on it and then reads through the pointer.
constexpr std::array<PaperSize, 11> paper_table{{
    {1, 105, 72},  {2, 110, 85},  {3, 140, 85},  {26, 117, 82},    {80, 75, 39},    {81, 95, 41},
    {90, 87, 43},  {91, 90, 64},  {100, 1050, 1050}, {101, 170, 110}, {102, 110, 170},
}};
constexpr int16_t letter_code = 2;
constexpr int16_t legal_code = 3;

struct Margins {
    int16_t left;
    int16_t top;
};

// The LaserJet's unprintable strips for each rotation.
Margins laserjet_margins(int16_t rotation) {
    // Values are hundredths of an inch, like the margins /AL and /AT give: 33 is 0.33 inch.
    // Rotations other than 90, 180 and 270 take the upright pair.
    switch (rotation) {
        case 90: return {-8, 31};
        case 180: return {15, 42};
        case 270: return {4, 16};
        default: return {33, 53};
    }
}

bool is_letter(char c) { return machine::ascii_upper(c) >= 'A' && machine::ascii_upper(c) <= 'Z'; }

void fail(PrintJob& job, int16_t code) { job.result = code; }

// The given flag is set before the range check, so a refused margin stays 0 and is not filled by
// the driver's default. /AL2.5 reads as 250, beyond 200, and ends as rc_margin with a field of 0;
// the limits are -1.00 and 2.00 inches.
void margin(PrintJob& job, int16_t value, int16_t& field, int16_t& given) {
    given = 1;
    field = value;
    if (value < -100 || value > 200) {
        fail(job, rc_margin);
        field = 0;
    }
}

// A start without its length is malformed: the picture is then read from the
// start of its file rather than from a guessed window.
void parse_position(PrintJob& job, std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') ++at;
    while (at < text.size() && machine::is_ascii_digit(text[at])) ++at;
    // The scan above finds where the first number ends, and only a ':' there is accepted.
    // "120:4000" gives offset 120 and length 4000; "120" leaves both fields as they were.
    if (at >= text.size() || text[at] != ':') {
        fail(job, rc_switch);
        return;
    }
    job.file_offset = read_long(text);
    job.file_length = read_long(text.substr(at + 1));
}

void apply_a(PrintJob& job, const SwitchText& s) {
    if (s.at(1) == 'L') margin(job, s.inches(2), job.left_margin, job.left_margin_given);
    else if (s.at(1) == 'T') margin(job, s.inches(2), job.top_margin, job.top_margin_given);
    else fail(job, rc_switch);
}

void apply_b(PrintJob& job, const SwitchText& s) {
    if (s.at(1) != 'R') {
        fail(job, rc_switch);
        return;
    }
    job.brightness = s.number(2);
    // A value outside the range is replaced by 0, not clamped to the nearer limit.
    if (job.brightness < -255 || job.brightness > 255) {
        fail(job, rc_switch);
        job.brightness = 0;
    }
}

void apply_d(PrintJob& job, const SwitchText& s) {
    if (s.at(1) == 'P') {
        if (s.at(2) != 'I') {
            fail(job, rc_switch);
            return;
        }
        job.dpi = s.number(3);
        job.dpi_given = 1;
    } else if (s.at(1) == 'S') {
        if (s.at(2) != '0' && s.at(2) != '1') {
            fail(job, rc_switch);
            return;
        }
        job.dither = s.at(2) == '1' ? 1 : 0;
        job.dither_given = 1;
    } else {
        fail(job, rc_switch);
    }
}

void apply_e(PrintJob& job, const SwitchText& s) {
    if (s.at(1) == 'S') job.eject = 0;
    else fail(job, rc_switch);
}

void apply_f(PrintJob& job, const SwitchText& s) {
    if (s.at(1) == 'I') {
        if (s.at(2) == 'X') job.tiff_fix = 1;
    } else if (s.at(1) == 'P') {
        job.flush_network = 1;
    } else {
        fail(job, rc_switch);
    }
}

void apply_i(PrintJob& job, const SwitchText& s) {
    switch (s.at(1)) {
        case 'B': job.crop.bottom = s.number(2); break;
        case 'L': job.crop.left = s.number(2); break;
        case 'R': job.crop.right = s.number(2); break;
        case 'T': job.crop.top = s.number(2); break;
        default: fail(job, rc_switch); break;
    }
}

void apply_l(PrintJob& job, const SwitchText& s, int16_t& paper_code) {
    // The text handed in runs past the token, so a bare /L is followed by either a space or the
    // end.
    if (s.at(1) == '\0' || s.at(1) == ' ') paper_code = legal_code;
    else if (s.at(1) == 'A' && s.at(2) == 'N') job.landscape = 1;
    else fail(job, rc_switch);
}

void apply_o(PrintJob& job, const SwitchText& s) {
    if (s.at(1) == '\0' || s.at(1) == ' ') {
        job.print_screen = 1;
    } else if (s.at(1) == 'D') {
        job.driver = s.number(2);
        job.output_bits = output_bits_for(job.driver);
    }
}

void apply_p(PrintJob& job, const SwitchText& s, int16_t& paper_code) {
    switch (s.at(1)) {
        case 'N': job.page_number = s.number(2); break;
        case 'O':
            if (s.at(2) == 'S') parse_position(job, s.from(3));
            else fail(job, rc_switch);
            break;
        case 'R':
            if (!take_whole_name(job, job.output_name, s.word(2))) fail(job, rc_switch);
            break;
        case 'S': paper_code = s.number(2); break;
        default: fail(job, rc_switch); break;
    }
}

void apply_r(PrintJob& job, const SwitchText& s) {
    if (s.at(1) == 'E') {
        if (s.at(2) == 'S') job.use_image_dpi = 1;
        else if (s.at(2) == 'V') job.reverse = 1;
        else fail(job, rc_switch);
    } else if (s.at(1) == 'O') {
        if (s.at(2) == 'T') job.rotation = s.number(3);
        else fail(job, rc_switch);
    } else if (!is_letter(s.at(1))) {
        fail(job, rc_switch);
    }
}

void apply_s(PrintJob& job, const SwitchText& s) {
    switch (s.at(1)) {
        case 'B': job.scale_mode = scale_best_fit; break;
        case 'S': job.scale_mode = scale_stretch; break;
        case 'O':
            job.scale_mode = scale_size_to_size;
            // An explicit /DS wins over this in either order: given earlier it blocks the line,
            // given later it overwrites dither.
            if (!job.dither_given) job.dither = 0;
            break;
        default: fail(job, rc_switch); break;
    }
}

void apply_w(PrintJob& job, const SwitchText& s) {
    switch (s.at(1)) {
        // Right and bottom are stored as the last hundredth inside the window: /WB5 gives 499.
        // /WB0 gives -1, which rotate_window takes as an edge left open at the far side.
        case 'B': job.win_bottom = static_cast<int16_t>(s.inches(2) - 1); break;
        case 'L': job.win_left = s.inches(2); break;
        case 'R': job.win_right = static_cast<int16_t>(s.inches(2) - 1); break;
        case 'T': job.win_top = s.inches(2); break;
        default: fail(job, rc_switch); break;
    }
}

void apply_x(PrintJob& job, const SwitchText& s) {
    job.copies = s.number(1);
    if (job.copies <= 0) {
        fail(job, rc_copies);
        job.copies = 1;
    }
}

// Handles one switch; `s` starts at the letter after '/'.
void apply_switch(PrintJob& job, const SwitchText& s, int16_t& paper_code) {
    switch (s.at(0)) {
        case 'A': apply_a(job, s); break;
        case 'B': apply_b(job, s); break;
        case 'C': job.adapter = s.number(1); break;
        case 'D': apply_d(job, s); break;
        case 'E': apply_e(job, s); break;
        case 'F': apply_f(job, s); break;
        case 'I': apply_i(job, s); break;
        case 'L': apply_l(job, s, paper_code); break;
        case 'M': job.screen_mode = s.number(1); break;
        case 'N':
            if (!take_whole_name(job, job.file_name, s.word(1))) fail(job, rc_switch);
            break;
        case 'O': apply_o(job, s); break;
        case 'P': apply_p(job, s, paper_code); break;
        case 'R': apply_r(job, s); break;
        case 'S': apply_s(job, s); break;
        case 'V': job.verify = 1; break;
        case 'W': apply_w(job, s); break;
        case 'X': apply_x(job, s); break;
        default: fail(job, rc_switch); break;
    }
}

// Runs after the whole string is read, because the given flags, and for the LaserJet the rotation,
// must be final. Which fields get a default depends on the driver.
void apply_driver_defaults(PrintJob& job) {
    switch (job.driver) {
        case driver_laserjet: {
            Margins margins = laserjet_margins(job.rotation);
            if (!job.left_margin_given) job.left_margin = margins.left;
            if (!job.top_margin_given) job.top_margin = margins.top;
            break;
        }
        case driver_postscript_colour:
        case driver_postscript_grey:
            // PostScript output drops even margins that were given; a range error they caused is
            // not cleared from job.result.
            job.left_margin = 0;
            job.top_margin = 0;
            break;
        case driver_paintjet:
            if (!job.dpi_given) job.dpi = 180;
            if (!job.dither_given) job.dither = 1;
            if (!job.left_margin_given) job.left_margin = 20;
            if (!job.top_margin_given) job.top_margin = 0;
            break;
        default:
            if (!job.dither_given) job.dither = 1;
            if (!job.left_margin_given) job.left_margin = 23;
            break;
    }
}

}  // namespace

int16_t output_bits_for(int16_t driver) {
    switch (driver) {
        case driver_laserjet: return 1;
        case driver_postscript_colour: return 24;
        case driver_postscript_grey: return 8;
        default: return 3;
    }
}

int32_t read_inches_long(std::string_view text) {
    std::size_t at = 0;
    bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    uint32_t digits = 0;  // wraps like the 32-bit original
    while (at < text.size() && machine::is_ascii_digit(text[at])) digits = digits * 10 + static_cast<uint32_t>(text[at++] - '0');
    // Grows tenfold with each decimal read, so the digits can be gathered as one whole number:
    // "1.5" becomes 15 with scale 10, then 15 * 100 / 10 = 150.
    uint32_t scale = 1;
    if (at < text.size() && text[at] == '.') {
        ++at;
        for (int n = 0; n < 3 && at < text.size() && machine::is_ascii_digit(text[at]); ++n) {
            digits = digits * 10 + static_cast<uint32_t>(text[at++] - '0');
            scale *= 10;
        }
    }
    // Multiplying before dividing keeps the decimals; a third one is cut off, not rounded, so
    // "0.129" gives 12.
    const uint32_t hundredths = digits * 100u / scale;
    return static_cast<int32_t>(negative ? 0u - hundredths : hundredths);
}

int16_t read_inches(std::string_view text) { return static_cast<int16_t>(read_inches_long(text)); }

// Fills two pairs of sizes: sheet_width and sheet_height stay as in the table, paper_width and
// paper_height follow the turned page. rotate_window works from the first pair, so this must run
// before it.
void set_paper(int16_t paper_code, PrintJob& job) {
    const PaperSize* size = nullptr;
    for (const PaperSize& entry : paper_table)
        if (entry.code == paper_code) size = &entry;
    if (!size) {
        fail(job, rc_paper);
        for (const PaperSize& entry : paper_table)
            if (entry.code == letter_code) size = &entry;
    }
    job.paper_code = size->code == paper_code ? paper_code : letter_code;
    job.sheet_width = size->width;
    job.sheet_height = size->height;
    job.paper_width = size->width;
    job.paper_height = size->height;
    // One swap at most: letter is 85 by 110, and /LAN, a quarter turn, or both together make it
    // 110 by 85.
    if (job.landscape || turned_sideways(job.rotation)) std::swap(job.paper_width, job.paper_height);
}

void rotate_window(PrintJob& job) {
    const int32_t w = job.sheet_width * 10;
    const int32_t h = job.sheet_height * 10;
    const int32_t l = job.win_left, t = job.win_top, r = job.win_right, b = job.win_bottom;
    // Measures an edge from the opposite side; the - 1 is there because edges are inclusive. On a
    // width of 850, 499 becomes 350. An open edge, -1, becomes 0, the very start of the new axis.
    auto from_far_edge = [](int32_t size, int32_t edge) { return edge == -1 ? 0 : size - edge - 1; };
    int32_t nl = l, nt = t, nr = r, nb = b;
    switch (job.rotation) {
        // On letter, a window of left 100, top 200, right 499, bottom 699 becomes left 200, top
        // 350, right 699, bottom 749: the 400 hundredths across are now its height.
        case 90:
            nl = t;
            nt = from_far_edge(w, r);
            nr = b;
            nb = w - l - 1;
            break;
        case 180:
            nl = from_far_edge(w, r);
            nt = from_far_edge(h, b);
            nr = w - l - 1;
            nb = h - t - 1;
            break;
        case 270:
            nl = from_far_edge(h, b);
            nt = l;
            nr = h - t - 1;
            nb = r;
            break;
        default: return;
    }
    job.win_left = static_cast<int16_t>(nl);
    job.win_top = static_cast<int16_t>(nt);
    job.win_right = static_cast<int16_t>(nr);
    job.win_bottom = static_cast<int16_t>(nb);
}

void parse_print_switches(PrintJob& job, std::string_view text) {
    output_name_reset();
    job = PrintJob{};
    job.output_name.assign("prn");
    int16_t paper_code = letter_code;
    const std::size_t end = std::min(text.size(), print_scan_limit);
    std::size_t at = 0;
    auto skip_token = [&] {
        while (at < end && text[at] != ' ') ++at;
    };
    while (at < end) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        if (text[at] != '/') {
            skip_token();
            continue;
        }
        ++at;
        // Passes the text up to the scan limit, not just this token, so each helper has to stop at
        // the right place itself. skip_token then goes to the next space: in "/V/ES" the second
        // switch is not read.
        apply_switch(job, SwitchText(text.substr(at, end - at)), paper_code);
        skip_token();
    }
    if (job.driver < driver_laserjet || job.driver > last_driver) {
        // The paper lookup and the window rotation are skipped too, so callers must look at
        // job.result before they use the sizes.
        fail(job, rc_switch);
        return;
    }
    apply_driver_defaults(job);
    set_paper(paper_code, job);
    if (job.rotation != 0) rotate_window(job);
}

}  // namespace engine
