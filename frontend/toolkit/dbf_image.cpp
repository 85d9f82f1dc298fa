/*
 * Gives shapelib a set of file hooks that work on a string in memory instead of a file. A hook for
 * opening receives only a name, so the two functions at the end point bytes_in_use at the right
 * bytes while shapelib opens them. After that each open image carries its own share of the bytes
 * and its own position, and the global is no longer needed.
 */
#include "frontend/toolkit/dbf_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace frontend::toolkit {
namespace {

// The one name shapelib is given; it asks for its ".cpg" companion too,
// which is never there.
constexpr const char* image_name = "image.dbf";

// The bytes the call under way works on; shapelib opens them by name.
DbfBytes* bytes_in_use = nullptr;

// Sets bytes_in_use for one scope. The destructor clears it without restoring an earlier value, so
// these scopes must not nest or overlap.
class UseBytes {
public:
    explicit UseBytes(DbfBytes& bytes) { bytes_in_use = &bytes; }
    ~UseBytes() { bytes_in_use = nullptr; }
    UseBytes(const UseBytes&) = delete;
    UseBytes& operator=(const UseBytes&) = delete;
};

// One open image for shapelib; keeps its bytes alive while it is open.
struct OpenImage {
    DbfBytes bytes;
    SAOffset position = 0;
};

OpenImage* image(SAFile file) { return reinterpret_cast<OpenImage*>(file); }

SAFile open_image(const char* name, const char* access) {
    if (!bytes_in_use || std::strcmp(name, image_name) != 0) return nullptr;
    DbfBytes& bytes = *bytes_in_use;
    // Assigns through the reference, which is how the caller of create_dbf_image() receives the
    // new string.
    if (access[0] == 'w') bytes = std::make_shared<std::string>();
    if (!bytes) return nullptr;
    return reinterpret_cast<SAFile>(new OpenImage{bytes, 0});
}

SAOffset read_image(void* into, SAOffset size, SAOffset count, SAFile file) {
    OpenImage* open = image(file);
    // The position may lie past the end after a seek; without this test the unsigned subtraction
    // below would wrap.
    if (size == 0 || open->position >= open->bytes->size()) return 0;
    // Only whole items count: with 70 bytes left and a size of 32, 2 items are read and the
    // position moves by 64.
    SAOffset whole = std::min<SAOffset>(count, (open->bytes->size() - open->position) / size);
    std::memcpy(into, open->bytes->data() + open->position, whole * size);
    open->position += whole * size;
    return whole;
}

SAOffset write_image(void* from, SAOffset size, SAOffset count, SAFile file) {
    OpenImage* open = image(file);
    SAOffset length = size * count;
    // Grows the string when the write ends past it; a gap left by a seek is filled with zero
    // bytes.
    if (open->bytes->size() < open->position + length) open->bytes->resize(open->position + length);
    std::memcpy(open->bytes->data() + open->position, from, length);
    open->position += length;
    return count;
}

SAOffset seek_image(SAFile file, SAOffset offset, int whence) {
    OpenImage* open = image(file);
    SAOffset base = whence == SEEK_CUR ? open->position : whence == SEEK_END ? open->bytes->size() : 0;
    open->position = base + offset;
    return 0;
}

SAOffset tell_image(SAFile file) { return image(file)->position; }

int flush_image(SAFile) { return 0; }

int close_image(SAFile file) {
    // Drops this image's share of the bytes; the string lives on while a DbfBytes still refers to
    // it.
    delete image(file);
    return 0;
}

int remove_image(const char*) { return -1; }

void swallow_message(const char*) {}

double text_to_number(const char* text) { return std::atof(text); }

SAHooks* image_hooks() {
    static SAHooks hooks = [] {
        SAHooks made{};
        made.FOpen = open_image;
        made.FRead = read_image;
        made.FWrite = write_image;
        made.FSeek = seek_image;
        made.FTell = tell_image;
        made.FFlush = flush_image;
        made.FClose = close_image;
        made.Remove = remove_image;
        made.Error = swallow_message;
        made.Atof = text_to_number;
        return made;
    }();
    return &hooks;
}

}  // namespace

void DbfHandleCloser::operator()(DBFInfo* handle) const { DBFClose(handle); }

DbfHandle open_dbf_image(const DbfBytes& bytes) {
    // A copy of the pointer, not of the string: shapelib's changes show in the caller's bytes.
    DbfBytes in_use = bytes;
    UseBytes use(in_use);
    return DbfHandle(DBFOpenLL(image_name, "rb+", image_hooks()));
}

DbfHandle create_dbf_image(DbfBytes& bytes, const char* code_page) {
    // Lets go of any earlier table, so that a failed creation cannot pass for the old bytes.
    bytes.reset();
    UseBytes use(bytes);
    return DbfHandle(DBFCreateLL(image_name, code_page, image_hooks()));
}

}  // namespace frontend::toolkit
