#include "engine/print/eps.h"

#include <array>

#include "engine/core/blocks.h"
#include "engine/core/file_io.h"
#include "engine/core/result_codes.h"
#include "engine/print/page_end.h"
#include "engine/print/postscript.h"

namespace engine {
namespace {

constexpr uint32_t copy_block = 1024;

// True when the last component of the name has no '.' among its last four characters.
bool lacks_extension(std::string_view name) {
    const std::size_t slash = name.rfind('\\');
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last.size() > 4) last = last.substr(last.size() - 4);
    return last.find('.') == std::string_view::npos;
}

// Opens the file as named, or with ".eps" appended when it has no extension.
FileHandle open_eps(std::string_view name) {
    FileHandle file(open_read(name));
    if (file || !lacks_extension(name)) return file;
    std::array<char, 72> joined{};
    if (name.size() + 4 > joined.size()) return file;
    for (std::size_t i = 0; i < name.size(); ++i) joined[i] = name[i];
    for (std::size_t i = 0; i < 4; ++i) joined[name.size() + i] = ".eps"[i];
    return FileHandle(open_read(std::string_view(joined.data(), name.size() + 4)));
}

}  // namespace

bool eps_probe(std::string_view name) {
    FileHandle file = open_eps(name);
    if (!file) return false;
    std::array<char, 3> signature{};
    if (file_read(signature.data(), 1, signature.size(), file.get()) != signature.size()) return false;
    return signature[0] == '%' && signature[1] == '!' && signature[2] == 'P';
}

void eps_copy(PrintJob& job, const PrintRect& placement) {
    FileHandle file = open_eps(job.file_name.view());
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
    write_eps_prologue(page_width, page_height);
    write_translate(points_from_dots(placement.left, job.dpi),
                    page_height - points_from_dots(placement.top, job.dpi));
    std::size_t got = 0;
    do {
        got = file_read(buffer.get(), 1, copy_block, file.get());
        output_write(std::span<const uint8_t>(buffer.get(), got));
    } while (got == copy_block);
    if (job.eject) {
        output_write("\r\n");
        postscript_page_end();
    }
    output_reset();
}

}  // namespace engine
