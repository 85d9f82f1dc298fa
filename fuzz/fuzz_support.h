#pragma once
// What every reader's fuzz target shares: a machine whose drive C: is a
// scratch folder, the input written there as a file, and a whole read through
// the reader's four operations.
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

#include "engine/core/image_header.h"
#include "engine/core/readers.h"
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

// The line buffer as the pipeline sizes it: a byte a pixel for 1, 2 and 8
// bits, width / 2 + 64 for four planes, three bytes a pixel for 16 to 32 bits;
// never smaller than `reader_need`, which a reader states for itself.
inline std::size_t line_buffer_size(const engine::ImageHeader& header, std::size_t reader_need) {
    std::size_t width = static_cast<std::size_t>(header.width);
    std::size_t size = 0;
    switch (header.bits_per_pixel) {
        case 1: case 2: case 8: size = width; break;
        case 4: size = width / 2 + 64; break;
        case 16: case 24: case 32: size = width * 3; break;
        default: size = 0; break;
    }
    return std::max(size, reader_need);
}

// Probe, start, every row (at most `max_rows`), finish.
inline void read_through(const engine::Reader& reader, const std::string& name, std::size_t reader_need = 0,
                         int max_rows = 4096) {
    engine::ImageHeader header{};
    header.clear_for_probe();
    if (!reader.probe(name, header)) return;
    if (header.width <= 0 || header.height <= 0) return;
    std::vector<uint8_t> line(line_buffer_size(header, reader_need) + 1);
    if (reader.start(name)) {
        int rows = header.height < max_rows ? header.height : max_rows;
        for (int row = 0; row < rows; ++row)
            if (!reader.read_line(static_cast<int16_t>(row), line.data())) break;
    }
    reader.finish();
}

}  // namespace fuzzing
