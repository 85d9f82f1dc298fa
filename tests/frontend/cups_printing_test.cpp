// Printing through a real CUPS scheduler of the test's own: qv and pixmate
// with PIXMATE_PRN=cups:QUEUE, the bytes arriving at the queue's printer,
// the jobs' titles, and a stopped or refusing queue answering 60.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/cups_scheduler.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CupsScheduler;
using testing_support::LoopbackPrinter;
using testing_support::run_program;
using testing_support::ScratchDir;

std::string pixmate_binary() { return (fs::path(PIXMATE_QV_BINARY).parent_path() / "pixmate").string(); }

constexpr std::chrono::seconds job_time{60};

// Two small pictures made by ImageMagick in `folder`.
void make_pictures(const fs::path& folder) {
    fs::create_directories(folder);
    for (const char* name : {"ONE.GIF", "TWO.GIF"}) {
        const auto made =
            run_program({"/usr/bin/convert", "-size", "40x30", "gradient:red-blue", (folder / name).string()});
        ASSERT_EQ(made.status, 0) << made.err;
    }
}

// The MARKED column of the rows ONE and TWO on a text dump of the browser.
std::string marks(const fs::path& dump) {
    std::istringstream lines(testing_support::read_file(dump));
    std::string marked;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" GIF ") != std::string::npos) marked += line.find('*') != std::string::npos ? '*' : ' ';
    return marked;
}

class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        if (!scheduler.running()) GTEST_SKIP() << scheduler.why_not();
        ASSERT_TRUE(scheduler.add_queue("RAWQ", raw_printer.port(), false));
        ASSERT_TRUE(scheduler.add_queue("PSQ", ps_printer.port(), true));
    }
    testing_support::RunResult qv(const std::vector<std::string>& args, const std::string& prn) {
        std::vector<std::string> argv{PIXMATE_QV_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, {{"PIXMATE_PRN", prn}, {"CUPS_SERVER", scheduler.socket()}, {"PIXMATE_PRINT_TIMEOUT", "20"}},
                           dir.path());
    }
    ScratchDir dir;
    ScratchDir home;  // pixmate's preferences, this test's alone
    CupsScheduler scheduler{dir};
    LoopbackPrinter raw_printer;
    LoopbackPrinter ps_printer;
};

// A raw queue gets every byte a printer file gets, PCL and colour PCL alike.
TEST_F(CupsPrinting, RawQueueGetsTheBytesAFileGets) {
    make_pictures(dir.path());
    std::size_t jobs = 0;
    for (const char* driver : {" /OD0", " /OD4"}) {
        SCOPED_TRACE(driver);
        const std::string command = std::string("/NONE.GIF") + driver;
        const fs::path file = dir.path() / "plain.prn";
        fs::remove(file);
        ASSERT_EQ(qv({"PRANY", command, "PRFLUSH", ""}, file.string()).out, "00\n00\n");
        const auto run = qv({"PRANY", command, "PRFLUSH", ""}, "cups:RAWQ");
        EXPECT_EQ(run.out, "00\n00\n") << run.err;
        const auto received = raw_printer.wait_for_jobs(++jobs, job_time);
        ASSERT_EQ(received.size(), jobs);
        EXPECT_EQ(received.back(), testing_support::read_file(file));
    }
}

// PostScript goes as PostScript: CUPS's own filter sees it, titled with the
// picture's name, and a copy of the screen is "PIX-MATE SCREEN".
TEST_F(CupsPrinting, PostScriptJobsAreConvertedAndTitled) {
    make_pictures(dir.path());
    EXPECT_EQ(qv({"PRANY", "/NTWO.GIF /OD2", "PRFLUSH", "", "PRANY", "/O /OD1", "PRFLUSH", ""}, "cups:PSQ").out,
              "00\n00\n00\n00\n");
    const auto received = ps_printer.wait_for_jobs(2, job_time);
    ASSERT_EQ(received.size(), 2u);
    for (const std::string& job : received) EXPECT_EQ(job.substr(0, 4), "%!PS");
    EXPECT_NE(received[0].find("TWO.GIF"), std::string::npos) << received[0].substr(0, 400);
    EXPECT_NE(received[1].find("PIX-MATE SCREEN"), std::string::npos) << received[1].substr(0, 400);
}

// What pixmate sends a PostScript queue is a document CUPS can work with:
// `lp -n 2` on the file a print wrote gives its page twice at the printer.
TEST_F(CupsPrinting, TwoCopiesOfAPostScriptPrintAreTwoPages) {
    make_pictures(dir.path());
    const fs::path file = dir.path() / "picture.ps";
    ASSERT_EQ(qv({"PRANY", "/NONE.GIF /OD1", "PRFLUSH", ""}, file.string()).out, "00\n00\n");
    const auto submitted = scheduler.admin("/usr/bin/lp", {"-d", "PSQ", "-n", "2", file.string()});
    ASSERT_EQ(submitted.status, 0) << submitted.err;
    const auto received = ps_printer.wait_for_jobs(1, job_time);
    ASSERT_EQ(received.size(), 1u);
    const fs::path arrived = dir.write("arrived.ps", received[0]);
    // The sheets Ghostscript prints from what the printer was sent (CUPS may
    // send the page once and ask the printer for two copies).
    const fs::path pages = dir.path() / "pages";
    fs::create_directories(pages);
    const auto rendered = run_program({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray",
                                       "-r20", "-o", (pages / "page-%d.png").string(), arrived.string()});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const auto sheets = std::distance(fs::directory_iterator(pages), fs::directory_iterator{});
    EXPECT_EQ(sheets, 2) << received[0].substr(0, 600);
}

