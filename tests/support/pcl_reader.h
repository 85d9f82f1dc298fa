#pragma once
// A small PCL reader for the tests: splits a printer stream into its escape
// commands and decodes the raster graphics (rows of planes) so that the dots a
// printer would put on paper can be compared with the picture; and a
// harness that drives a printer driver as the print job does. Header-only,
// so that every test binary can use it without a build change.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/output_device.h"
#include "engine/print/print_job.h"
#include "tests/support/test_support.h"

namespace testing_support {

// One parameterised command: ESC, group characters ("*b", "&l"), the value
// and the letter that ends it ('W'); lower-case letters continue the command
// with the same group and come out as commands of their own.
struct PclCommand {
    std::string group;   // "*p"
    std::string value;   // "-8", "063"
    char letter = 0;     // upper case
    std::string data;    // the bytes of a transfer (letter 'V' or 'W' in group "*b")
    std::string text() const { return group + value + letter; }
};

// A decoded raster row: its row number counted from the row where raster
// graphics started (relative moves applied), and one byte string per plane.
struct PclRow {
    int row = 0;
    std::vector<std::string> planes;
};

struct PclStream {
    std::vector<PclCommand> commands;
    std::vector<PclRow> rows;
    int form_feeds = 0;
    int stray_bytes = 0;  // bytes outside any command or transfer
    bool complete = true;  // false when the stream ended inside a command or transfer

    // The commands before the first transfer, as text ("*t300R").
    std::vector<std::string> header() const {
        std::vector<std::string> texts;
        for (const PclCommand& c : commands) {
            if (c.group == "*b" && (c.letter == 'V' || c.letter == 'W')) break;
            texts.push_back(c.text());
        }
        return texts;
    }
    // The value of the first command of this group and letter.
    std::optional<int> value_of(const std::string& group, char letter) const {
        for (const PclCommand& c : commands)
            if (c.group == group && c.letter == letter) return std::stoi(c.value);
        return std::nullopt;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const PclCommand& c : commands) n += c.text() == text;
        return n;
    }
};

inline bool pcl_is_digit(char c) { return c >= '0' && c <= '9'; }

// Raster rows move down one per 'W'; "ESC*p-8Y" and the like (signed values)
// move by 300-dpi units, which become raster rows at the job's resolution.
inline PclStream read_pcl(const std::string& bytes) {
    PclStream stream;
    int resolution = 300;
    int row = 0;
    std::vector<std::string> pending;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == '\x0C') {
            ++stream.form_feeds;
            ++at;
            continue;
        }
        if (c != '\x1B') {
            ++stream.stray_bytes;
            ++at;
            continue;
        }
        if (at + 2 >= bytes.size()) {
            stream.complete = false;
            break;
        }
        const std::string group = bytes.substr(at + 1, 2);
        at += 3;
        for (;;) {
            PclCommand command;
            command.group = group;
            while (at < bytes.size() && (pcl_is_digit(bytes[at]) || bytes[at] == '-' || bytes[at] == '+' ||
                                         bytes[at] == '.'))
                command.value += bytes[at++];
            if (at >= bytes.size()) {
                stream.complete = false;
                return stream;
            }
            const char letter = bytes[at++];
            const bool more = letter >= 'a' && letter <= 'z';
            command.letter = more ? static_cast<char>(letter - 'a' + 'A') : letter;
            const int value = command.value.empty() ? 0 : std::stoi(command.value);
            if (group == "*b" && (command.letter == 'V' || command.letter == 'W')) {
                if (value < 0 || at + static_cast<std::size_t>(value) > bytes.size()) {
                    stream.complete = false;
                    return stream;
                }
                command.data = bytes.substr(at, static_cast<std::size_t>(value));
                at += static_cast<std::size_t>(value);
                pending.push_back(command.data);
                if (command.letter == 'W') {
                    stream.rows.push_back(PclRow{row, pending});
                    pending.clear();
                    ++row;
                }
            } else if (group == "*t" && command.letter == 'R') {
                resolution = value;
            } else if (group == "*r" && command.letter == 'A') {
                row = 0;
            } else if (group == "*p" && command.letter == 'Y' && !command.value.empty() &&
                       (command.value[0] == '-' || command.value[0] == '+')) {
                row += value * resolution / 300;
            }
            stream.commands.push_back(command);
            if (!more) break;
        }
    }
    return stream;
}

// Bit `dot` of a packed row (first dot in bit 7 of the first byte); 0 past the end.
inline int pcl_dot(const std::string& plane, std::size_t dot) {
    if (dot / 8 >= plane.size()) return 0;
    return (static_cast<uint8_t>(plane[dot / 8]) >> (7 - dot % 8)) & 1;
}

// One job through job.driver's operations in the print job's order, the
// rows given as printer rows; returns what reached the file OUT.PRN on C:.
inline std::string run_driver(const TestMachine& pc, const engine::PrintJob& job, const engine::PixelRect& placement,
                              const engine::PixelRect& samples, const engine::ImageHeader& picture,
                              const std::vector<std::string>& rows) {
    using namespace engine;
    if (!output_open("C:\\OUT.PRN")) return "(output not opened)";
    output_raw(true);
    const PrintDriver& driver = driver_for(job.driver);
    driver.driver_header(job, placement, samples, picture);
    std::vector<uint8_t> hex_line(2 * static_cast<std::size_t>(samples.cols) + 4);
    for (const std::string& row : rows)
        driver.driver_row(job, std::span(reinterpret_cast<const uint8_t*>(row.data()), row.size()), hex_line);
    driver.driver_trailer(job);
    if (job.eject) driver.driver_page_end(job);
    if (driver.driver_closing) driver.driver_closing(job);
    output_reset();
    return pc.dir().read("OUT.PRN");
}

// A rectangle from its edges, with rows and cols worked out.
inline engine::PixelRect rect(int16_t top, int16_t left, int16_t rows, int16_t cols) {
    engine::PixelRect r{top, static_cast<int16_t>(top + rows - 1), left, static_cast<int16_t>(left + cols - 1), 0, 0};
    r.compute_size();
    return r;
}

}  // namespace testing_support
