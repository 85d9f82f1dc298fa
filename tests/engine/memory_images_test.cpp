// Memory images: pictures kept in extended or expanded memory by /MBL, read
// back as files by their names, released by QV_MEMFREE and /MBF, and the
// memory report. What is stored is read through the PC's own memory services.
#include "engine/jobs/memory_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/jobs/entries.h"
#include "machine/machine.h"
#include "machine/memory/ems.h"
#include "machine/memory/handover_slots.h"
#include "machine/memory/xms.h"
#include "machine/regs.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::decode_with_imagemagick;
using testing_support::first_difference;
using testing_support::imagemagick;
using testing_support::RgbPicture;
using testing_support::ScratchDir;
using testing_support::Settings;
using testing_support::TestMachine;

// The pictures the tests share, each made once when a test first needs it:
// X.GIF (640 x 480, 256 colours), X.BMP (the same, stored bottom row first)
// and W.GIF (5462 x 2, so that a 24-bit row is longer than an expanded-memory
// page).
const ScratchDir& pictures() {
    static ScratchDir dir;
    return dir;
}

bool make_picture(const std::string& name) {
    const ScratchDir& dir = pictures();
    std::string path = (dir.path() / name).string();
    if (name == "X.GIF") {
        std::string ppm = "P6\n640 480\n255\n";
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                int c = (x * 7 + y * 13 + (x * y) % 5) % 256;
                ppm += static_cast<char>(c * 37 % 256);
                ppm += static_cast<char>((c * 91 + 7) % 256);
                ppm += static_cast<char>((c * 173 + 50) % 256);
            }
        return imagemagick({dir.write("x.ppm", ppm).string(), "+dither", "-colors", "256", path});
    }
    if (name == "X.BMP")
        return make_picture("X.GIF") &&
               imagemagick({(dir.path() / "X.GIF").string(), "-type", "Palette", "BMP3:" + path});
    if (name == "W.GIF")
        return imagemagick({"-size", "5462x2", "xc:red", "-fill", "blue", "-draw", "rectangle 0,1 5461,1", path});
    return false;
}

// A machine setting whose drive C: holds the shared pictures, these made.
Settings with_pictures(std::initializer_list<const char*> names, Settings settings = {}) {
    static std::map<std::string, bool> made;
    for (const char* name : names) {
        if (!made.count(name)) made[name] = make_picture(name);
        EXPECT_TRUE(made[name]) << name;
    }
    settings["PIXMATE_DRIVES"] = "C=" + pictures().str();
    return settings;
}

constexpr uint16_t staging_segment = 0x3000;

// Bytes of a memory image as a DOS program reads them back: an XMS move into
// conventional memory, or the pages mapped into the EMS page frame.
std::vector<uint8_t> stored_bytes(machine::Machine& m, const std::string& name, uint32_t offset, uint32_t length) {
    uint16_t handle = static_cast<uint16_t>(std::stoi(name.substr(1)));
    std::vector<uint8_t> bytes(length);
    machine::Regs regs;
    if (name[0] == '?') {
        uint32_t even_offset = offset & ~1u;
        uint32_t moved = (offset - even_offset + length + 1) & ~1u;
        uint32_t record = machine::linear(staging_segment, 0);
        m.write16(record, static_cast<uint16_t>(moved));
        m.write16(record + 2, 0);
        m.write16(record + 4, handle);
        m.write16(record + 6, static_cast<uint16_t>(even_offset));
        m.write16(record + 8, static_cast<uint16_t>(even_offset >> 16));
        m.write16(record + 10, 0);
        m.write16(record + 12, 16);
        m.write16(record + 14, staging_segment);
        regs.ax = 0x0B00;
        regs.ds = staging_segment;
        m.far_call(machine::memory::XmsDriver::entry_segment, machine::memory::XmsDriver::entry_offset, regs);
        EXPECT_EQ(regs.ax, 1) << "move from " << name << " at " << offset;
        m.read_block(machine::linear(staging_segment, 16) + (offset - even_offset), bytes.data(), length);
        return bytes;
    }
    uint16_t page = static_cast<uint16_t>(offset / 16384);
    for (uint8_t physical = 0; physical < 2; ++physical) {
        regs.ax = static_cast<uint16_t>(0x4400 | physical);
        regs.bx = static_cast<uint16_t>(page + physical);
        regs.dx = handle;
        m.interrupt(0x67, regs);
    }
    m.read_block(machine::memory::EmsManager::frame_start + offset % 16384, bytes.data(), length);
    return bytes;
}

