#pragma once
// What every reader's fuzz target shares: a machine whose drive C: is a
// scratch folder, the input written there as a file, a whole read through the
// reader's four operations, and the picture through the view, identify and
// print entries.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/image_header.h"
#include "engine/jobs/entries.h"
#include "engine/jobs/readers.h"
#include "machine/machine.h"

namespace fuzzing {

class FuzzMachine {
public:
    FuzzMachine() {
        folder_ = std::filesystem::temp_directory_path() / ("pixmate-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::string error;
        auto config = machine::MachineConfig::from_settings(
            [&](const char* name) -> std::optional<std::string> {
                if (std::string(name) == "PIXMATE_DRIVES") return "C=" + folder_.string();
                // Every printer and port into one file, so nothing lands in the working folder.
                for (const char* device : {"PIXMATE_PRN", "PIXMATE_LPT", "PIXMATE_COM"})
                    if (std::string(name).rfind(device, 0) == 0) return (folder_ / "device.out").string();
                return std::nullopt;
            },
            &error);
        if (!config) {
            std::fprintf(stderr, "fuzz machine: %s\n", error.c_str());
            std::abort();
        }
        config->virtual_time = true;
        machine_ = std::make_unique<machine::Machine>(std::move(*config));
        use_ = std::make_unique<machine::UseMachine>(*machine_);
    }
    // Writes the input as C:\<name> and returns its DOS name.
    std::string write(const uint8_t* data, std::size_t size, const std::string& name) {
        std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return "C:\\" + name;
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<machine::Machine> machine_;
    std::unique_ptr<machine::UseMachine> use_;
};

// Probe, start, every row (at most `max_rows`) into a line buffer of exactly
// the size the reader's header announces, so a row written past it shows;
// finish.
inline void read_through(const engine::Reader& reader, const std::string& name, int max_rows = 4096) {
    engine::ImageHeader header{};
    header.clear_for_probe();
    if (!reader.probe(name, header)) return;
    if (header.width <= 0 || header.height <= 0) return;
    std::vector<uint8_t> line(reader.line_size(header));
    if (reader.start(name, {})) {
        int rows = header.height < max_rows ? header.height : max_rows;
        for (int row = 0; row < rows; ++row) reader.read_line(static_cast<int16_t>(row), line);
    }
    reader.finish();
}

// The picture through the entries as a user reaches it: identified, shown in
// a planar, a 256-colour and a 24-bit mode, and printed in each printer
// language (`variant` picks grey or colour PostScript and the ink-jet). The
// crop keeps every job to the first 64 rows and columns, stretched into a
// window of 64 pixels square on the screen and of an inch on paper, so rows
// are asked for again; the printed bytes go to NUL.
inline void identify_view_and_print(const std::string& dos_name, std::size_t variant) {
    const std::string name = "/N" + dos_name;
    const std::string crop = " /IT0 /IB63 /IL0 /IR63 /SS";
    engine::QV_ANYID(name);
    for (const char* mode : {" /M18", " /M19", " /M71"}) engine::QV_ANY(name + mode + crop + " /WR63 /WB63");
    const std::string drivers[] = {" /OD0", " /OD" + std::to_string(3 + variant % 3),
                                   " /OD" + std::to_string(1 + variant % 2)};
    for (const std::string& driver : drivers) engine::QV_PRANY(name + driver + crop + " /WR1 /WB1 /PRNUL");
}

}  // namespace fuzzing
