// libFuzzer: whatever bytes stand in SYSTEM.DBF or DATABASE.DBF, start-up
// keeps or replaces the table and the preferences load within bounds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "frontend/file_table.h"
#include "frontend/startup_tables.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/table.h"
#include "machine/machine.h"

namespace {

const std::filesystem::path& scratch_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pixmate-tables-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        return std::filesystem::path(made ? made : ".");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& folder = scratch_folder();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove(entry.path(), ignored);
    // The first byte says which table the rest stands for.
    const bool system = size == 0 || data[0] % 2 == 0;
    {
        std::ofstream out(folder / (system ? "SYSTEM.DBF" : "DATABASE.DBF"), std::ios::binary);
        if (size > 0) out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    std::string error;
    auto config = machine::MachineConfig::from_settings(
        [&](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "PIXMATE_DRIVES") return "C=" + folder.string();
            return std::nullopt;
        },
        &error);
    if (!config) return 0;
    config->virtual_time = true;
    machine::Machine pc(std::move(*config));
    machine::UseMachine use(pc);
    frontend::prepare_tables();
    frontend::Globals globals;
    frontend::load_system(globals);
    // A printer chosen: an older table gains its missing fields, its values kept.
    frontend::write_system(globals, {"PRINTER1", "PDRV1", "PRDEST1"});
    frontend::toolkit::open_table(frontend::file_table_name());
    frontend::toolkit::close_table();
    return 0;
}
