/*
 * Serves expanded-memory calls and the memory accesses that fall in the page frame. The call side
 * changes two shared tables: the pages each handle owns and the mapping behind each physical page
 * of the frame. The access side looks an offset up in the frame table, follows its mapping to the
 * handle's page and copies bytes. It does so without checking the handle again, so the calls keep
 * one rule: a mapping in the frame names a live handle and a page that handle owns.
 */
#include "machine/memory/ems.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"

namespace machine::memory {
namespace {

constexpr uint8_t ems_vector = 0x67;
constexpr uint8_t lim_version = 0x40;
constexpr uint16_t unmapped_word = 0xFFFF;
constexpr uint16_t unmap_logical_page = 0xFFFF;

// The character device header of the manager: next driver, attributes
// (character device, IOCTL), strategy and interrupt entries, the name.
constexpr uint8_t device_header[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0x12, 0x00, 0x12, 0x00,
                                     'E',  'M',  'M',  'X',  'X',  'X',  'X',  '0'};
// The offset is 18 (12h), the same value the header holds for its strategy and interrupt entries,
// so a change in the header's length must change those bytes too.
constexpr uint16_t handler_offset = sizeof device_header;  // an IRET after the header
constexpr uint8_t iret = 0xCF;

void status(Regs& regs, uint8_t code) { regs.set_ah(code); }

}  // namespace

// Whole pages only: 100 KB gives 6 pages, and anything under 16 KB gives 0, which leaves the
// manager absent.
EmsManager::EmsManager(uint16_t total_kb) : total_pages_(static_cast<uint16_t>(total_kb / 16)) {
    if (present()) handles_[0];  // the system's handle, with no pages
}

EmsManager::~EmsManager() = default;

void EmsManager::install(Machine& machine) const {
    if (!present()) return;
    uint32_t header = linear(device_segment, 0);
    machine.write_block(header, device_header, sizeof device_header);
    machine.write8(header + handler_offset, iret);
    // A vector is an offset word followed by a segment word, at four times the interrupt number:
    // 67h * 4 = 19Ch.
    machine.write16(ems_vector * 4u, handler_offset);
    machine.write16(ems_vector * 4u + 2, device_segment);
}

uint16_t EmsManager::free_pages() const {
    std::size_t used = 0;
    for (const auto& [handle, pages] : handles_) used += pages.size();
    return used >= total_pages_ ? 0 : static_cast<uint16_t>(total_pages_ - used);
}

void EmsManager::call(Machine& machine, Regs& regs) {
    if (!present()) return;
    switch (regs.ah()) {
        case 0x40: status(regs, ems_status::ok); break;
        case 0x41:
            regs.bx = frame_segment;
            status(regs, ems_status::ok);
            break;
        case 0x42:
            regs.bx = free_pages();
            regs.dx = total_pages_;
            status(regs, ems_status::ok);
            break;
        case 0x43: allocate(regs); break;
        case 0x44: map(regs); break;
        case 0x45: deallocate(regs); break;
        case 0x46:
            regs.set_al(lim_version);
            status(regs, ems_status::ok);
            break;
        case 0x4B:
            regs.bx = static_cast<uint16_t>(handles_.size());
            status(regs, ems_status::ok);
            break;
        case 0x4C: {
            auto found = handles_.find(regs.dx);
            if (found == handles_.end()) return status(regs, ems_status::invalid_handle);
            regs.bx = static_cast<uint16_t>(found->second.size());
            status(regs, ems_status::ok);
            break;
        }
        case 0x4E: page_map(machine, regs); break;
        default: status(regs, ems_status::undefined_function); break;
    }
}

void EmsManager::allocate(Regs& regs) {
    // The order decides the code: a request above the total is reported as such even though it is
    // also above what is free.
    if (regs.bx == 0) return status(regs, ems_status::zero_pages);
    if (regs.bx > total_pages_) return status(regs, ems_status::more_than_total);
    if (regs.bx > free_pages()) return status(regs, ems_status::more_than_free);
    if (handles_.size() >= max_handles) return status(regs, ems_status::out_of_handles);
    // The lowest unused number is taken, so after handles 1, 2 and 3 are given out and 2 is freed,
    // the next is 2 again.
    uint16_t handle = 1;
    while (handles_.count(handle)) ++handle;
    handles_[handle].resize(regs.bx);
    regs.dx = handle;
    status(regs, ems_status::ok);
}

void EmsManager::map(Regs& regs) {
    auto found = handles_.find(regs.dx);
    if (found == handles_.end()) return status(regs, ems_status::invalid_handle);
    if (regs.al() >= physical_pages) return status(regs, ems_status::physical_page_out_of_range);
    // No real page can have this number, since at most 65535 / 16 = 4095 pages exist.
    if (regs.bx == unmap_logical_page) {
        frame_[regs.al()].reset();
        return status(regs, ems_status::ok);
    }
    if (regs.bx >= found->second.size()) return status(regs, ems_status::logical_page_out_of_range);
    frame_[regs.al()] = Mapping{regs.dx, regs.bx};
    status(regs, ems_status::ok);
}

void EmsManager::deallocate(Regs& regs) {
    auto found = handles_.find(regs.dx);
    if (found == handles_.end()) return status(regs, ems_status::invalid_handle);
    // Mappings go first, as a later frame access would otherwise ask handles_.at for a missing
    // entry, which throws.
    for (auto& mapping : frame_)
        if (mapping && mapping->handle == regs.dx) mapping.reset();
    if (regs.dx == 0)
        found->second.clear();  // the system's handle stays
    else
        handles_.erase(found);
    status(regs, ems_status::ok);
}

void EmsManager::page_map(Machine& machine, Regs& regs) {
    uint8_t incoming[map_size];
    switch (regs.al()) {
        case 0x00:
            save_map(machine, linear(regs.es, regs.di));
            return status(regs, ems_status::ok);
        case 0x01:
        case 0x02:
            // The new map is read before the old one is written, which may overlap it.
            machine.read_block(linear(regs.ds, regs.si), incoming, sizeof incoming);
            // The old map is written out even when the new one is then refused.
            if (regs.al() == 0x02) save_map(machine, linear(regs.es, regs.di));
            return status(regs, restore_map(incoming) ? ems_status::ok : ems_status::corrupt_map);
        case 0x03:
            regs.set_al(map_size);
            return status(regs, ems_status::ok);
        default: return status(regs, ems_status::undefined_subfunction);
    }
}

void EmsManager::save_map(Machine& machine, uint32_t address) const {
    uint8_t saved[map_size];
    for (std::size_t physical = 0; physical < physical_pages; ++physical) {
        const auto& mapping = frame_[physical];
        uint16_t handle = mapping ? mapping->handle : unmapped_word;
        uint16_t logical = mapping ? mapping->logical : unmapped_word;
        // Four bytes per physical page, low byte first: handle 2, page 5 in physical page 1 puts
        // 02 00 05 00 at bytes 4 to 7.
        uint8_t* entry = saved + physical * 4;
        entry[0] = static_cast<uint8_t>(handle);
        entry[1] = static_cast<uint8_t>(handle >> 8);
        entry[2] = static_cast<uint8_t>(logical);
        entry[3] = static_cast<uint8_t>(logical >> 8);
    }
    machine.write_block(address, saved, sizeof saved);
}

// A map naming a handle or page that no longer exists is refused whole.
bool EmsManager::restore_map(const uint8_t* saved) {
    // Built aside and assigned at the end, so a refusal leaves the current mappings as they were.
    std::array<std::optional<Mapping>, physical_pages> restored{};
    for (std::size_t physical = 0; physical < physical_pages; ++physical) {
        const uint8_t* entry = saved + physical * 4;
        auto handle = static_cast<uint16_t>(entry[0] | entry[1] << 8);
        auto logical = static_cast<uint16_t>(entry[2] | entry[3] << 8);
        if (handle == unmapped_word && logical == unmapped_word) continue;
        auto found = handles_.find(handle);
        if (found == handles_.end() || logical >= found->second.size()) return false;
        restored[physical] = Mapping{handle, logical};
    }
    frame_ = restored;
    return true;
}

const EmsManager::Page* EmsManager::stored_page(const Mapping& mapping) const {
    return handles_.at(mapping.handle)[mapping.logical].get();
}

EmsManager::Page& EmsManager::writable_page(const Mapping& mapping) {
    auto& page = handles_.at(mapping.handle)[mapping.logical];
    // make_unique zeroes the array, so bytes around the first write still read 0 as they did
    // before it.
    if (!page) page = std::make_unique<Page>();
    return *page;
}

uint8_t EmsManager::read(uint32_t offset) const {
    // Stays FFh when the offset is past the frame and read_block copies nothing.
    uint8_t value = 0xFF;
    read_block(offset, &value, 1);
    return value;
}

void EmsManager::write(uint32_t offset, uint8_t value) { write_block(offset, &value, 1); }

std::size_t EmsManager::read_block(uint32_t offset, uint8_t* out, std::size_t count) const {
    std::size_t physical = offset / page_size;
    if (physical >= physical_pages) return 0;
    std::size_t place = offset % page_size;
    // Stops at the end of the physical page, because the next one may map elsewhere: offset 7FFEh
    // with count 4 gives place 3FFEh and n = 2, and the caller has to go on from 8000h.
    std::size_t n = std::min<std::size_t>(count, page_size - place);
    const auto& mapping = frame_[physical];
    if (!mapping) {
        std::memset(out, 0xFF, n);
    } else if (const Page* page = stored_page(*mapping)) {
        std::memcpy(out, page->data() + place, n);
    } else {
        std::memset(out, 0, n);
    }
    return n;
}

std::size_t EmsManager::write_block(uint32_t offset, const uint8_t* data, std::size_t count) {
    std::size_t physical = offset / page_size;
    if (physical >= physical_pages) return 0;
    std::size_t place = offset % page_size;
    std::size_t n = std::min<std::size_t>(count, page_size - place);
    // An unmapped page drops the bytes, yet n is still returned so that a caller can step past it;
    // for a nonzero count, 0 means an offset outside the frame.
    if (const auto& mapping = frame_[physical]) std::memcpy(writable_page(*mapping).data() + place, data, n);
    return n;
}

}  // namespace machine::memory
