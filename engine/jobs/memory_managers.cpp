/*
 * Carries out requests for extended and expanded memory by calling the drivers of the emulated PC.
 * Extended memory is reached by a far call whose address is looked up once, and its data passes
 * through a buffer in conventional memory. Expanded memory is reached by interrupt 67h, and its
 * data is read and written straight through the page frame. The XMS calls cope with a missing
 * driver themselves, while the EMS calls expect `ems_present` to have been asked first and a page
 * to be mapped before the frame is used.
 */
#include "engine/jobs/memory_managers.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/base/engine_state.h"
#include "engine/display/hw/conventional_buffer.h"
#include "machine/machine.h"
#include "machine/regs.h"

namespace engine {
namespace {

constexpr uint8_t multiplex_interrupt = 0x2F;
constexpr uint16_t xms_installation_check = 0x4300;
constexpr uint16_t xms_get_entry = 0x4310;
constexpr uint8_t xms_installed = 0x80;

constexpr uint8_t ems_interrupt = 0x67;
constexpr char ems_device_name[] = "EMMXXXX0";
constexpr uint16_t device_name_offset = 0x0A;

constexpr uint32_t xms_move_record_size = 16;

struct FarAddress {
    uint16_t segment;
    uint16_t offset;
};

// Found once per engine, on first use.
std::optional<FarAddress>& xms_entry() {
    return engine_part<std::optional<FarAddress>>();
}

// A far call to the driver; without a driver AX reads 0, as for a refusal.
void xms_far_call(machine::Regs& regs) {
    if (!xms_entry()) {
        if (!xms_present()) {
            regs.ax = 0;
            return;
        }
        // A separate set of registers keeps the caller's request intact while the entry address is
        // fetched.
        machine::Regs query;
        query.ax = xms_get_entry;
        machine::pc().interrupt(multiplex_interrupt, query);
        // Kept for later calls, which then skip both the presence check and this query.
        xms_entry() = FarAddress{query.es, query.bx};
    }
    machine::pc().far_call(xms_entry()->segment, xms_entry()->offset, regs);
}

// For calls that need only AX and DX; a block move also needs DS:SI and goes to `xms_far_call`
// directly.
machine::Regs xms_call(uint16_t ax, uint16_t dx = 0) {
    machine::Regs regs;
    regs.ax = ax;
    regs.dx = dx;
    xms_far_call(regs);
    return regs;
}

machine::Regs ems_call(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    machine::Regs regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.dx = dx;
    machine::pc().interrupt(ems_interrupt, regs);
    return regs;
}

// The reverse of the XMS convention: here 0 in AH means success, while there 0 in AX means
// refusal.
bool ems_ok(const machine::Regs& regs) { return regs.ah() == 0; }

// 303 becomes 304, and 304 stays.
uint32_t even(uint32_t length) { return length + (length & 1); }

// Low byte first, as the PC expects, whatever the byte order of the host. Writing single bytes
// also allows the double words at the uneven places of the move record.
void put_word(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put_dword(uint8_t* at, uint32_t value) {
    put_word(at, static_cast<uint16_t>(value));
    put_word(at + 2, static_cast<uint16_t>(value >> 16));
}

// A segment:offset address as the move record holds it for handle 0.
uint32_t real_mode_pointer(uint16_t segment) { return uint32_t(segment) << 16; }

// One block move between a conventional buffer and a handle.
bool xms_move(uint16_t source_handle, uint32_t source_offset, uint16_t destination_handle,
              uint32_t destination_offset, uint32_t length) {
    // The driver reads the record through DS:SI, so it has to lie in the PC's own memory and not
    // in the host's.
    hw::ConventionalBuffer record(xms_move_record_size);
    if (!record.ok()) return false;
    uint8_t bytes[xms_move_record_size];
    // Length, source handle and offset, destination handle and offset, packed without gaps: 4 + 2
    // + 4 + 2 + 4 = 16 bytes. Handle 0 stands for conventional memory, and its offset is then a
    // segment:offset pointer. The length must be even.
    put_dword(bytes, length);
    put_word(bytes + 4, source_handle);
    put_dword(bytes + 6, source_offset);
    put_word(bytes + 10, destination_handle);
    put_dword(bytes + 12, destination_offset);
    record.write(bytes, sizeof bytes);
    machine::Regs regs;
    regs.ax = 0x0B00;
    regs.ds = record.segment();
    regs.si = 0;
    xms_far_call(regs);
    return regs.ax == 1;
}

// Writes `data` at `address` and zeros after it up to `length` bytes.
void store_padded(uint32_t address, std::span<const uint8_t> data, uint32_t length) {
    // Data longer than `length` is cut; shorter data leaves the remainder to the zero loop below.
    std::size_t n = std::min<std::size_t>(data.size(), length);
    machine::Machine& pc = machine::pc();
    pc.write_block(address, data.data(), n);
    for (std::size_t i = n; i < length; ++i) pc.write8(address + static_cast<uint32_t>(i), 0);
}

}  // namespace

// Asks the driver anew on each call; the answer is not kept.
bool xms_present() {
    machine::Regs regs;
    regs.ax = xms_installation_check;
    machine::pc().interrupt(multiplex_interrupt, regs);
    return regs.al() == xms_installed;
}

uint16_t xms_largest_free_kb() {
    if (!xms_present()) return 0;
    return xms_call(0x0800).ax;
}

// `handle` is written only on success.
bool xms_allocate(uint16_t kb, uint16_t* handle) {
    machine::Regs regs = xms_call(0x0900, kb);
    if (regs.ax == 0) return false;
    *handle = regs.dx;
    return true;
}

bool xms_free(uint16_t handle) { return xms_call(0x0A00, handle).ax == 1; }

// An odd length is rounded up, so storing 303 bytes writes 304 with a zero at the end. The place
// in the handle must have room for that extra byte.
bool xms_store(uint16_t handle, uint32_t offset, std::span<const uint8_t> data, uint32_t length) {
    uint32_t moved = even(length);
    hw::ConventionalBuffer staging(moved);
    if (!staging.ok()) return false;
    store_padded(machine::linear(staging.segment(), 0), data, moved);
    return xms_move(0, real_mode_pointer(staging.segment()), handle, offset, moved);
}

bool xms_load(uint16_t handle, uint32_t offset, std::span<uint8_t> out, uint32_t length) {
    uint32_t moved = even(length);
    hw::ConventionalBuffer staging(moved);
    if (!staging.ok() || !xms_move(handle, offset, 0, real_mode_pointer(staging.segment()), moved)) return false;
    // The byte added to make the move even stays in the buffer, and a shorter `out` gets only what
    // fits.
    staging.read(out.data(), std::min<std::size_t>(out.size(), length));
    return true;
}

bool ems_present() {
    machine::Machine& pc = machine::pc();
    // Each interrupt vector takes four bytes, offset first, so the segment of vector 67h lies at
    // 19Ch + 2 = 19Eh.
    uint16_t segment = pc.read16(ems_interrupt * 4u + 2);
    // One less than the array, to leave out the closing zero: the eight name characters alone are
    // compared.
    char name[sizeof ems_device_name - 1];
    for (std::size_t i = 0; i < sizeof name; ++i)
        name[i] = static_cast<char>(pc.read8(machine::linear(segment, static_cast<uint16_t>(device_name_offset + i))));
    return std::memcmp(name, ems_device_name, sizeof name) == 0;
}

// `pages` is left as it was when the manager reports an error.
bool ems_free_pages(uint16_t* pages) {
    machine::Regs regs = ems_call(0x4200);
    if (!ems_ok(regs)) return false;
    *pages = regs.bx;
    return true;
}

bool ems_allocate(uint16_t pages, uint16_t* handle) {
    machine::Regs regs = ems_call(0x4300, pages);
    if (!ems_ok(regs)) return false;
    *handle = regs.dx;
    return true;
}

// The handle goes in DX; the 0 only fills the unused BX.
bool ems_deallocate(uint16_t handle) { return ems_ok(ems_call(0x4500, 0, handle)); }

bool ems_map(uint16_t handle, uint16_t logical_page, uint8_t physical_page) {
    // The physical page shares AX with the function number: page 1 gives 4401h. The logical page
    // goes in BX and the handle in DX.
    return ems_ok(ems_call(static_cast<uint16_t>(0x4400 | physical_page), logical_page, handle));
}

bool ems_page_frame(uint16_t* segment) {
    machine::Regs regs = ems_call(0x4100);
    if (!ems_ok(regs)) return false;
    *segment = regs.bx;
    return true;
}

// The manager writes the map into conventional memory at ES:DI, and it is copied out only after
// success, so a failed call leaves `map` unchanged.
bool ems_save_page_map(EmsPageMap& map) {
    hw::ConventionalBuffer area(map.size());
    if (!area.ok()) return false;
    machine::Regs regs;
    regs.ax = 0x4E00;
    regs.es = area.segment();
    regs.di = 0;
    machine::pc().interrupt(ems_interrupt, regs);
    if (!ems_ok(regs)) return false;
    area.read(map.data(), map.size());
    return true;
}

bool ems_restore_page_map(const EmsPageMap& map) {
    hw::ConventionalBuffer area(map.size());
    if (!area.ok()) return false;
    // The map must be in the PC's memory before the call, since the manager reads it from DS:SI.
    area.write(map.data(), map.size());
    machine::Regs regs;
    regs.ax = 0x4E01;
    regs.ds = area.segment();
    regs.si = 0;
    machine::pc().interrupt(ems_interrupt, regs);
    return ems_ok(regs);
}

// `place` is added to the linear address, so a block may cross from one physical page into the
// next. The pages it touches must be mapped already.
void ems_frame_store(uint16_t frame_segment, uint32_t place, std::span<const uint8_t> data, uint32_t length) {
    store_padded(machine::linear(frame_segment, 0) + place, data, length);
}

// The size of `out` alone decides how much is read.
void ems_frame_load(uint16_t frame_segment, uint32_t place, std::span<uint8_t> out) {
    machine::pc().read_block(machine::linear(frame_segment, 0) + place, out.data(), out.size());
}

}  // namespace engine