// One stored 8-bit row as colours through the stored header's palette.
RgbPicture stored_row_colours(machine::Machine& m, const std::string& name, uint32_t offset, int width) {
    std::vector<uint8_t> palette = stored_bytes(m, name, 16, 768);
    std::vector<uint8_t> indices = stored_bytes(m, name, offset, static_cast<uint32_t>(width));
    RgbPicture row{width, 1, {}};
    for (uint8_t index : indices) row.rgb.insert(row.rgb.end(), &palette[index * 3u], &palette[index * 3u] + 3);
    return row;
}

RgbPicture picture_row(const RgbPicture& picture, int y) {
    auto start = picture.rgb.begin() + static_cast<std::ptrdiff_t>(y) * picture.width * 3;
    return RgbPicture{picture.width, 1, std::vector<uint8_t>(start, start + picture.width * 3)};
}

// The top left corner of the screen.
RgbPicture screen_part(const machine::RgbImage& screen, int width, int height) {
    RgbPicture part{width, height, {}};
    for (int y = 0; y < height; ++y) {
        auto row = screen.rgb.begin() + static_cast<std::ptrdiff_t>(y) * screen.width * 3;
        part.rgb.insert(part.rgb.end(), row, row + width * 3);
    }
    return part;
}

RgbPicture screen_picture(const machine::RgbImage& screen) { return RgbPicture{screen.width, screen.height, screen.rgb}; }

TEST(MemoryImage, RowLengthsByDepth) {
    struct Case {
        int16_t width, bits;
        uint32_t length;
    };
    for (const Case& c : std::vector<Case>{{640, 8, 640}, {641, 1, 641}, {320, 2, 320}, {640, 4, 328},
                                           {641, 4, 328}, {640, 15, 1920}, {641, 24, 1923}, {10, 32, 30},
                                           {640, 3, 0}, {-5, 8, 0}})
        EXPECT_EQ(mem_image_row_length(c.width, c.bits), c.length) << c.width << " x " << c.bits << " bits";
}

// The 640 x 480 8-bit picture kept in either kind of memory: 304 KiB or 19
// pages, the rows where the layout puts them (row 24 at 16160 runs from page 0
// into page 1, row 25 at 16800 lies in page 1), and shown again exactly.
TEST(MemoryImage, KeepsThePictureAndShowsItAgain) {
    struct Case {
        const char* picture;
        const char* kind_switch;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{"X.GIF", " /MBL1", "?00001"},
                                           {"X.GIF", " /MBL2", "*00001"},
                                           {"X.BMP", " /MBL", "?00001"},
                                           {"X.BMP", " /mbl2", "*00001"}}) {
        SCOPED_TRACE(std::string(c.picture) + c.kind_switch);
        TestMachine pc(with_pictures({"X.GIF", "X.BMP"}));
        auto want = decode_with_imagemagick(pictures().path() / c.picture);
        ASSERT_TRUE(want);
        std::string name = c.name;
        EXPECT_EQ(QV_ANY("/N" + std::string(c.picture) + c.kind_switch), "00" + name);
        if (name[0] == '?')
            EXPECT_EQ(pc->xms().free_kb(), 32768u - 304);
        else
            EXPECT_EQ(pc->ems().free_pages(), 512 - 19);
        EXPECT_EQ(QV_ANYID("/N" + name), "00 XMB 0640 0480 08 001 ");

        bool bottom_up = stored_bytes(pc.machine(), name, 14, 1)[0] == 1;
        EXPECT_EQ(bottom_up, std::string(c.picture) == "X.BMP");
        for (int row : {0, 24, 25, 479}) {
            int picture_y = bottom_up ? 479 - row : row;
            uint32_t offset = 800 + static_cast<uint32_t>(row) * 640;
            EXPECT_EQ(first_difference(stored_row_colours(pc.machine(), name, offset, 640), picture_row(*want, picture_y)),
                      "")
                << "stored row " << row;
        }

        EXPECT_EQ(QV_ANY("/N" + name + " /M71"), "00000000");
        EXPECT_EQ(first_difference(screen_picture(pc->render()), *want), "");
    }
}

