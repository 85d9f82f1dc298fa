// The orders in which readers are tried, seen where they differ: a name
// without an extension that a PCX and a TIFF file both fit.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/job_context.h"
#include "engine/jobs/entries.h"
#include "engine/jobs/view_pipeline.h"
#include "tests/support/reader_limits_fixtures.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::TestMachine;
using namespace testing_support::limits;

// Identification and printing try TIFF before PCX; the view tries PCX first.
TEST(ReaderOrders, IdentificationAndPrintTakeTheTiffTheViewThePcx) {
    TestMachine pc;
    pc.dir().write("PIC.PCX", pcx_claiming(16, 2, 2, noise(4)));
    pc.dir().write("PIC.TIF", tiff_claiming(8, 4) + noise(32));

    EXPECT_EQ(QV_ANYID("/NPIC").value_or("").substr(0, 7), "00 TIF ");

    JobContext job{};
    ASSERT_TRUE(job.file_name.assign("PIC"));
    ImageHeader image{};
    image.clear_for_probe();
    EXPECT_EQ(select_reader(job, image), format_pcx);

    const auto print = [&pc](const std::string& name) {
        EXPECT_TRUE(QV_PRANY("/N" + name + " /OD0 /PROUT.PRN"));
        return pc.dir().read("OUT.PRN");
    };
    const std::string printed = print("PIC");
    EXPECT_EQ(printed, print("PIC.TIF"));
    EXPECT_NE(printed, print("PIC.PCX"));
}

// The bytes after another format's signature that a TGA header would pass
// (colour map entry size 0, sides 1 x 1, 24 bits) do not make it a TGA.
TEST(ReaderOrders, AFileWithAnotherFormatsSignatureIsNeverATga) {
    auto with_tga_fields = [](std::string head) {
        head.resize(18, '\0');
        const std::size_t signature_end = head.find_last_not_of('\0') + 1;
        auto put = [&](std::size_t at, char value) {
            if (at >= signature_end) head[at] = value;
        };
        put(7, 0);
        put(12, 1);
        put(14, 1);
        put(16, 24);
        return head + std::string(64, '\x40');
    };
    struct Case {
        const char* what;
        std::string head;
    };
    const Case cases[] = {
        {"TIFF II", std::string("II*\0", 4)},
        {"TIFF MM", std::string("MM\0*", 4)},
        {"JPEG", "\xFF\xD8\xFF"},
        {"PNG", "\x89PNG\r\n\x1A\n"},
        {"GIF87a", "GIF87a"},
        {"GIF89a", "GIF89a"},
        {"BMP", std::string("BM\x50\0\0\0\0\0\0\0\x36\0\0\0\x28", 15)},
        {"PCX", std::string("\x0A\x05\x01\x08", 4)},
        {"DCX", "\xB1\x68\xDE\x3A"},
        {"WebP", std::string("RIFF\x50\0\0\0WEBPVP8 ", 16)},
        {"HEIC", std::string("\0\0\0\x18" "ftypheic", 12)},
        {"AVIF", std::string("\0\0\0\x18" "ftypavif", 12)},
    };
    TestMachine pc;
    pc.dir().write("REAL.TGA", with_tga_fields(""));
    EXPECT_EQ(QV_ANYID("/NREAL.TGA"), "00 TGA 0001 0001 24 001 ") << "the fields alone make a TGA";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc.dir().write("X.TGA", with_tga_fields(c.head));
        pc.dir().write("NOEXT", with_tga_fields(c.head));
        EXPECT_EQ(QV_ANYID("/NX.TGA"), "13");
        EXPECT_EQ(QV_ANYID("/NNOEXT"), "13");
        EXPECT_EQ(QV_ANY("/NX.TGA /M71 /PF"), "13");
        EXPECT_EQ(QV_PRANY("/NX.TGA /OD0"), "13");
    }
}

}  // namespace
}  // namespace engine