// F8 on two marked pictures: two jobs, each with its picture's title, both
// complete; the marks are cleared.
TEST_F(CupsPrinting, F8PrintsEachPictureAsOneJob) {
    make_pictures(dir.path() / "PICS");
    // PostScript chosen in the preferences, so that the titles can be read.
    const fs::path dump = dir.path() / "screen.txt";
    const auto run = run_program({pixmate_binary(), "--backend", "headless", "--keys", "F2 ENTER DOWN ENTER ESC F3 F8",
                                  "--text-dump", dump.string(), (dir.path() / "PICS").string()},
                                 {{"PIXMATE_PRN", "cups:PSQ"}, {"CUPS_SERVER", scheduler.socket()},
                                  {"PIXMATE_PRINT_TIMEOUT", "20"}, {"HOME", home.str()}},
                                 dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(scheduler.wait_for_completed("PSQ", 2, job_time), 2u);
    const auto received = ps_printer.wait_for_jobs(2, job_time);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_NE(received[0].find("ONE.GIF"), std::string::npos) << received[0].substr(0, 600);
    EXPECT_NE(received[1].find("TWO.GIF"), std::string::npos) << received[1].substr(0, 600);
    EXPECT_EQ(marks(dump), "  ");
}

// A queue that refuses jobs, or a stopped printer that would leave the job
// pending: 60 with CUPS's reason, no job left behind, and F8 keeps the marks
// and says so.
TEST_F(CupsPrinting, StoppedOrRefusingQueueAnswers60AndKeepsTheMarks) {
    make_pictures(dir.path() / "PICS");
    const fs::path dump = dir.path() / "screen.txt";
    const struct {
        const char* stop;
        const char* start;
    } cases[] = {
        {"/usr/sbin/cupsreject", "/usr/sbin/cupsaccept"},
        {"/usr/sbin/cupsdisable", "/usr/sbin/cupsenable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        ASSERT_EQ(scheduler.admin(c.stop, {"RAWQ"}).status, 0);
        // Refused when the job is created, or found pending once it is sent.
        EXPECT_NE(qv({"PRANY", "/NPICS\\ONE.GIF", "PRFLUSH", ""}, "cups:RAWQ").out.find("60"), std::string::npos);
        // The failure's box closed, the browser shows the marks kept.
        const auto run = run_program({pixmate_binary(), "--backend", "headless", "--keys", "F3 F8 SPACE", "--text-dump",
                                      dump.string(), (dir.path() / "PICS").string()},
                                     {{"PIXMATE_PRN", "cups:RAWQ"}, {"CUPS_SERVER", scheduler.socket()},
                                      {"PIXMATE_PRINT_TIMEOUT", "3"}, {"HOME", home.str()}},
                                     dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(marks(dump), "**") << testing_support::read_file(dump);
        ASSERT_EQ(scheduler.admin(c.start, {"RAWQ"}).status, 0);
        // Nothing was left queued to print once the queue runs again.
        EXPECT_EQ(scheduler.lpstat({"-o", "RAWQ"}).out, "");
    }
    EXPECT_TRUE(raw_printer.jobs().empty());
}

// Without PIXMATE_PRN the standard printer goes to CUPS's default
// destination; the preferences offer the file and every queue, and the
// choice is kept in SYSTEM for the next run.
TEST_F(CupsPrinting, DefaultDestinationAndTheChosenQueue) {
    make_pictures(dir.path() / "PICS");
    const std::string pics = (dir.path() / "PICS").string();
    ASSERT_EQ(scheduler.admin("/usr/sbin/lpadmin", {"-d", "RAWQ"}).status, 0);
    const std::map<std::string, std::string> env{
        {"CUPS_SERVER", scheduler.socket()}, {"PIXMATE_PRINT_TIMEOUT", "20"}, {"HOME", home.str()}};
    const auto run_qv = run_program({PIXMATE_QV_BINARY, "PRANY", "/NPICS\\ONE.GIF", "PRFLUSH", ""}, env, dir.path());
    EXPECT_EQ(run_qv.out, "00\n00\n") << run_qv.err;
    EXPECT_EQ(raw_printer.wait_for_jobs(1, job_time).size(), 1u);
    EXPECT_FALSE(fs::exists(dir.path() / "PRN.OUT"));

    // The printer type kept, then the third destination: FILE, PSQ, RAWQ.
    const fs::path dump = dir.path() / "screen.txt";
    const auto chose = run_program({pixmate_binary(), "--backend", "headless", "--keys",
                                    "F2 ENTER DOWN ENTER DOWN ENTER ESC", "--text-dump", dump.string(), pics},
                                   env, dir.path());
    ASSERT_EQ(chose.status, 0) << chose.err;
    EXPECT_NE(testing_support::read_file(dump).find("PRINTS TO - CUPS PSQ"), std::string::npos)
        << testing_support::read_file(dump);
    // The next run prints there without being told.
    const auto printed = run_program({pixmate_binary(), "--backend", "headless", "--keys", "F3 F8", pics}, env,
                                     dir.path());
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(ps_printer.wait_for_jobs(2, job_time).size(), 2u);
    EXPECT_EQ(raw_printer.jobs().size(), 1u);
}

}  // namespace
