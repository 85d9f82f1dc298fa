/*
 * Checks the picture, opens the file and has libpng's simplified interface write it, turning each
 * failure into one line for the caller. The check comes before the opening, so a refused picture
 * leaves an existing file as it was.
 */
#include "host/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng's simplified interface keeps its own error handling inside the
// library, so no jump ever crosses our frames; this only frees its state.
class PngImage {
public:
    explicit PngImage(const machine::RgbImage& picture) {
        image_.version = PNG_IMAGE_VERSION;
        image_.width = static_cast<png_uint_32>(picture.width);
        image_.height = static_cast<png_uint_32>(picture.height);
        image_.format = PNG_FORMAT_RGB;
    }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    png_image* get() { return &image_; }

private:
    png_image image_{};
};

void set_error(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

bool write_png(const std::string& path, const machine::RgbImage& image, std::string* error) {
    // Sizes are widened before multiplying, so that a large picture does not overflow int; 640x400
    // needs exactly 768000 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != std::size_t(image.width) * std::size_t(image.height) * 3) {
        set_error(error, "no picture to write");
        return false;
    }
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        set_error(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    PngImage png(image);
    // The stride is one packed row, 1920 for a width of 640; being positive, it means the top row
    // comes first.
    if (!png_image_write_to_stdio(png.get(), file.get(), 0, image.rgb.data(), image.width * 3, nullptr)) {
        set_error(error, "cannot write " + path + ": " + png.get()->message);
        return false;
    }
    // Closed by hand because buffered data may fail to be written only now; release() keeps the
    // deleter from closing the file again.
    if (std::fclose(file.release()) != 0) {
        set_error(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace host
