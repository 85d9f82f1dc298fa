#pragma once
// libcups as the CUPS route calls it: its functions, found in the library
// opened by its soname at the first print or destination asked for CUPS (it
// brings some twenty libraries of its own, whose loading every start would
// otherwise pay).
#include <cups/cups.h>

namespace machine::dos {

#define PIXMATE_CUPS_FUNCTIONS(F)                                                                           \
    F(cupsGetNamedDest) F(cupsGetDests2) F(cupsFreeDests) F(cupsGetOption) F(cupsCopyDestInfo)              \
    F(cupsFreeDestInfo) F(cupsCreateDestJob) F(cupsStartDestDocument) F(cupsWriteRequestData)               \
    F(cupsFinishDestDocument) F(cupsCancelDestJob) F(cupsDoRequest) F(cupsUser) F(cupsLastError)            \
    F(cupsLastErrorString) F(ippNewRequest) F(ippAddString) F(ippAddStrings) F(ippAddInteger) F(ippDelete) \
    F(ippFindAttribute) F(ippGetString) F(ippGetCount) F(ippGetInteger) F(ippGetStatusCode)

// libcups's functions by their own names.
struct CupsLibrary {
#define PIXMATE_CUPS_FIELD(name) decltype(&::name) name = nullptr;
    PIXMATE_CUPS_FUNCTIONS(PIXMATE_CUPS_FIELD)
#undef PIXMATE_CUPS_FIELD
};

// Opened at the first call; null when libcups or one of its functions
// cannot be had (then no scheduler answers).
const CupsLibrary* cups_library();

}  // namespace machine::dos