// An odd width: 641 one-bit pixels a row take 642 bytes in extended memory and
// 641 in expanded memory; the picture shown again is the one shown directly.
TEST(MemoryImage, OddWidthsAreEvenOnlyInExtendedMemory) {
    const std::string view = "/NX.GIF /M99 /PS /SS /WR640";
    struct Case {
        const char* kind_switch;
        const char* name;
        uint32_t row_stride;
    };
    for (const Case& c : std::vector<Case>{{" /MBL1", "?00001", 642}, {" /MBL2", "*00001", 641}}) {
        SCOPED_TRACE(c.kind_switch);
        TestMachine pc(with_pictures({"X.GIF"}, {{"PIXMATE_VIDEO", "herc"}}));
        ASSERT_EQ(QV_ANY(view), "00000000");
        machine::RgbImage direct = pc->render();

        EXPECT_EQ(QV_ANY(view + c.kind_switch), std::string("00") + c.name);
        // (641 x (348 + 4) + 800) / 1024 + 1 KiB, or / 16384 + 1 pages.
        if (c.name[0] == '?')
            EXPECT_EQ(pc->xms().free_kb(), 32768u - 222);
        else
            EXPECT_EQ(pc->ems().free_pages(), 512 - 14);
        EXPECT_EQ(QV_ANYID(std::string("/N") + c.name), "00 XMB 0641 0348 01 001 ");
        for (int row : {1, 200, 347}) {
            std::vector<uint8_t> bits = stored_bytes(pc.machine(), c.name, 800 + row * c.row_stride, 641);
            for (int x = 0; x < 641; ++x) {
                bool lit = direct.rgb[(static_cast<std::size_t>(row) * direct.width + x) * 3] != 0;
                ASSERT_EQ(bits[x] != 0, lit) << "row " << row << " column " << x;
            }
        }

        // Size to size: the stored header keeps the source's 4:3 frame, which best fit would honour.
        EXPECT_EQ(QV_ANY(std::string("/N") + c.name + " /M99 /SO"), "00000000");
        EXPECT_EQ(first_difference(screen_picture(pc->render()), screen_picture(direct)), "");
    }
}

// A 16-colour picture is kept as its four planes (203 pixels: planes of 27
// bytes with their spare byte, in rows of 203 / 2 + 8 = 109 bytes); shown again
// it has the colours the 16-colour screen showed.
TEST(MemoryImage, KeepsSixteenColourPlanes) {
    const std::string view = "/NX.GIF /M18 /SO /WR202 /WB149";
    for (const char* kind : {" /MBL1", " /MBL2"}) {
        SCOPED_TRACE(kind);
        TestMachine pc(with_pictures({"X.GIF"}));
        ASSERT_EQ(QV_ANY(view), "00000000");
        RgbPicture direct = screen_part(pc->render(), 203, 150);
        std::string name = QV_ANY(view + kind).value().substr(2);
        EXPECT_EQ(QV_ANYID("/N" + name), "00 XMB 0203 0150 04 001 ");
        EXPECT_EQ(stored_bytes(pc.machine(), name, 788, 2), (std::vector<uint8_t>{26, 0})) << "bytes per plane line";
        EXPECT_EQ(QV_ANY("/N" + name + " /M71 /SO"), "00000000");
        EXPECT_EQ(first_difference(screen_part(pc->render(), 203, 150), direct), "");
        // Its own (stored) palette on the 16-colour screen again: the same screen.
        EXPECT_EQ(QV_ANY("/N" + name + " /M18 /SO /PF"), "00000000");
        EXPECT_EQ(first_difference(screen_part(pc->render(), 203, 150), direct), "");
    }
}

