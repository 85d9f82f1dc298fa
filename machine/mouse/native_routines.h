#pragma once
// Far routines of the running program that are native code: the program
// places a routine and gets a far address for it, which it can hand to a
// driver (the mouse driver's event handler, 0Ch); the driver calls it back
// through that address.
#include <cstdint>
#include <functional>
#include <vector>

#include "machine/regs.h"

namespace machine {

struct FarAddress {
    uint16_t segment = 0;
    uint16_t offset = 0;
    bool operator==(const FarAddress&) const = default;
};

using NativeRoutine = std::function<void(Regs&)>;

class NativeRoutines {
public:
    // A far address that calls `routine`; never 0000:0000.
    FarAddress place(NativeRoutine routine);
    // The address calls nothing any more.
    void remove(FarAddress address);
    // Runs the routine at `address`; false when none is placed there.
    bool call(FarAddress address, Regs& regs) const;

private:
    std::vector<NativeRoutine> slots_;
};

}  // namespace machine
