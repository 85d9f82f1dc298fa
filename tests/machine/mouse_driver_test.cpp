// The mouse driver behind interrupt 33h, driven as a program drives it, with
// host input queued and delivered at the next poll point.
#include "machine/mouse/mouse_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/regs.h"
#include "tests/support/test_support.h"

namespace machine {
namespace {

using testing_support::TestMachine;

// Runs one driver call and hands back the registers as the interrupt left them, so a test can
// check both answers and untouched inputs.
Regs mouse(Machine& m, uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
    Regs regs;
    regs.ax = function;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    regs.es = es;
    m.interrupt(0x33, regs);
    return regs;
}

void set_bios_mode(Machine& m, uint8_t mode) {
    Regs regs;
    regs.ax = mode;
    m.interrupt(0x10, regs);
}

// The fields stand in the order of AX, BX, CX and DX at the moment the driver calls the handler,
// so expected calls can be written as plain lists.
struct HandlerCall {
    uint16_t conditions, buttons, x, y;
    bool operator==(const HandlerCall&) const = default;
};

TEST(MouseDriver, ResetAnswersOnlyWhenADriverIsThere) {
    TestMachine with;
    const Regs found = mouse(with.machine(), 0x00);
    EXPECT_EQ(found.ax, 0xFFFF);
    EXPECT_EQ(found.bx, 3);
    TestMachine without{{"PIXMATE_MOUSE", "none"}};
    // BX goes in as 1234h so that an untouched register can be told from an answer. AX is zero on
    // entry as well, so with no driver the program simply reads its own function number back.
    const Regs missing = mouse(without.machine(), 0x00, 0x1234);
    EXPECT_EQ(missing.ax, 0);
    EXPECT_EQ(missing.bx, 0x1234);
}

TEST(MouseDriver, QueuedInputReachesTheHandlerAtThePollWithinTheLimits) {
    TestMachine pc;
    Machine& m = pc.machine();
    set_bios_mode(m, 0x12);
    mouse(m, 0x00);
    // Limits given in either order.
    mouse(m, 0x07, 0, 600, 10);
    mouse(m, 0x08, 0, 20, 400);
    std::vector<HandlerCall> calls;
    // The routine writes to calls through a reference, so the vector has to outlive every poll
    // that can still reach the handler.
    const FarAddress handler = m.native_routines.place([&calls](Regs& regs) {
        calls.push_back({regs.ax, regs.bx, regs.cx, regs.dx});
    });
    // Left presses and releases only: movements alone do not call.
    mouse(m, 0x0C, 0, 0x06, handler.offset, handler.segment);

    // The mask 06h picks left press (bit 1) and left release (bit 2). The first event only moves,
    // the second presses at (50, 60), the third moves with the button held and the fourth releases
    // at (70, 80), so two of the four make a call.
    m.mouse_event(700, 5, 0);
    m.mouse_event(50, 60, 1);
    m.mouse_event(55, 65, 1);
    m.mouse_event(70, 80, 0);
    // Queuing alone must not run the handler; that happens inside poll().
    EXPECT_TRUE(calls.empty());
    m.poll();
    const std::vector<HandlerCall> expected = {{0x02, 1, 50, 60}, {0x04, 0, 70, 80}};
    EXPECT_EQ(calls, expected);

    const Regs position = mouse(m, 0x03);
    EXPECT_EQ(position.cx, 70);
    EXPECT_EQ(position.dx, 80);
    // This point lies outside both ranges, 10 to 600 and 20 to 400, so it is pulled in to (600,
    // 20). Button value 2 is the right button.
    m.mouse_event(700, 5, 2);
    m.poll();
    const Regs clamped = mouse(m, 0x03);
    EXPECT_EQ(clamped.cx, 600);
    EXPECT_EQ(clamped.dx, 20);
    EXPECT_EQ(clamped.bx, 2);

    // Press and release counts with the place of the last one, counted anew
    // after each question.
    const Regs left_presses = mouse(m, 0x05, 0);
    EXPECT_EQ(left_presses.bx, 1);
    EXPECT_EQ(left_presses.cx, 50);
    EXPECT_EQ(left_presses.dx, 60);
    // The question above already took the count, so asking again gives zero.
    EXPECT_EQ(mouse(m, 0x05, 0).bx, 0);
    const Regs left_releases = mouse(m, 0x06, 0);
    EXPECT_EQ(left_releases.bx, 1);
    EXPECT_EQ(left_releases.cx, 70);
    // Button 1 is the right one, pressed once by the clamped event. Button 7 doesn't exist and
    // counts nothing.
    EXPECT_EQ(mouse(m, 0x05, 1).bx, 1);
    EXPECT_EQ(mouse(m, 0x05, 7).bx, 0);

    // Removed: nothing is called any more.
    mouse(m, 0x0C, 0, 0, 0, 0);
    m.mouse_event(10, 10, 1);
    m.poll();
    // The left press just polled would have matched the old mask, so an unchanged count of two
    // shows that the removal worked.
    EXPECT_EQ(calls.size(), 2u);
}

TEST(MouseDriver, TextModePointerInvertsTheCellUnderIt) {
    TestMachine pc;
    Machine& m = pc.machine();
    set_bios_mode(m, 0x03);
    mouse(m, 0x00);
    m.text.at(12, 40) = Cell{'A', 0x1E};
    mouse(m, 0x01);
    // The attribute is masked with 77h and then inverted with 77h: 1Eh becomes 16h, then 61h. The
    // reset put the pointer in the middle of the screen, which is this cell.
    EXPECT_EQ(m.text.at(12, 40).attr, 0x61);
    EXPECT_EQ(m.text.at(12, 40).ch, 'A');
    // Host pixels of the 720 x 400 text picture: cell (10, 5).
    m.mouse_event(10 * 9 + 4, 5 * 16 + 15, 0);
    m.poll();
    // Host pixel (94, 95) divided by the 9 x 16 cell gives column 10, row 5; the driver counts 8
    // units a cell in both directions, hence 80 and 40.
    EXPECT_EQ(mouse(m, 0x03).cx, 80);
    EXPECT_EQ(mouse(m, 0x03).dx, 40);
    // Moving away must put the saved attribute back before the new cell is inverted, or a trail
    // would stay on the screen.
    EXPECT_EQ(m.text.at(12, 40).attr, 0x1E);
    EXPECT_EQ(m.text.at(5, 10).attr, 0x70);
    mouse(m, 0x02);
    EXPECT_EQ(m.text.at(5, 10).attr, 0x07);
}

TEST(MouseDriver, GraphicsModePointerIsDrawnOverThePicture) {
    TestMachine pc;
    Machine& m = pc.machine();
    set_bios_mode(m, 0x06);
    mouse(m, 0x00);
    const RgbImage before = m.render();
    mouse(m, 0x04, 0, 100, 50);
    mouse(m, 0x01);
    const RgbImage shown = m.render();
    auto pixel = [](const RgbImage& image, int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 3;
        return std::vector<uint8_t>(image.rgb.begin() + at, image.rgb.begin() + at + 3);
    };
    // The pointer's own position is black in the picture, so the white pixel one to the right and
    // three down is what proves that it was drawn.
    EXPECT_EQ(pixel(shown, 101, 53), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(pixel(shown, 100, 50), (std::vector<uint8_t>{0, 0, 0}));
    // The hide count: two hides need two shows.
    mouse(m, 0x02);
    mouse(m, 0x02);
    mouse(m, 0x01);
    // Two hides and one show leave the count one short, so the picture must equal the one taken
    // before the pointer appeared.
    EXPECT_EQ(m.render().rgb, before.rgb);
    mouse(m, 0x01);
    EXPECT_EQ(m.render().rgb, shown.rgb);
}

TEST(MouseDriver, StateSavedAndRestored) {
    TestMachine pc;
    Machine& m = pc.machine();
    set_bios_mode(m, 0x12);
    mouse(m, 0x00);
    mouse(m, 0x07, 0, 0, 300);
    mouse(m, 0x04, 0, 123, 45);
    const uint16_t size = mouse(m, 0x15).bx;
    ASSERT_GT(size, 0);
    // The size is in bytes while the allocator counts paragraphs of 16, so it is rounded up: 100
    // bytes would need 7 paragraphs.
    const uint16_t segment = m.dos_alloc(static_cast<uint16_t>((size + 15) / 16));
    ASSERT_NE(segment, 0);
    mouse(m, 0x16, 0, 0, 0, segment);
    mouse(m, 0x00);
    // The reset centres the pointer on the 640 wide screen, which shows that the restore below
    // really changes something.
    EXPECT_EQ(mouse(m, 0x03).cx, 320);
    mouse(m, 0x17, 0, 0, 0, segment);
    EXPECT_EQ(mouse(m, 0x03).cx, 123);
    EXPECT_EQ(mouse(m, 0x03).dx, 45);
    m.mouse_event(639, 0, 0);
    m.poll();
    // The right limit of 300 came back with the position; after the reset alone, 639 would have
    // been accepted.
    EXPECT_EQ(mouse(m, 0x03).cx, 300);
    m.dos_free(segment);
}

}  // namespace
}  // namespace machine