TEST(MemoryImage, WhereAnImageGoesAndWhenItCannotBeHad) {
    struct Case {
        Settings settings;
        std::string command;
        std::string result;
    };
    for (const Case& c : std::vector<Case>{
             {{}, "/NX.GIF /MBL", "00?00001"},
             {{{"PIXMATE_XMS_KB", "300"}}, "/NX.GIF /MBL", "00*00001"},
             {{{"PIXMATE_XMS_KB", "300"}}, "/NX.GIF /MBL1", "80"},
             {{{"PIXMATE_XMS_KB", "0"}, {"PIXMATE_EMS_KB", "0"}}, "/NX.GIF /MBL", "80"},
             {{{"PIXMATE_EMS_KB", "288"}}, "/NX.GIF /MBL2", "80"},
             {{{"PIXMATE_EMS_KB", "304"}}, "/NX.GIF /MBL2", "00*00001"},
             {{}, "/NX.GIF /MBL3", "80"},
             {{}, "/NX.GIF /MBL-1", "80"},
             // 5462 24-bit pixels: 16386 bytes, more than two mapped pages can promise.
             {{}, "/NW.GIF /SO /M71 /MBL2", "80"},
             {{}, "/NW.GIF /SO /M71 /MBL1", "00?00001"},
         }) {
        TestMachine pc(with_pictures({"X.GIF", "W.GIF"}, c.settings));
        EXPECT_EQ(QV_ANY(c.command), c.result) << c.command << " with " << c.settings.size() << " settings";
        if (c.result == "80") {
            EXPECT_EQ(pc->xms().handles_in_use(), 0u) << c.command;
            EXPECT_EQ(pc->ems().handles_in_use(), 0u) << c.command;
        }
    }
}

// An unknown switch stops no job: the image is made, and its name comes
// after the 71 so that it can be freed.
TEST(MemoryImage, NamedAfterAnUnknownSwitch) {
    TestMachine pc(with_pictures({"X.GIF"}));
    const std::string before = QV_MEMINFO("").value();
    const std::string answer = QV_ANY("/NX.GIF /MBL /Q").value();
    ASSERT_EQ(answer, "71?00001");
    EXPECT_NE(QV_MEMINFO("").value(), before);
    EXPECT_EQ(QV_MEMFREE(answer.substr(2)), "00");
    EXPECT_EQ(QV_MEMINFO("").value(), before);
    // The keys follow a 71 likewise.
    EXPECT_EQ(QV_ANY("/NX.GIF /Q"), "71000000");
}

TEST(MemoryImage, ReleasedByNameOrAfterTheView) {
    for (const char* kind : {" /MBL1", " /MBL2"}) {
        SCOPED_TRACE(kind);
        TestMachine pc(with_pictures({"X.GIF"}));
        std::string first = QV_ANY(std::string("/NX.GIF") + kind)->substr(2);
        std::string second = QV_ANY(std::string("/NX.GIF") + kind)->substr(2);
        EXPECT_NE(first, second);
        EXPECT_EQ(QV_MEMFREE(first), "00");
        EXPECT_EQ(QV_ANYID("/N" + first), "13");
        EXPECT_EQ(QV_ANY("/N" + second + " /MBF"), "00000000");
        EXPECT_EQ(QV_ANY("/N" + second), "13");
        EXPECT_EQ(pc->xms().free_kb(), 32768u);
        EXPECT_EQ(pc->ems().free_pages(), 512);
    }
}

TEST(MemoryImage, EscWhileKeepingLeavesNoImage) {
    TestMachine pc(with_pictures({"X.GIF"}));
    pc->keyboard.put({0x1B, 0x01});
    EXPECT_EQ(QV_ANY("/NX.GIF /MBL"), "20");
    EXPECT_EQ(pc->xms().handles_in_use(), 0u);
}

TEST(MemoryImage, NamesThatHoldNoImageAreNotFiles) {
    TestMachine pc(with_pictures({"X.GIF"}));
    ASSERT_EQ(QV_ANY("/NX.GIF /MBL1"), "00?00001");
    ASSERT_EQ(QV_ANY("/NX.GIF /MBL2"), "00*00001");
    for (const char* command : {"/N?00002", "/N*00002", "/N?", "/N*", "/N?00000", "/N*00000", "/N?-1",
                                "/N?00001 /MBL", "/N*00001 /MBL2"})
        EXPECT_EQ(QV_ANYID(command), "13") << command;
    EXPECT_EQ(QV_ANY("/N?00002"), "13");
    EXPECT_EQ(QV_ANY("/N?00001 /MBL"), "13") << "an image being kept cannot be read";
    EXPECT_EQ(QV_PCX("/N*00001 /M71"), "00000000") << "the short pipeline reads memory images too";
}

