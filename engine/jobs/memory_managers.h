#pragma once
// The engine's calls to the PC's memory managers: the XMS driver (multiplex
// interrupt 2Fh, then far calls to its entry) and the EMS manager (interrupt
// 67h). Both see only the PC's address space, so data passes through
// conventional memory or the EMS page frame.
#include <array>
#include <cstdint>
#include <span>

namespace engine {

// ---- extended memory ----

bool xms_present();
// Largest free block in KiB (08h); 0 without a driver or free memory.
uint16_t xms_largest_free_kb();
// Allocates `kb` KiB (09h); false when the driver refuses.
bool xms_allocate(uint16_t kb, uint16_t* handle);
// Frees a handle (0Ah); false when it is not allocated.
bool xms_free(uint16_t handle);
// Block moves (0Bh) of `length` bytes, raised to an even count, at `offset` of
// the handle. A store takes its bytes from `data` and pads with zeros when
// `data` is shorter; a load fills `out` with at most its size.
bool xms_store(uint16_t handle, uint32_t offset, std::span<const uint8_t> data, uint32_t length);
bool xms_load(uint16_t handle, uint32_t offset, std::span<uint8_t> out, uint32_t length);

// ---- expanded memory ----

constexpr uint32_t ems_page_size = 16384;

// The manager's device "EMMXXXX0" heads the segment the int 67h vector points into.
bool ems_present();
// Unallocated pages (42h).
bool ems_free_pages(uint16_t* pages);
bool ems_allocate(uint16_t pages, uint16_t* handle);
bool ems_deallocate(uint16_t handle);
bool ems_map(uint16_t handle, uint16_t logical_page, uint8_t physical_page);
// The page frame segment (41h).
bool ems_page_frame(uint16_t* segment);

// The manager's page map as saved by 4E00h.
using EmsPageMap = std::array<uint8_t, 255>;
bool ems_save_page_map(EmsPageMap& map);
bool ems_restore_page_map(const EmsPageMap& map);

// Copies between engine memory and the page frame at `place` bytes from its
// start; a store pads with zeros up to `length` when `data` is shorter.
void ems_frame_store(uint16_t frame_segment, uint32_t place, std::span<const uint8_t> data, uint32_t length);
void ems_frame_load(uint16_t frame_segment, uint32_t place, std::span<uint8_t> out);

}  // namespace engine
