// The XMS driver and the EMS manager as a DOS program reaches them: the
// multiplex interrupt and far calls, interrupt 67h and the page frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/memory/ems.h"
#include "machine/memory/xms.h"
#include "machine/regs.h"
#include "tests/support/test_support.h"

namespace machine {
namespace {

using testing_support::TestMachine;

// ---- XMS ----

struct Xms {
    Machine& m;
    uint16_t segment = 0;
    uint16_t offset = 0;

    // The entry point comes back in ES:BX. Nothing checks for a driver first, so without one the
    // address is whatever those registers hold on return, and the first test calls through it all
    // the same.
    explicit Xms(Machine& machine) : m(machine) {
        Regs regs;
        regs.ax = 0x4310;
        m.interrupt(0x2F, regs);
        segment = regs.es;
        offset = regs.bx;
    }
    // AH is the function, DX its argument. Allocating, freeing and moving return 1 in AX, or 0
    // with the error code in BL; 00h and 08h return their values in AX instead.
    Regs call(uint16_t ax, uint16_t dx = 0) {
        Regs regs;
        regs.ax = ax;
        regs.dx = dx;
        m.far_call(segment, offset, regs);
        return regs;
    }
    // EXPECT, because ASSERT needs a function returning void; after a failure the test runs on
    // with whatever is in DX.
    uint16_t allocate(uint16_t kb) {
        Regs regs = call(0x0900, kb);
        EXPECT_EQ(regs.ax, 1);
        return regs.dx;
    }
    // A move (0Bh) through a record at 2000:0000.
    Regs move(uint32_t length, uint16_t source_handle, uint32_t source_offset, uint16_t destination_handle,
              uint32_t destination_offset) {
        // The record is 16 bytes: a 32-bit length, the source handle at 4 and its offset at 6, the
        // destination handle at 10 and its offset at 12. Handle 0 stands for conventional memory,
        // and its offset is then a segment:offset pointer. DS:SI must point at the record, which
        // call() cannot arrange.
        uint32_t record = linear(0x2000, 0);
        m.write16(record, static_cast<uint16_t>(length));
        m.write16(record + 2, static_cast<uint16_t>(length >> 16));
        m.write16(record + 4, source_handle);
        m.write16(record + 6, static_cast<uint16_t>(source_offset));
        m.write16(record + 8, static_cast<uint16_t>(source_offset >> 16));
        m.write16(record + 10, destination_handle);
        m.write16(record + 12, static_cast<uint16_t>(destination_offset));
        m.write16(record + 14, static_cast<uint16_t>(destination_offset >> 16));
        Regs regs;
        regs.ax = 0x0B00;
        regs.ds = 0x2000;
        regs.si = 0;
        m.far_call(segment, offset, regs);
        return regs;
    }
};

// Offset field for handle 0: the segment goes in the high word, so 3000h gives 30000000h and not
// the linear address 30000h.
constexpr uint32_t conventional(uint16_t segment) { return uint32_t(segment) << 16; }

TEST(XmsDriver, AnswersTheMultiplexOnlyWhenInstalled) {
    for (const char* kb : {"0", "64"}) {
        SCOPED_TRACE(kb);
        TestMachine pc{{"PIXMATE_XMS_KB", kb}};
        Regs regs;
        regs.ax = 0x4300;
        pc->interrupt(0x2F, regs);
        bool installed = std::string(kb) != "0";
        EXPECT_EQ(regs.al(), installed ? 0x80 : 0x00);
        Xms xms(pc.machine());
        Regs free = xms.call(0x0800);
        EXPECT_EQ(free.ax, installed ? 64 : 0x0800) << "no driver leaves the registers alone";
    }
}

TEST(XmsDriver, AllocatesCountsAndFreesKilobytes) {
    TestMachine pc{{"PIXMATE_XMS_KB", "1000"}};
    Xms xms(pc.machine());
    EXPECT_EQ(xms.call(0x0000).ax, 0x0200);
    uint16_t first = xms.allocate(304);
    uint16_t second = xms.allocate(600);
    EXPECT_NE(first, second);
    // 1000 - 304 - 600 = 96, so the next request, for 97, is one too many.
    EXPECT_EQ(xms.call(0x0800).ax, 96);

    Regs refused = xms.call(0x0900, 97);
    EXPECT_EQ(refused.ax, 0);
    EXPECT_EQ(refused.bl(), memory::xms_error::out_of_memory);
    EXPECT_EQ(xms.call(0x0A00, first).ax, 1);
    Regs again = xms.call(0x0A00, first);
    EXPECT_EQ(again.ax, 0);
    EXPECT_EQ(again.bl(), memory::xms_error::invalid_handle);
    // The 304 given back and the 96 never handed out make 400. AX, the largest free block, equals
    // DX, the total, so the two parts count as one block.
    EXPECT_EQ(xms.call(0x0800).ax, 400);
    EXPECT_EQ(xms.call(0x0800, 0).dx, 400);
}

TEST(XmsDriver, MovesBytesBetweenConventionalMemoryAndHandles) {
    TestMachine pc{{"PIXMATE_XMS_KB", "64"}};
    Xms xms(pc.machine());
    uint16_t a = xms.allocate(2);
    uint16_t b = xms.allocate(1);
    const char text[] = "extended memory!";
    pc->write_block(linear(0x3000, 0), reinterpret_cast<const uint8_t*>(text), 16);

    // The moves reach the last byte of each block: 2032 + 16 = 2048 in a, 1008 + 16 = 1024 in b.
    // The way back goes to segment 3001h, 16 bytes after the original, so the comparison cannot
    // pass on the source text.
    EXPECT_EQ(xms.move(16, 0, conventional(0x3000), a, 2032).ax, 1);
    EXPECT_EQ(xms.move(16, a, 2032, b, 1008).ax, 1) << "handle to handle";
    EXPECT_EQ(xms.move(16, b, 1008, 0, conventional(0x3001)).ax, 1);
    char back[17] = {};
    pc->read_block(linear(0x3001, 0), reinterpret_cast<uint8_t*>(back), 16);
    EXPECT_STREQ(back, text);
    // Never written: zeros.
    EXPECT_EQ(xms.move(2, a, 0, 0, conventional(0x3002)).ax, 1);
    EXPECT_EQ(pc->read16(linear(0x3002, 0)), 0);

    struct Case {
        uint32_t length;
        uint16_t source;
        uint32_t source_offset;
        uint16_t destination;
        uint32_t destination_offset;
        uint8_t error;
    };
    const uint32_t low = conventional(0x3000);
    // Ranges are checked to their end: 2040 + 16 = 2056 exceeds the 2048 bytes of a. FFFFFFFEh is
    // even, so it passes the length check and has to fail on size. FFFF:0000 plus 32 bytes ends at
    // 100010h and F000:0000 plus 20000h at 110000h, both past 1 MiB. Where source and destination
    // are both too small, the source is reported.
    for (const Case& c : std::vector<Case>{
             {15, 0, low, a, 0, memory::xms_error::invalid_length},
             {16, 9, 0, a, 0, memory::xms_error::invalid_source_handle},
             {16, 0, low, 9, 0, memory::xms_error::invalid_destination_handle},
             {16, a, 2040, 0, low, memory::xms_error::invalid_source_offset},
             {16, 0, low, b, 1016, memory::xms_error::invalid_destination_offset},
             {0xFFFFFFFE, a, 0, b, 0, memory::xms_error::invalid_source_offset},
             {32, 0, 0xFFFF0000, a, 0, memory::xms_error::invalid_source_offset},
             {0x20000, 0, 0xF0000000, a, 0, memory::xms_error::invalid_source_offset},
         }) {
        Regs regs = xms.move(c.length, c.source, c.source_offset, c.destination, c.destination_offset);
        EXPECT_EQ(regs.ax, 0) << c.length << " bytes from " << c.source << ":" << c.source_offset;
        EXPECT_EQ(regs.bl(), c.error) << c.length << " bytes from " << c.source << ":" << c.source_offset;
    }
}

// ---- EMS ----

Regs ems(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    Regs regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.dx = dx;
    // The status comes back in AH, 0 for success; BX and DX carry counts or a handle.
    m.interrupt(0x67, regs);
    return regs;
}

// The segment of vector 67h, the word at 0000:019Eh, is taken as that of a device driver header,
// whose name is the 8 bytes at offset 10. The vector's own offset plays no part.
std::string device_name_behind_vector(Machine& m) {
    uint16_t segment = m.read16(0x67 * 4 + 2);
    std::string name;
    for (uint16_t i = 0; i < 8; ++i) name += static_cast<char>(m.read8(linear(segment, static_cast<uint16_t>(10 + i))));
    return name;
}

TEST(EmsManager, IsFoundThroughItsDeviceNameOnlyWhenInstalled) {
    TestMachine with{{"PIXMATE_EMS_KB", "1024"}};
    EXPECT_EQ(device_name_behind_vector(with.machine()), "EMMXXXX0");
    Regs counts = ems(with.machine(), 0x4200);
    EXPECT_EQ(counts.ah(), 0);
    // 1024 KiB in pages of 16 KiB: 64 free in BX, 64 in total in DX.
    EXPECT_EQ(counts.bx, 64);
    EXPECT_EQ(counts.dx, 64);
    EXPECT_EQ(ems(with.machine(), 0x4100).bx, 0xE000);

    TestMachine without{{"PIXMATE_EMS_KB", "0"}};
    EXPECT_NE(device_name_behind_vector(without.machine()), "EMMXXXX0");
    EXPECT_EQ(ems(without.machine(), 0x4200).ax, 0x4200) << "nobody answers";
    EXPECT_EQ(without->read8(0xE0000), 0xFF);
}

TEST(EmsManager, MapsLogicalPagesIntoThePageFrame) {
    TestMachine pc{{"PIXMATE_EMS_KB", "1024"}};
    Machine& m = pc.machine();
    Regs allocated = ems(m, 0x4300, 19);
    ASSERT_EQ(allocated.ah(), 0);
    uint16_t handle = allocated.dx;
    EXPECT_EQ(ems(m, 0x4200).bx, 64 - 19);

    EXPECT_EQ(m.read8(0xE0000), 0xFF) << "nothing mapped yet";
    ASSERT_EQ(ems(m, 0x4400, 0, handle).ah(), 0);
    ASSERT_EQ(ems(m, 0x4401, 1, handle).ah(), 0);
    EXPECT_EQ(m.read8(0xE0000), 0) << "mapped but never written";
    // A row running on from physical page 0 into page 1.
    std::vector<uint8_t> row(640);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7);
    // 16160 is 224 bytes short of the 16384 in a page, so row[0] to row[223] go to physical page 0
    // and the other 416 bytes to page 1.
    m.write_block(0xE0000 + 16160, row.data(), row.size());
    EXPECT_EQ(m.read8(0xE0000 + 16383), row[223]);
    EXPECT_EQ(m.read8(0xE0000 + 16384), row[224]);

