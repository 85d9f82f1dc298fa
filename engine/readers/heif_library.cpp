/*
 * Opens libheif and dav1d at run time and fills a table of function pointers for each. Each table
 * is built once, in a static initialiser, and its address is handed out only when the library
 * loaded and every listed function was found.
 */
#include "engine/readers/heif_library.h"

#include "machine/shared_library.h"

namespace engine {
namespace {

// The sonames the build found (engine/CMakeLists.txt), of the versions
// whose headers are compiled against.
static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == 1, "libheif.so.1 is opened");
static_assert(DAV1D_API_VERSION_MAJOR == 6, "libdav1d.so.6 is opened");
constexpr const char* heif_soname = PIXMATE_HEIF_SONAME;
constexpr const char* dav1d_soname = PIXMATE_DAV1D_SONAME;

}  // namespace

const HeifLibrary* heif_library() {
    static const machine::SharedLibrary library(heif_soname);
    static HeifLibrary table;
    static const HeifLibrary* const found = [] {
        // A miss does not stop the search, but one is enough to make the result null, and later
        // calls return that same null without trying again.
        bool all = true;
#define PIXMATE_HEIF_FIND(name) all &= library.find(table.name, "heif_" #name);
        PIXMATE_HEIF_FUNCTIONS(PIXMATE_HEIF_FIND)
#undef PIXMATE_HEIF_FIND
        return library.loaded() && all ? &table : nullptr;
    }();
    return found;
}

const Dav1dLibrary* dav1d_library() {
    static const machine::SharedLibrary library(dav1d_soname);
    static Dav1dLibrary table;
    static const Dav1dLibrary* const found = [] {
        bool all = true;
#define PIXMATE_DAV1D_FIND(name) all &= library.find(table.name, "dav1d_" #name);
        PIXMATE_DAV1D_FUNCTIONS(PIXMATE_DAV1D_FIND)
#undef PIXMATE_DAV1D_FIND
        return library.loaded() && all ? &table : nullptr;
    }();
    return found;
}

}  // namespace engine