// A header read back from memory is not trusted: a block of some other
// program, or one that lies about its size, is refused or read within bounds.
TEST(MemoryImage, HostileHeadersInMemory) {
    struct Case {
        const char* kind;
        int16_t width, height, bits, format;
        std::string identified;
        std::string shown;
    };
    for (const Case& c : std::vector<Case>{
             {"?", 0, 0, 0, 0, "13", "13"},
             {"?", 16, 4, 15, 90, "13", "13"},
             {"?", 16, 4, 8, 20, "13", "13"},
             {"?", 32767, 2, 24, 90, "00 XMB 32767 0002 24 000 ", "80"},
             {"?", 16, 30000, 8, 90, "00 XMB 0016 30000 08 000 ", "13"},
             {"*", 6000, 2, 24, 90, "13", "13"},
             {"*", 16, 30000, 8, 90, "00 XMB 0016 30000 08 000 ", "13"},
         }) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        TestMachine pc(with_pictures({}));
        machine::Machine& m = pc.machine();
        // Another program's block with a header of its own.
        uint8_t header[800] = {};
        std::memcpy(header + 0, &c.height, 2);
        std::memcpy(header + 2, &c.width, 2);
        std::memcpy(header + 8, &c.bits, 2);
        std::memcpy(header + 784, &c.format, 2);
        machine::Regs regs;
        uint16_t handle = 0;
        if (std::string(c.kind) == "?") {
            regs.ax = 0x0900;
            regs.dx = 2;
            m.far_call(machine::memory::XmsDriver::entry_segment, machine::memory::XmsDriver::entry_offset, regs);
            handle = regs.dx;
            m.write_block(machine::linear(staging_segment, 16), header, sizeof header);
            uint32_t record = machine::linear(staging_segment, 0);
            const uint16_t words[8] = {800, 0, 0, 16, staging_segment, handle, 0, 0};
            for (int i = 0; i < 8; ++i) m.write16(record + 2u * i, words[i]);
            regs = {};
            regs.ax = 0x0B00;
            regs.ds = staging_segment;
            m.far_call(machine::memory::XmsDriver::entry_segment, machine::memory::XmsDriver::entry_offset, regs);
            ASSERT_EQ(regs.ax, 1);
        } else {
            regs.ax = 0x4300;
            regs.bx = 1;
            m.interrupt(0x67, regs);
            handle = regs.dx;
            regs = {};
            regs.ax = 0x4400;
            regs.dx = handle;
            m.interrupt(0x67, regs);
            m.write_block(machine::memory::EmsManager::frame_start, header, sizeof header);
        }
        std::string name = std::string(c.kind) + std::to_string(handle);
        EXPECT_EQ(QV_ANYID("/N" + name), c.identified);
        EXPECT_EQ(QV_ANY("/N" + name + " /M41"), c.shown);
    }
}

TEST(MemoryReport, FreeExtendedBlockAndUnallocatedExpandedMemory) {
    struct Case {
        Settings settings;
        std::string report;
    };
    for (const Case& c : std::vector<Case>{
             {{{"PIXMATE_XMS_KB", "40000"}, {"PIXMATE_EMS_KB", "1024"}}, "00040000-001024"},
             {{}, "00032768-008192"},
             {{{"PIXMATE_XMS_KB", "0"}, {"PIXMATE_EMS_KB", "0"}}, "00000000-000000"},
             {{{"PIXMATE_XMS_KB", "65535"}, {"PIXMATE_EMS_KB", "32768"}}, "00065535-032768"},
         }) {
        TestMachine pc(c.settings);
        EXPECT_EQ(QV_MEMINFO(""), c.report);
    }
    TestMachine pc(with_pictures({"X.GIF"}, {{"PIXMATE_XMS_KB", "40000"}}));
    ASSERT_EQ(QV_ANY("/NX.GIF /MBL"), "00?00001");
    ASSERT_EQ(QV_ANY("/NX.GIF /MBL2"), "00*00001");
    EXPECT_EQ(QV_MEMINFO("anything"), "00039696-007888");
    EXPECT_EQ(QV_MEMINFO(std::string(255, 'x')), "00039696-007888");
    EXPECT_EQ(QV_MEMINFO(std::string(256, 'x')), std::nullopt);
}