    // Logical page 1 now seen in physical page 0 holds the rest of the row.
    ASSERT_EQ(ems(m, 0x4400, 1, handle).ah(), 0);
    std::vector<uint8_t> rest(416);
    m.read_block(0xE0000, rest.data(), rest.size());
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), row.begin() + 224));
    // Page 3 of the frame is unmapped: reads FFh, takes no writes.
    m.write8(0xEC000, 5);
    EXPECT_EQ(m.read8(0xEC000), 0xFF);

    struct Case {
        uint16_t ax, bx, dx;
        uint8_t status;
    };
    // The handle holds 19 pages, so logical page 19 is one past its last. 46 is one more than the
    // 45 free yet below the total of 64, which 65 exceeds. The frame has physical pages 0 to 3, so
    // 4 is the first bad one.
    for (const Case& c : std::vector<Case>{
             {0x4400, 0, 77, memory::ems_status::invalid_handle},
             {0x4400, 19, handle, memory::ems_status::logical_page_out_of_range},
             {0x4404, 0, handle, memory::ems_status::physical_page_out_of_range},
             {0x4300, 0, 0, memory::ems_status::zero_pages},
             {0x4300, 65, 0, memory::ems_status::more_than_total},
             {0x4300, 46, 0, memory::ems_status::more_than_free},
             {0x4500, 0, 77, memory::ems_status::invalid_handle},
             {0x4E07, 0, 0, memory::ems_status::undefined_subfunction},
             {0x5A00, 0, 0, memory::ems_status::undefined_function},
         }) {
        EXPECT_EQ(ems(m, c.ax, c.bx, c.dx).ah(), c.status) << std::hex << "AX " << c.ax << " BX " << c.bx;
    }

    EXPECT_EQ(ems(m, 0x4500, 0, handle).ah(), 0);
    EXPECT_EQ(ems(m, 0x4200).bx, 64);
    EXPECT_EQ(m.read8(0xE0000), 0xFF) << "a freed handle's pages leave the frame";
}

