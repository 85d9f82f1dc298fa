#pragma once
// The EMS manager: expanded memory in pages of 16 KiB, given to handles and
// seen through the page frame at E000:0000, four physical pages of real
// address space. Programs call it through interrupt 67h (status in AH, 0 on
// success) after finding the device "EMMXXXX0" whose header the int 67h vector
// points into. A page's bytes are taken from the system on its first write.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "machine/regs.h"

namespace machine {
class Machine;
}

namespace machine::memory {

// Status codes returned in AH.
namespace ems_status {
constexpr uint8_t ok = 0x00;
constexpr uint8_t invalid_handle = 0x83;
constexpr uint8_t undefined_function = 0x84;
constexpr uint8_t out_of_handles = 0x85;
constexpr uint8_t more_than_total = 0x87;
constexpr uint8_t more_than_free = 0x88;
constexpr uint8_t zero_pages = 0x89;
constexpr uint8_t logical_page_out_of_range = 0x8A;
constexpr uint8_t physical_page_out_of_range = 0x8B;
constexpr uint8_t undefined_subfunction = 0x8F;
constexpr uint8_t corrupt_map = 0xA3;
}  // namespace ems_status

class EmsManager {
public:
    static constexpr uint16_t frame_segment = 0xE000;
    static constexpr uint32_t frame_start = uint32_t(frame_segment) << 4;
    static constexpr uint32_t page_size = 16384;
    static constexpr std::size_t physical_pages = 4;
    static constexpr uint32_t frame_end = frame_start + physical_pages * page_size;
    // The device header of "EMMXXXX0" in low memory; the name is at offset 0Ah.
    static constexpr uint16_t device_segment = 0x0080;
    static constexpr std::size_t max_handles = 255;  // handle 0 is the system's
    // Bytes of a saved page map (function 4Eh): handle and logical page per physical page.
    static constexpr uint8_t map_size = physical_pages * 4;

    explicit EmsManager(uint16_t total_kb);
    ~EmsManager();
    EmsManager(const EmsManager&) = delete;
    EmsManager& operator=(const EmsManager&) = delete;

    bool present() const { return total_pages_ > 0; }
    // Writes the device header and points the int 67h vector at it.
    void install(Machine& machine) const;
    // Interrupt 67h: 40h status, 41h page frame, 42h page counts, 43h allocate,
    // 44h map, 45h deallocate, 46h version, 4Bh handle count, 4Ch handle pages,
    // 4Eh page map save (00), restore (01), both (02) and size (03).
    void call(Machine& machine, Regs& regs);

    // The page frame; `offset` is from E000:0000. Unmapped pages read FFh and
    // take no writes.
    uint8_t read(uint32_t offset) const;
    void write(uint32_t offset, uint8_t value);
    // Copies within the physical page that holds `offset`; returns the count.
    std::size_t read_block(uint32_t offset, uint8_t* out, std::size_t count) const;
    std::size_t write_block(uint32_t offset, const uint8_t* data, std::size_t count);

    uint16_t free_pages() const;
    uint16_t total_pages() const { return total_pages_; }
    // Handles given to programs (not the system's handle 0).
    std::size_t handles_in_use() const { return handles_.empty() ? 0 : handles_.size() - 1; }

private:
    using Page = std::array<uint8_t, page_size>;
    struct Mapping {
        uint16_t handle;
        uint16_t logical;
    };

    void allocate(Regs& regs);
    void map(Regs& regs);
    void deallocate(Regs& regs);
    void page_map(Machine& machine, Regs& regs);
    void save_map(Machine& machine, uint32_t address) const;
    bool restore_map(const uint8_t* saved);
    // The bytes behind a mapped physical page: null when never written (it
    // reads 0); the writable form takes the page from the system.
    const Page* stored_page(const Mapping& mapping) const;
    Page& writable_page(const Mapping& mapping);

    uint16_t total_pages_;
    std::map<uint16_t, std::vector<std::unique_ptr<Page>>> handles_;  // pages by handle; null until written
    std::array<std::optional<Mapping>, physical_pages> frame_{};
};

}  // namespace machine::memory
