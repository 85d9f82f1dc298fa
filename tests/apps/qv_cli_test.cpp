// The qv program as a user runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/printer_destinations.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::ScratchDir;

// Puts the program's path before the arguments, giving the full command line that run_program
// takes.
std::vector<std::string> qv(std::vector<std::string> args) {
    args.insert(args.begin(), PIXMATE_QV_BINARY);
    return args;
}

TEST(QvProgram, OneResultLinePerCall) {
    ScratchDir dir;
    // The arguments are pairs of entry name and command string, so these ten make five calls and
    // five output lines. Names are taken in either case and with or without "QV_". The 256 blanks
    // give an empty answer, which still prints its own line, and the last call gives 71 for the
    // unknown /O.
    auto run = run_program(qv({"ANY", "", "anyid", "/Nmissing.gif", "QV_CARD", "CARD", "ANYID", std::string(256, ' '),
                               "ANY", " /V /O /WT0.65  /WL0.65"}),
                           {{"PIXMATE_DRIVES", ""}, {"PIXMATE_VIDEO", "svga:14:1024"}}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "13\n13\n006141024\n\n71\n");
}

// The libraries of HEIF pictures and of CUPS (and all theirs) are loaded
// when first needed, not at every start: as the loader tells (LD_DEBUG).
TEST(QvProgram, HeifAndCupsLibrariesLoadOnlyWhenNeeded) {
    ScratchDir dir;
    for (const std::string& out : {(dir.path() / "P.GIF").string(), "PNG24:" + (dir.path() / "P.PNG").string()})
        ASSERT_TRUE(testing_support::imagemagick({"-size", "16x8", "xc:red", out}));
    // avifenc reads the PNG made above and not the GIF; the result gets a three-letter extension
    // so that its name fits the 8.3 form the commands use.
    ASSERT_EQ(run_program({"/usr/bin/avifenc", "-s", "8", (dir.path() / "P.PNG").string(),
                           (dir.path() / "P.AVI").string()}).status,
              0);
    // With LD_DEBUG=files the loader writes each library it handles to standard error, so err is
    // searched for library names while out still holds just the answers.
    const std::map<std::string, std::string> env{{"PIXMATE_DRIVES", ""}, {"LD_DEBUG", "files"}};
    const auto gif = run_program(qv({"ANYID", "/NP.GIF"}), env, dir.path());
    EXPECT_EQ(gif.out, "00 GIF 0016 0008 08 001 \n");
    for (const char* library : {"libheif", "libde265", "libdav1d", "libcups"})
        EXPECT_EQ(gif.err.find(library), std::string::npos) << library;
    // The same search must find the names once an AVIF picture is shown; without this half, a
    // loader that reported nothing would let the checks above pass.
    const auto avif = run_program(qv({"ANY", "/NP.AVI /M71 /PF"}), env, dir.path());
    EXPECT_EQ(avif.out, "00000000\n");
    for (const char* library : {"libheif.so.1", "libdav1d.so.6"})
        EXPECT_NE(avif.err.find(library), std::string::npos) << library;
}

TEST(QvProgram, UsageErrorsExitTwoWithOneLine) {
    ScratchDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"nosuchentry", "x"}, {"ANY"}, {}, {"--video", "xga", "CARD", "x"}, {"--keys", "F13", "ANY", ""},
        {"--backend", "x11", "ANY", ""}, {"--bogus", "ANY", ""},
    };
    // The empty list is the program run with no arguments. Standard output must stay empty in each
    // case, so that a caller reading answers never takes a usage message for one.
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        auto run = run_program(qv(args), {}, dir.path());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("qv: "), std::string::npos);
    }
}