TEST(EmsManager, SavesAndRestoresThePageMap) {
    TestMachine pc{{"PIXMATE_EMS_KB", "256"}};
    Machine& m = pc.machine();
    uint16_t a = ems(m, 0x4300, 2).dx;
    uint16_t b = ems(m, 0x4300, 1).dx;
    ems(m, 0x4400, 1, a);
    m.write8(0xE0000, 0xAA);
    EXPECT_EQ(ems(m, 0x4E03).al(), memory::EmsManager::map_size);

    // The map is saved at ES:DI and restored from DS:SI. DI and SI keep the value Regs starts them
    // with, which has to be the same for the restore to find the map.
    Regs save;
    save.ax = 0x4E00;
    save.es = 0x2000;
    m.interrupt(0x67, save);
    ASSERT_EQ(save.ah(), 0);
    // Page 0 of b takes the place of the marked page, so AAh can come back only through the
    // restored map.
    ems(m, 0x4400, 0, b);
    EXPECT_NE(m.read8(0xE0000), 0xAA);

    Regs restore;
    restore.ax = 0x4E01;
    restore.ds = 0x2000;
    m.interrupt(0x67, restore);
    EXPECT_EQ(restore.ah(), 0);
    EXPECT_EQ(m.read8(0xE0000), 0xAA);

    // A map that names a handle since freed is refused whole.
    ems(m, 0x4500, 0, a);
    // The last call left its status in AH, so the function number has to be set again.
    restore.ax = 0x4E01;
    m.interrupt(0x67, restore);
    EXPECT_EQ(restore.ah(), memory::ems_status::corrupt_map);
}

