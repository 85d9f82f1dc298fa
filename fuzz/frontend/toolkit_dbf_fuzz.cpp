// A table file of any content: opening it and walking its rows must stay in
// bounds (shapelib reads the file; the toolkit cuts its records).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "frontend/toolkit/table.h"
#include "machine/machine.h"

namespace {

// Builds the machine on the first call, with `folder` as drive C: and every other setting left
// unanswered; later calls return that same machine and ignore their argument.
machine::Machine& fuzz_machine(const std::string& folder) {
    static std::unique_ptr<machine::Machine> pc = [&] {
        auto config = machine::MachineConfig::from_settings(
            [&](const char* name) -> std::optional<std::string> {
                if (std::string(name) == "PIXMATE_DRIVES") return "C=" + folder;
                return std::nullopt;
            },
            nullptr);
        return std::make_unique<machine::Machine>(std::move(*config));
    }();
    return *pc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / ("pixmate-dbf-fuzz-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(path);
        return path;
    }();
    // Held for the whole process, so one machine serves every input. `folder` must be set up
    // before this line, as drive C: points there.
    static machine::UseMachine use(fuzz_machine(folder));
    using namespace frontend::toolkit;
    std::string path = folder + "/FUZZ.DBF";
    // Mode "wb" empties the file first, so a short input keeps no tail of a longer one before it.
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    if (open_table("FUZZ")) {
        // An even size passes true and an odd one false, so both settings get tried without taking
        // a byte from the table.
        hide_deleted_rows(size % 2 == 0);
        std::vector<FieldDefinition> fields = table().fields();
        for (table().go_top(); !table().at_end(); table().skip()) {
            for (const FieldDefinition& field : fields) {
                table().text(field.name);
                table().number(field.name);
            }
            table().is_deleted();
        }
        // front() on an empty vector is undefined, hence the test for a table without fields.
        if (!fields.empty()) table().order_by(fields.front().name, "FUZZ.NTX");
        close_table();
    }
    return 0;
}
