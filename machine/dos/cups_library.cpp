/*
 * Loads libcups on the first call and fills a function table once. One function not found makes
 * the answer null, and later calls repeat the first answer without another try.
 */
#include "machine/dos/cups_library.h"

#include "machine/shared_library.h"

namespace machine::dos {

const CupsLibrary* cups_library() {
    // The soname the build found (machine/CMakeLists.txt).
    static const SharedLibrary library(PIXMATE_CUPS_SONAME);
    static CupsLibrary table;
    static const CupsLibrary* const found = [] {
        bool all = true;
#define PIXMATE_CUPS_FIND(name) all &= library.find(table.name, #name);
        PIXMATE_CUPS_FUNCTIONS(PIXMATE_CUPS_FIND)
#undef PIXMATE_CUPS_FIND
        return library.loaded() && all ? &table : nullptr;
    }();
    return found;
}

}  // namespace machine::dos