// ---- settings ----

TEST(MemorySettings, DefaultsAndLimits) {
    TestMachine defaults;
    EXPECT_EQ(defaults->xms().free_kb(), 32768u);
    EXPECT_EQ(defaults->ems().total_pages(), 8192 / 16);

    struct Case {
        const char* name;
        const char* value;
        bool accepted;
    };
    for (const Case& c : std::vector<Case>{{"PIXMATE_XMS_KB", "65535", true},
                                           {"PIXMATE_XMS_KB", "65536", false},
                                           {"PIXMATE_XMS_KB", "-1", false},
                                           {"PIXMATE_XMS_KB", "12k", false},
                                           {"PIXMATE_XMS_KB", "", false},
                                           {"PIXMATE_EMS_KB", "32768", true},
                                           {"PIXMATE_EMS_KB", "32769", false},
                                           {"PIXMATE_EMS_KB", "0", true}}) {
        std::string error;
        // The lookup answers for one setting and gives nothing for the others, so the outcome
        // turns on the value under test.
        auto config = MachineConfig::from_settings(
            [&](const char* name) -> std::optional<std::string> {
                if (std::string(name) == c.name) return std::string(c.value);
                return std::nullopt;
            },
            &error);
        EXPECT_EQ(config.has_value(), c.accepted) << c.name << "=" << c.value;
        if (!c.accepted) {
            EXPECT_NE(error.find(c.name), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace machine
