// The orders in which readers are tried, seen where they differ: a name
// without an extension that a PCX and a TIFF file both fit.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/job_context.h"
#include "engine/core/entries.h"
#include "engine/core/view_pipeline.h"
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

}  // namespace
}  // namespace engine