TEST(QvProgram, HelpListsOptionsSettingsAndEveryEntry) {
    auto run = run_program(qv({"--help"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (const char* option : {"--screenshot", "--text-dump", "--keys", "--video", "--backend", "--wait"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    for (const char* setting : {"PIXMATE_DRIVES", "PIXMATE_VIDEO", "PIXMATE_PRN", "PIXMATE_SOUND"})
        EXPECT_NE(run.out.find(setting), std::string::npos) << setting;
    // Every entry on a line of its own with a summary after its name.
    for (const char* entry : {"QV_ANY", "QV_PCX", "QV_DCX", "QV_CLEAR", "QV_ANYID", "QV_PCXID", "QV_DCXID", "QV_TEXT",
                              "QV_CARD", "QV_MEMFREE", "QV_MEMINFO", "QV_MOUSE", "QV_PRANY", "QV_PREJECT",
                              "QV_PRFLUSH", "QV_PSTEXT"}) {
        // The blanks on both sides keep a short name from matching inside a longer one: "  QV_ANY
        // " is not found in the line of QV_ANYID.
        const std::size_t at = run.out.find("  " + std::string(entry) + " ");
        ASSERT_NE(at, std::string::npos) << entry;
        const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
        // The name starts at column 2, so for QV_ANY the search begins at column 8, which must be
        // a blank, and the summary starts at 9 or later. A line without a summary gives npos,
        // which is also greater, hence the second check.
        EXPECT_GT(line.find_first_not_of(' ', 2 + std::strlen(entry)), 2 + std::strlen(entry)) << line;
        EXPECT_NE(line.find_first_not_of(' ', 2 + std::strlen(entry)), std::string::npos) << line;
    }
}

TEST(QvProgram, MemoryImageNamedAfterAnUnknownSwitchIsFreed) {
    ScratchDir dir;
    // A picture of 4 by 2 pixels with three bytes each needs the 24 bytes written here.
    const fs::path ppm = dir.write("x.ppm", "P6\n4 2\n255\n" + std::string(24, '\x80'));
    const auto gif = run_program({"/usr/bin/pamtogif", ppm.string()});
    ASSERT_EQ(gif.status, 0) << gif.err;
    dir.write("X.GIF", gif.out);
    // MEMINFO is asked before the load, after it and after the release, so the first and last
    // answers can be compared without knowing how much memory there is.
    auto run = run_program(qv({"MEMINFO", "", "ANY", "/NX.GIF /MBL /Q", "MEMINFO", "", "MEMFREE", "?00001", "MEMINFO", ""}),
                           {{"PIXMATE_DRIVES", ""}}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);) said.push_back(line);
    ASSERT_EQ(said.size(), 5u) << run.out;
    // The unknown /Q makes the status 71, yet the image was loaded and its name follows the
    // status. A caller needs that name to free it with MEMFREE.
    EXPECT_EQ(said[1], "71?00001");
    EXPECT_NE(said[2], said[0]) << "the image takes memory";
    EXPECT_EQ(said[3], "00");
    EXPECT_EQ(said[4], said[0]) << "and gives it back";
}

TEST(QvProgram, VideoOptionAndTextDump) {
    ScratchDir dir;
    auto run = run_program(qv({"--video", "ega", "--text-dump", "screen.txt", "CARD", "x"}), {}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "003990000\n");
    std::string screen = dir.read("screen.txt");
    // The dump ends each of the 25 screen rows with a newline, blank rows included.
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
}

TEST(QvProgram, PrinterOutputGoesWhereTheSettingSays) {
    ScratchDir dir;
    // Both ejects belong to one run and land in the same file, which then holds a PostScript
    // showpage line and a form feed.
    auto run = run_program(qv({"PREJECT", "/OD2", "PREJECT", ""}), {{"PIXMATE_PRN", (dir.path() / "out.ps").string()}},
                           dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("out.ps"), "showpage\r\n\f");
    // Without PIXMATE_PRN the output goes to PRN.OUT in the working folder.
    auto fallback = run_program(qv({"PREJECT", "/OD1"}), {}, dir.path());
    EXPECT_EQ(fallback.status, 0);
    EXPECT_EQ(dir.read("PRN.OUT"), "showpage\r\n");
}

// A small grey picture as drive C:'s A.GIF.
void make_picture(const ScratchDir& dir) {
    // The PGM header promises 8 by 8 grey pixels of one byte, hence 64 bytes.
    auto source = dir.write("p.pgm", "P5\n8 8\n255\n" + std::string(64, '\x40'));
    ASSERT_TRUE(testing_support::imagemagick({source.string(), (dir.path() / "A.GIF").string()}));
}

// Makes the scratch folder drive C: and prints to prn, which is a file path or, after a "|", a
// command that gets the job on its standard input. The short give-up time keeps a stalled printer
// from holding up the tests; tests that must not run into it set a longer one.
std::map<std::string, std::string> printing_to(const ScratchDir& dir, const std::string& prn) {
    return {{"PIXMATE_DRIVES", "C=" + dir.str()},
            {"PIXMATE_PRN", prn},
            {"PIXMATE_PRINT_TIMEOUT", testing_support::short_give_up_time}};
}

TEST(QvProgram, LostPrinterOutputIsNeverSuccess) {
    ScratchDir dir;
    make_picture(dir);
    for (const testing_support::PrinterDestination& d : testing_support::printer_destinations(dir)) {
        SCOPED_TRACE(d.what);
        // The file is removed before each destination, so bytes recorded for the previous one
        // cannot pass for this one's.
        std::filesystem::remove(dir.path() / "recorded");
        auto run = run_program(qv({"PRANY", std::string(testing_support::destination_job) + d.switches}),
                               printing_to(dir, d.prn), dir.path());
        // A failed print is told in the answer line and not in the exit status, which stays 0.
        EXPECT_EQ(run.status, 0) << run.err;  // no broken pipe ends the program
        EXPECT_EQ(run.out, d.answer + "\n");
        // Zero stands for a destination whose recorded size is not checked.
        if (d.recorded_bytes != 0) {
            EXPECT_EQ(dir.read(d.recorded_file).size(), d.recorded_bytes);
        }
    }
}

// A wrapper spooler whose submitter stalls: the job fails, and no process
// the wrapper started is left to submit the half job once the pipe closes.
TEST(QvProgram, AStalledWrapperSpoolerIsEndedWhole) {
    ScratchDir dir;
    make_picture(dir);
    const std::string spooler = testing_support::write_wrapper_spooler(dir, testing_support::stalled_submitter);
    auto run = run_program(qv({"PRANY", testing_support::destination_job}), printing_to(dir, "|" + spooler),
                           dir.path());
    EXPECT_EQ(run.out, "60\n") << run.err;
    // The wrapper must have started and noted its process group, or the wait below would have
    // nothing to wait for and prove nothing.
    ASSERT_NE(testing_support::wrapper_group(dir), 0);
    EXPECT_EQ(testing_support::wait_for_group_to_end(testing_support::wrapper_group(dir), std::chrono::seconds(10)),
              std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "submitted"));
}

// A signal that ends the program mid-job ends its spooler with it, as it
// would if the spooler shared its process group: no half job is submitted.
TEST(QvProgram, ASpoolerEndsWithTheProgramMidJob) {
    ScratchDir dir;
    make_picture(dir);
    // Left alone, this spooler would submit after three seconds, so a spooler that outlived the
    // program would leave the "submitted" file behind.
    const std::string spooler = testing_support::write_wrapper_spooler(dir, "sleep 3\nSUBMIT\n");
    auto settings = printing_to(dir, "|" + spooler);
    // The give-up time is set far beyond the test's length, so that the signal and not the timeout
    // ends the job.
    settings["PIXMATE_PRINT_TIMEOUT"] = "30";
    // The shell starts the job in the background and waits until the file "group" has content,
    // which shows that the spooler is running. Then it kills the program and prints the status
    // from wait: 128 plus 15 for SIGTERM, so 143.
    const std::string script = std::string(PIXMATE_QV_BINARY) + " PRANY " + testing_support::destination_job +
                               " & q=$!\nwhile [ ! -s group ]; do sleep 0.05; done\nkill $q\nwait $q\necho $?\n";
    auto run = run_program({"/bin/sh", "-c", script}, settings, dir.path());
    EXPECT_EQ(run.out, "143\n") << run.err;  // ended by SIGTERM
    EXPECT_EQ(testing_support::wait_for_group_to_end(testing_support::wrapper_group(dir), std::chrono::seconds(10)),
              std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "submitted"));
}

// A file size limit stands in for a full file system: no root needed.
TEST(QvProgram, AFileSizeLimitLosesTheJob) {
    ScratchDir dir;
    make_picture(dir);
    // The first job goes to PIXMATE_PRN and the second to a file on drive C: named by /PR, so both
    // ways of writing meet the limit. The single quotes keep the shell from reading the backslash
    // and from splitting the command string.
    const std::string job = std::string(PIXMATE_QV_BINARY) + " PRANY /NA.GIF PRANY '/NA.GIF /PRC:\\OUT.PCL'";
    // A POSIX shell counts this limit in blocks of 512 bytes, so 8 allows 4096 bytes per file.
    // Passing the limit raises SIGXFSZ, which ends a process by default; status 0 and two answers
    // show that the program lived on.
    auto run = run_program({"/bin/sh", "-c", "ulimit -f 8 && exec " + job},
                           printing_to(dir, dir.str() + "/printed.pcl"), dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "60\n60\n");
}

// The EPS pass-through sends its file in one go: Esc is read while the
// spooler takes nothing, long before the give-up time.
TEST(QvProgram, EscGivesUpABlockedPrinter) {
    ScratchDir dir;
    // The comment line of 300000 bytes is larger than a Linux pipe holds by default (64 KiB), so
    // the write must block on a spooler that reads nothing.
    dir.write("BIG.EPS", "%!PS-Adobe-3.0 EPSF-3.0\n%" + std::string(300000, 'x') + "\n");
    auto settings = printing_to(dir, "|sleep 30");
    settings["PIXMATE_PRINT_TIMEOUT"] = "30";
    const auto started = std::chrono::steady_clock::now();
    auto run = run_program(qv({"--keys", "ESC", "PRANY", "/NBIG.EPS"}), settings, dir.path());
    // Both the spooler's sleep and the give-up time are 30 seconds, so an end within 10 can come
    // from neither of them.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(run.out, "20\n");
}

// The spooler's complaints go to our standard error, or to SPOOLER.LOG when
// that is the terminal the program draws on.
TEST(QvProgram, SpoolerErrorsStayOffTheScreen) {
    ScratchDir dir;
    make_picture(dir);
    // ls reads no input and names the absent path in its complaint, which gives a text to search
    // for and a failing spooler in one.
    const std::string spooler = "|ls /no-such-spooler-input";
    auto piped = run_program(qv({"PRANY", "/NA.GIF"}), printing_to(dir, spooler), dir.path());
    EXPECT_EQ(piped.out, "60\n");
    EXPECT_NE(piped.err.find("no-such-spooler-input"), std::string::npos) << piped.err;
    // With standard error on a pipe the complaint belongs there, and the log must have no content.
    EXPECT_EQ(dir.read("SPOOLER.LOG"), "");

    testing_support::TmuxSession tmux;
    // tmux gives the program a real terminal as standard error. The final sleep keeps the pane
    // open, so its screen can still be read after the program has ended.
    const std::string command = "cd " + dir.str() + " && PIXMATE_DRIVES=C=" + dir.str() + " PIXMATE_PRN='" + spooler +
                                "' " + PIXMATE_QV_BINARY + " PRANY /NA.GIF; echo done; sleep 30";
    ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "main", command}).status, 0);
    // Waiting for "done" first makes sure that the program has finished before the screen is
    // searched for text that must be absent.
    ASSERT_TRUE(tmux.shows("done"));
    EXPECT_TRUE(tmux.shows("60"));
    EXPECT_EQ(tmux.screen().find("no-such-spooler-input"), std::string::npos) << tmux.screen();
    EXPECT_NE(dir.read("SPOOLER.LOG").find("no-such-spooler-input"), std::string::npos);
}

