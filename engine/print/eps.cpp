#include "engine/print/eps.h"

#include <array>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"
#include "engine/base/output_device.h"
#include "engine/base/result_codes.h"
#include "engine/print/page_end.h"
#include "engine/print/postscript.h"
#include "engine/print/print_options.h"

namespace engine {
namespace {

constexpr uint32_t copy_block = 1024;

}  // namespace

bool eps_probe(std::string_view name) {
    FileHandle file = open_picture(name, ".eps");
    if (!file) return false;
    std::array<char, 3> signature{};
    if (file_read(signature.data(), 1, signature.size(), file.get()) != signature.size()) return false;
    return signature[0] == '%' && signature[1] == '!' && signature[2] == 'P';
}

void eps_copy(PrintJob& job, const PrintRect& placement) {
    FileHandle file = open_picture(job.file_name.view(), ".eps");
    if (!file) {
        job.result = rc_not_found;
        return;
    }
    BlockBuffer buffer = block_buffer(copy_block);
    if (!buffer) {
        job.result = rc_memory;
        return;
    }
    if (!output_open(job.output_name.view())) {
        job.result = rc_output;
        return;
    }
    output_raw(true);

    const int32_t page_width = points_from_tenths(job.paper_width);
    const int32_t page_height = points_from_tenths(job.paper_height);
    const bool turned = landscape_across_sheet(job);
    // The embedded drawing may reach anywhere on the sheet.
    write_eps_prologue(0, 0, turned ? page_height : page_width, turned ? page_width : page_height);
    if (turned) write_landscape_turn(page_height);
    write_translate(points_from_dots(placement.left, job.dpi),
                    page_height - points_from_dots(placement.top, job.dpi));
    std::size_t got = 0;
    do {
        got = file_read(buffer.get(), 1, copy_block, file.get());
        output_write(std::span<const uint8_t>(buffer.get(), got));
    } while (got == copy_block && output_state() == OutputState::intact);
    if (job.eject) {
        output_write("\r\n");
        postscript_page_end();
    }
    output_reset();
    job.result = output_outcome(job.result);
}

}  // namespace engine