TEST(MemoryRelease, UnknownNamesAnswerDoneAndChangeNothing) {
    TestMachine pc(with_pictures({"X.GIF"}, {{"PIXMATE_EMS_KB", "0"}}));
    ASSERT_EQ(QV_ANY("/NX.GIF /MBL"), "00?00001");
    for (const std::string& name : {std::string("*00005"), std::string("?00002"), std::string(""), std::string("X.GIF"),
                                    std::string("?00000"), std::string(255, '?')})
        EXPECT_EQ(QV_MEMFREE(name), "00") << name;
    EXPECT_EQ(QV_MEMFREE(std::string(256, '?')), std::nullopt);
    EXPECT_EQ(pc->xms().handles_in_use(), 1u);
    EXPECT_EQ(QV_ANYID("/N?00001"), "00 XMB 0640 0480 08 001 ");
}

// Memory another program left in a hand-over slot is released before a
// creation and before a report: the first slot in use only, and only of a
// kind the engine knows.
TEST(HandoverSlots, FirstSlotInUseIsReleased) {
    using machine::memory::HandoverSlot;
    struct Case {
        std::vector<std::pair<uint16_t, HandoverSlot>> slots;  // the handle is filled in
        uint16_t emptied;                                      // 0: none
        std::size_t xms_left, ems_left;
    };
    for (const Case& c : std::vector<Case>{
             {{{0x0188, {0x0188, 0, 1, 0}}}, 0x0188, 0, 1},
             {{{0x01E0, {0x01E0, 0, 2, 0}}}, 0x01E0, 1, 0},
             {{{0x0180, {0x0188, 0, 1, 0}}, {0x0190, {0x0190, 0, 2, 0}}}, 0x0190, 1, 0},
             {{{0x0180, {0x0180, 0, 3, 0}}, {0x0188, {0x0188, 0, 1, 0}}}, 0, 1, 1},
             {{{0x0180, {0x0180, 7, 1, 0}}, {0x0188, {0x0188, 0, 2, 0}}}, 0x0180, 0, 1},
         }) {
        TestMachine pc;
        machine::Machine& m = pc.machine();
        machine::Regs regs;
        regs.ax = 0x0900;
        regs.dx = 100;
        m.far_call(machine::memory::XmsDriver::entry_segment, machine::memory::XmsDriver::entry_offset, regs);
        uint16_t xms_handle = regs.dx;
        regs = {};
        regs.ax = 0x4300;
        regs.bx = 4;
        m.interrupt(0x67, regs);
        uint16_t ems_handle = regs.dx;
        for (auto [offset, slot] : c.slots) {
            slot.handle = slot.kind == 2 ? ems_handle : xms_handle;
            machine::memory::write_handover_slot(m, offset, slot);
        }
        EXPECT_EQ(QV_MEMINFO("").value().substr(0, 2), "00");
        EXPECT_EQ(pc->xms().handles_in_use(), c.xms_left) << "emptied " << c.emptied;
        EXPECT_EQ(pc->ems().handles_in_use(), c.ems_left) << "emptied " << c.emptied;
        for (auto [offset, slot] : c.slots) {
            HandoverSlot now = machine::memory::read_handover_slot(m, offset);
            if (offset == c.emptied)
                EXPECT_EQ(now.tag | now.spare | now.kind | now.handle, 0) << "slot " << offset;
            else
                EXPECT_EQ(now.tag, slot.tag) << "slot " << offset;
        }
    }

    // Before a creation, too: the handed-over block is gone, the new image has its memory.
    TestMachine pc(with_pictures({"X.GIF"}, {{"PIXMATE_XMS_KB", "400"}}));
    machine::Regs regs;
    regs.ax = 0x0900;
    regs.dx = 200;
    pc->far_call(machine::memory::XmsDriver::entry_segment, machine::memory::XmsDriver::entry_offset, regs);
    machine::memory::write_handover_slot(pc.machine(), 0x0180, HandoverSlot{0x0180, 0, 1, regs.dx});
    EXPECT_EQ(QV_ANY("/NX.GIF /MBL1"), "00?00001");
    EXPECT_EQ(machine::memory::read_handover_slot(pc.machine(), 0x0180).tag, 0);
    EXPECT_EQ(pc->xms().free_kb(), 400u - 304);
}

}  // namespace
}  // namespace engine