// A name never leaves its drive, symbolic links included: a picture behind a
// link out of the drive is not read, a print through one writes and truncates
// nothing there, while links that stay inside work.
TEST(QvProgram, NamesNeverLeaveTheDriveThroughLinks) {
    ScratchDir dir;
    const fs::path drive = dir.path() / "drive";
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(drive / "pics");
    fs::create_directories(outside);
    // The same picture lies on both sides of the drive's border, so the two identifications differ
    // just in where their links lead.
    for (const fs::path& picture : {drive / "pics/PIC.GIF", outside / "PIC.GIF"}) {
        ASSERT_TRUE(testing_support::imagemagick({"-size", "4x3", "xc:red", picture.string()}));
    }
    dir.write("outside/victim.txt", "secret");
    fs::create_symlink("../outside", drive / "LINKDIR");
    fs::create_symlink("../outside/victim.txt", drive / "VICTIM.PS");
    fs::create_symlink("pics", drive / "INDIR");
    fs::create_symlink("pics/out.ps", drive / "OUTLINK.PS");  // leads nowhere yet, but inside

    // The program runs inside the drive folder with PIXMATE_DRIVES empty. Two identifications and
    // three prints follow, each pair going in order to answers[0] to answers[4].
    auto run = run_program(qv({"ANYID", "/NLINKDIR\\PIC.GIF", "ANYID", "/NINDIR\\PIC.GIF",
                               "PRANY", "/NINDIR\\PIC.GIF /OD1 /PRVICTIM.PS",
                               "PRANY", "/NINDIR\\PIC.GIF /OD1 /PRLINKDIR\\NEW.PS",
                               "PRANY", "/NINDIR\\PIC.GIF /OD1 /PROUTLINK.PS"}),
                           {{"PIXMATE_DRIVES", ""}}, drive);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> answers;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) answers.push_back(line);
    ASSERT_EQ(answers.size(), 5u) << run.out;
    // 13 is also the answer for a file that does not exist, so the reply does not tell that
    // something lies behind the link.
    EXPECT_EQ(answers[0], "13");
    EXPECT_EQ(answers[1].substr(0, 7), "00 GIF ");
    EXPECT_NE(answers[2], "00");
    EXPECT_NE(answers[3], "00");
    EXPECT_EQ(answers[4], "00");
    // A refused status alone would not do: the file could have been truncated before the refusal,
    // so its content is compared too.
    EXPECT_EQ(dir.read("outside/victim.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside / "NEW.PS"));
    // The print went through the dangling link and created its target inside the drive; "%!" is
    // how a PostScript file starts.
    EXPECT_EQ(dir.read("drive/pics/out.ps").substr(0, 2), "%!");
}

}  // namespace
