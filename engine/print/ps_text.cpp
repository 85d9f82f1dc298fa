/*
 * Parses a text command string and writes one line of text as PostScript. print_text_page runs the
 * steps: parse_text_switches fills a TextJob, look_up_paper adds the sheet size needed to place
 * the baseline, and write_text_page sends the page to the output. A missing text or a refused name
 * stops the job before the output is opened; other bad switches are noted in job.result while the
 * page is still written. Colours arrive as a number or as hue, saturation and value, and text_rgb
 * brings both to red, green and blue.
 */
#include "engine/print/ps_text.h"

#include <algorithm>

#include "engine/base/blocks.h"
#include "engine/base/command_numbers.h"
#include "engine/base/fraction.h"
#include "engine/base/output_device.h"
#include "engine/base/result_codes.h"
#include "engine/print/number_output.h"
#include "engine/print/page_end.h"
#include "engine/print/page_geometry.h"
#include "engine/print/postscript.h"
#include "engine/print/print_options.h"
#include "engine/print/ps_document.h"

namespace engine {
namespace {

// Text command strings are scanned only below this position.
constexpr std::size_t text_scan_limit = 256;

// "<h>:<s>:<v>": a missing ':' ends the list and leaves the rest at 0.
void read_hsv(TextJob& job, std::string_view values) {
    // The mark that text_rgb reads as "use hue, saturation and value". /T writes the same field,
    // so the later of the two switches wins.
    job.text_colour = -1;
    job.hue = job.saturation = job.value = 0;
    int32_t* fields[] = {&job.hue, &job.saturation, &job.value};
    for (int32_t* field : fields) {
        const std::size_t colon = values.find(':');
        *field = read_inches_long(values.substr(0, colon));
        // "120:1:0.5" gives hue 12000, saturation 100 and value 50; the last number has no colon
        // and ends the loop here.
        if (colon == std::string_view::npos) break;
        values.remove_prefix(colon + 1);
    }
}

void set_text(TextJob& job, std::string_view text) {
    const std::size_t length = std::min(text.size(), max_text_length);
    std::copy_n(text.begin(), length, job.text.begin());
    // A length of 0 or more tells print_text_page that /S was seen, even with an empty text.
    job.text_length = static_cast<int16_t>(length);
}

// Returns false when the switch was /S, which ends the parse.
bool apply_switch(TextJob& job, const SwitchText& s) {
    switch (s.at(0)) {
        case 'E':
            if (s.at(1) == 'S')
                job.eject = 0;
            else
                job.result = rc_switch;
            break;
        case 'F':
            if (s.at(1) == 'N') job.font_name.assign(s.name(2, " "));
            if (s.at(1) == 'P' && s.at(2) == 'T') job.font_size = s.number(3);
            break;
        case 'H':
            if (s.at(1) == 'S' && s.at(2) == 'V')
                read_hsv(job, s.name(3, " "));
            else
                job.result = rc_switch;
            break;
        case 'P':
            if (s.at(1) == 'R') {
                if (!take_whole_name(job, job.output_name, s.word(2, " /"))) job.result = rc_switch;
            } else if (s.at(1) == 'S')
                job.paper_code = s.number(2);
            else
                job.result = rc_switch;
            break;
        case 'R':
            if (s.at(1) == 'O' && s.at(2) == 'T') job.rotation = s.number(3);
            break;
        // Takes what follows, spaces and slashes too, so /S has to be the last switch.
        case 'S': set_text(job, s.from(1)); return false;
        case 'T': job.text_colour = s.number(1); break;
        case 'V': job.verify = 1; break;
        case 'W':
            if (s.at(1) == 'B')
                job.text_down = read_inches(s.from(2));
            else if (s.at(1) == 'L')
                job.text_left = read_inches(s.from(2));
            else
                job.result = rc_switch;
            break;
        default: job.result = rc_switch; break;
    }
    return true;
}

int16_t channel(int32_t numerator, int32_t denominator) {
    if (denominator == 0) return 0;
    // Widened to 64 bits so the product cannot overflow. 50 over 100 gives 127, with the fraction
    // dropped; results outside the byte range are clamped.
    const int64_t c = static_cast<int64_t>(numerator) * 255 / denominator;
    return static_cast<int16_t>(std::clamp<int64_t>(c, 0, 255));
}

int16_t channel(Fraction f) { return channel(f.num, f.den); }

Fraction one_minus(Fraction f) { return reduce(Fraction{f.den - f.num, f.den}); }

// A text colour 0..15: bits intensity (8), red (4), green (2), blue (1).
TextRgb text_colour_rgb(int16_t colour) {
    // 168 + 87 = 255, so a bright colour reaches full strength: 12 gives red 255 with green and
    // blue at 87, and 4 gives red 168 alone.
    auto level = [colour](int bit) { return static_cast<int16_t>(168 * ((colour >> bit) & 1) + 87 * ((colour >> 3) & 1)); };
    return {level(2), level(1), level(0)};
}

// A byte RRRGGGBB, each field's bits repeated to fill eight.
TextRgb byte_colour_rgb(uint8_t colour) {
    const int r = (colour >> 5) & 7, g = (colour >> 2) & 7, b = colour & 3;
    // 5, binary 101, becomes 10110110, which is 182; 7 becomes 255, so the top of the field is
    // full strength.
    auto three_bits = [](int v) { return static_cast<int16_t>((v << 5) | (v << 2) | (v >> 1)); };
    return {three_bits(r), three_bits(g), static_cast<int16_t>(b * 0x55)};
}

// A channel 0..255 as ".nn", the hundredths of full strength.
void write_fraction(int16_t channel_value) {
    // Dividing by 256 keeps the result to two digits: 255 gives 99 and 128 gives 50.
    const int32_t hundredths = channel_value * 100 / 256;
    output_write(".");
    output_padded(hundredths, 2);
}

void write_escaped_text(std::string_view text) {
    for (char c : text) {
        // Parentheses delimit a PostScript string and a backslash escapes, so all three need a
        // backslash in front. Before a comma PostScript ignores it, and the comma prints as
        // itself.
        if (c == '(' || c == ')' || c == ',' || c == '\\') output_write("\\");
        output_write(&c, 1);
    }
}

void write_text_page(const TextJob& job) {
    const TextRgb rgb = text_rgb(job);
    begin_postscript_piece(std::nullopt);  // no box: the text's extent is the font's
    // Saved so that colour, font and rotation do not carry over into what is drawn next on the
    // same page.
    output_write("gsave\r\n");
    write_fraction(rgb.red);
    output_write(" ");
    write_fraction(rgb.green);
    output_write(" ");
    write_fraction(rgb.blue);
    output_write(" setrgbcolor\r\n");
    output_write("/");
    output_write(job.font_name.view().data(), job.font_name.view().size());
    output_write(" findfont\r\n");
    output_decimal(job.font_size);
    output_write(" scalefont setfont\r\n");
    output_decimal(points_from_hundredths(job.text_left));
    output_write(" ");
    // PostScript counts upwards from the bottom edge. On letter, 110 tenths are 792 points, and a
    // baseline 100 hundredths down lies at 792 - 72 = 720.
    output_decimal(points_from_tenths(job.paper_height) - points_from_hundredths(job.text_down));
    output_write(" moveto\r\n");
    // Comes after moveto: the current point stays where it is and the text turns about it.
    if (job.rotation != 0) {
        output_write("-");  // clockwise
        output_decimal(job.rotation);
        output_write(" rotate\r\n");
    }
    output_write("(");
    write_escaped_text(std::string_view(job.text.data(), static_cast<std::size_t>(job.text_length)));
    output_write(") show\r\n");
    output_write("grestore\r\n");
    end_postscript_drawing();
    if (job.eject) postscript_page_end();
}

// The paper table's size for a code, portrait; 19 for an unknown code.
void look_up_paper(TextJob& job) {
    PrintJob sheet;
    set_paper(job.paper_code, sheet);
    job.paper_width = sheet.sheet_width;
    job.paper_height = sheet.sheet_height;
    // Copied only on failure, so that a good paper code does not wipe out an earlier error.
    if (sheet.result != rc_ok) job.result = sheet.result;
}

}  // namespace

void parse_text_switches(TextJob& job, std::string_view command) {
    job = TextJob{};
    job.font_name.assign("Helvetica");
    job.output_name.assign("prn");
    command = command.substr(0, std::min(command.size(), text_scan_limit));
    std::size_t at = 0;
    while (at < command.size()) {
        if (command[at] == ' ') {
            ++at;
            continue;
        }
        if (command[at] == '/' && !apply_switch(job, SwitchText(command.substr(at + 1)))) return;
        while (at < command.size() && command[at] != ' ') ++at;  // the rest of the token
    }
}

TextRgb hsv_to_rgb(int32_t hue, int32_t saturation, int32_t value) {
    if (saturation == 0) {
        const int16_t grey = channel(value, 100);
        return {grey, grey, grey};
    }
    if (value == 0) return {0, 0, 0};
    // Far beyond full strength every channel is already at its limit; held
    // there so that 1 - S and the products stay within their 32 bits.
    constexpr int32_t strength_limit = 1000000;
    saturation = std::clamp(saturation, -strength_limit, strength_limit);
    value = std::clamp(value, -strength_limit, strength_limit);
    hue %= 36000;  // a turn and more, or less than none, counts modulo one turn
    if (hue < 0) hue += 36000;
    // Six sectors of 60 degrees, 0 to 5. For hue 9000, 90 degrees, the sector is 1 and f, the way
    // through it, is 9000 / 60 % 100 = 50 hundredths.
    const int32_t sector = hue / 6000;
    Fraction v{value, 100};
    Fraction s{saturation, 100};
    Fraction f = reduce(Fraction{(hue / 60) % 100, 100});
    Fraction not_f = one_minus(f);
    Fraction p_factor = one_minus(s);
    Fraction sf = product(s, f);
    Fraction q_factor = one_minus(sf);
    Fraction s_not_f = product(s, not_f);
    Fraction t_factor = one_minus(s_not_f);
    // full is V, p is V(1 - S), q is V(1 - S f) and t is V(1 - S(1 - f)). At hue 9000 with S and V
    // both 100, q is 127 and p is 0, giving 127, 255, 0.
    const int16_t full = channel(v);
    const int16_t p = channel(product(v, p_factor));
    const int16_t q = channel(product(v, q_factor));
    const int16_t t = channel(product(v, t_factor));
    switch (sector) {
        case 0: return {full, t, p};
        case 1: return {q, full, p};
        case 2: return {p, full, t};
        case 3: return {p, q, full};
        case 4: return {t, p, full};
        default: return {full, p, q};
    }
}

TextRgb text_rgb(const TextJob& job) {
    if (job.text_colour == -1) return hsv_to_rgb(job.hue, job.saturation, job.value);
    if (job.text_colour >= 0 && job.text_colour <= 15) return text_colour_rgb(job.text_colour);
    // 224, binary 11100000, gives pure red. A number past 255 counts by its low byte, so 480 gives
    // the same.
    return byte_colour_rgb(static_cast<uint8_t>(job.text_colour & 0xFF));
}

int16_t print_text_page(std::string_view command) {
    auto job = block_new<TextJob>();
    if (!job) return rc_memory;
    parse_text_switches(*job, command);
    if (job->text_length < 0 || job->name_refused) return rc_switch;
    look_up_paper(*job);
    check_rotation(job->rotation, job->result);
    // Negative distances are moved to the page's edge and reported, and the job goes on to print.
    if (job->text_left < 0 || job->text_down < 0) {
        job->result = rc_switch;
        job->text_left = std::max<int16_t>(job->text_left, 0);
        job->text_down = std::max<int16_t>(job->text_down, 0);
    }
    if (!output_open(job->output_name.view())) return rc_output;
    output_raw(true);
    write_text_page(*job);
    output_reset();
    return output_outcome(job->result);
}

}  // namespace engine
