// Where the printers and ports go: files appended to, spoolers fed through a
// pipe, the console and the null device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "machine/dos/devices.h"
#include "machine/dos/files.h"
#include "tests/support/printer_destinations.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using machine::dos::Device;
using machine::dos::DeviceRoute;
using machine::dos::DeviceRoutes;
using machine::dos::DeviceSinks;
using machine::dos::DosError;
using testing_support::ScratchDir;

// The result only points at the caller's characters, so the text has to outlive its use.
std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The other devices keep their default routes.
DeviceRoutes routes_with(Device device, DeviceRoute route) {
    DeviceRoutes routes;
    routes.set(device, std::move(route));
    return routes;
}

DeviceRoute pipe_to(const std::string& command) { return {DeviceRoute::Kind::pipe, command}; }

// Every byte value, many times over: more than a pipe holds at once.
std::string large_job() {
    std::string job;
    // Since 7 and 256 share no factor, the values run through all 256 bytes before they repeat.
    // Lost, doubled or swapped stretches therefore show in a comparison.
    for (int i = 0; i < 300000; ++i) job += static_cast<char>(i * 7 % 256);
    return job;
}

TEST(DosDeviceRoutes, ReadFromTheSettings) {
    // One setting concerns one device: giving LPT1 a target leaves PRN at its default. An empty
    // value counts as not set, a leading bar makes the rest a command, and the console stays the
    // console whatever is set. For CUPS the value must be the bare word or the word, a colon and a
    // name; "cups:" with nothing after it is a file name.
    struct Case {
        std::map<std::string, std::string> settings;
        Device device;
        DeviceRoute::Kind kind;
        std::string target;
    } cases[] = {
        {{}, Device::prn, DeviceRoute::Kind::system_default, "PRN.OUT"},
        {{}, Device::lpt2, DeviceRoute::Kind::file, "LPT2.OUT"},
        {{}, Device::com4, DeviceRoute::Kind::file, "COM4.OUT"},
        {{}, Device::con, DeviceRoute::Kind::console, ""},
        {{}, Device::nul, DeviceRoute::Kind::discard, ""},
        {{{"PIXMATE_PRN", "|lp -o raw"}}, Device::prn, DeviceRoute::Kind::pipe, "lp -o raw"},
        {{{"PIXMATE_LPT1", "/dev/usb/lp0"}}, Device::lpt1, DeviceRoute::Kind::file, "/dev/usb/lp0"},
        {{{"PIXMATE_LPT1", "/dev/usb/lp0"}}, Device::prn, DeviceRoute::Kind::system_default, "PRN.OUT"},
        {{{"PIXMATE_COM2", ""}}, Device::com2, DeviceRoute::Kind::file, "COM2.OUT"},
        {{{"PIXMATE_COM3", "/tmp/out.pcl"}}, Device::com3, DeviceRoute::Kind::file, "/tmp/out.pcl"},
        {{{"PIXMATE_CON", "/tmp/x"}}, Device::con, DeviceRoute::Kind::console, ""},
        // CUPS by name; a file that merely starts with the word stays a file.
        {{{"PIXMATE_PRN", "cups"}}, Device::prn, DeviceRoute::Kind::cups, ""},
        {{{"PIXMATE_PRN", "cups:OFFICE"}}, Device::prn, DeviceRoute::Kind::cups, "OFFICE"},
        {{{"PIXMATE_LPT2", "cups:LAB"}}, Device::lpt2, DeviceRoute::Kind::cups, "LAB"},
        {{{"PIXMATE_PRN", "cups:"}}, Device::prn, DeviceRoute::Kind::file, "cups:"},
        {{{"PIXMATE_PRN", "cups.prn"}}, Device::prn, DeviceRoute::Kind::file, "cups.prn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << machine::dos::device_name(c.device) << " with "
                                          << ::testing::PrintToString(c.settings));
        // The settings come through a lookup function, so the test need not touch the process
        // environment. No value and an empty value are passed on as different answers.
        DeviceRoutes routes = DeviceRoutes::from_settings([&](const char* name) -> std::optional<std::string> {
            auto found = c.settings.find(name);
            if (found == c.settings.end()) return std::nullopt;
            return found->second;
        });
        EXPECT_EQ(routes.route(c.device).kind, c.kind);
        // The console and the null device have nowhere to name, so their target is not compared.
        if (c.kind != DeviceRoute::Kind::console && c.kind != DeviceRoute::Kind::discard) {
            EXPECT_EQ(routes.route(c.device).target, c.target);
        }
    }
}

TEST(DosDeviceSinks, FilesAreAppendedToNeverTruncated) {
    ScratchDir dir;
    const fs::path out = dir.write("LPT1.OUT", "old job\n");
    // Each round builds new sinks and so opens the file afresh, which is where a truncating open
    // would lose the earlier text.
    for (const char* job : {"first", "second"}) {
        DeviceSinks sinks(routes_with(Device::lpt1, {DeviceRoute::Kind::file, out.string()}));
        EXPECT_EQ(sinks.write(Device::lpt1, bytes_of(job), nullptr), std::string(job).size());
    }
    EXPECT_EQ(dir.read("LPT1.OUT"), "old job\nfirstsecond");
}

// Runs the body in `folder` and comes back.
class InFolder {
public:
    // The member is set before the body runs, so it holds the old folder. The current folder
    // belongs to the whole process, and the destructor puts it back even when a test ends early.
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST(DosDeviceSinks, UnsetDevicesAppendToAFileInTheCurrentFolder) {
    ScratchDir dir;
    dir.write("PRN.OUT", "before ");
    {
        // Declared before the sinks, so they are destroyed first, while their folder is still the
        // current one.
        InFolder here(dir.path());
        // The braces matter: with round ones this would declare a function.
        DeviceSinks sinks{DeviceRoutes()};
        EXPECT_EQ(sinks.write(Device::prn, bytes_of("job"), nullptr), 3u);
        EXPECT_EQ(sinks.write(Device::com2, bytes_of("modem"), nullptr), 5u);
    }
    EXPECT_EQ(dir.read("PRN.OUT"), "before job");
    EXPECT_EQ(dir.read("COM2.OUT"), "modem");
}

TEST(DosDeviceSinks, ASpoolerGetsTheWholeJobAtTheEndOfTheStream) {
    ScratchDir dir;
    const std::string file = dir.str() + "/spooled";
    const std::string job = large_job();
    // tee copies its input both to the file and to its own standard output, so one run shows that
    // the job arrives and that the spooler's output is kept apart from ours.
    DeviceSinks sinks(routes_with(Device::prn, pipe_to("tee " + file)));
    ::testing::internal::CaptureStdout();
    DosError error = DosError::none;
    EXPECT_EQ(sinks.write(Device::prn, bytes_of(std::string_view(job).substr(0, 1000)), &error), 1000u);
    // The rest is larger than a pipe, so this write can finish only while the spooler is reading.
    EXPECT_EQ(sinks.write(Device::prn, bytes_of(std::string_view(job).substr(1000)), &error), job.size() - 1000);
    EXPECT_EQ(error, DosError::none);
    // Closes the pipe and waits for the spooler to end, so the file is complete when it is read
    // below.
    sinks.end_print_stream();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // the spooler's output is not ours
    EXPECT_EQ(testing_support::read_file(file), job);         // one stream, one spooler
}

TEST(DosDeviceSinks, ClosingTheSinksSubmitsTheJob) {
    ScratchDir dir;
    const std::string file = dir.str() + "/spooled";
    {
        // No end_print_stream here: the destructor has to end the job. The extra blanks in the
        // command must not become arguments.
        DeviceSinks sinks(routes_with(Device::lpt2, pipe_to("  dd  of=" + file + " status=none ")));
        const uint8_t pcl[] = {0x1b, 0x00, 0x45};
        EXPECT_EQ(sinks.write(Device::lpt2, pcl, nullptr), 3u);
    }
    // The length is given because the job contains a zero byte, at which a plain literal would
    // stop.
    EXPECT_EQ(testing_support::read_file(file), std::string("\x1b\x00\x45", 3));
}

TEST(DosDeviceSinks, ADeadOrMissingSpoolerIsAWriteError) {
    // A small job could fit into the pipe and be accepted before the spooler's failure is noticed.
    const std::string job = large_job();
    // One spooler starts but ends without reading, one does not exist, and one is an empty
    // command.
    for (const char* command : {"true", "no-such-spooler-here", ""}) {
        SCOPED_TRACE(command);
        DeviceSinks sinks(routes_with(Device::prn, pipe_to(command)));
        DosError error = DosError::none;
        // How much goes into the pipe before the fault varies, so only a short count is expected.
        EXPECT_LT(sinks.write(Device::prn, bytes_of(job), &error), job.size());
        EXPECT_EQ(error, DosError::write_fault);
    }
}

TEST(DosDeviceSinks, ConsoleAndNull) {
    DeviceSinks sinks{DeviceRoutes()};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(sinks.write(Device::con, bytes_of("on screen"), nullptr), 9u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "on screen");
    DosError error = DosError::none;
    // The null device reports every byte as written.
    EXPECT_EQ(sinks.write(Device::nul, bytes_of("gone"), &error), 4u);
    EXPECT_EQ(error, DosError::none);
}

TEST(DosDeviceSinks, HandlesShareOneStreamUntilItEnds) {
    ScratchDir dir;
    const std::string file = dir.str() + "/spooled";
    std::string error_text;
    machine::dos::DosFiles files(*machine::dos::DriveMap::parse("", dir.str(), &error_text),
                                 routes_with(Device::prn, pipe_to("tee " + file)));
    ::testing::internal::CaptureStdout();
    // Closing a handle does not end the stream. tee empties its file when it starts, so a second
    // spooler for the second handle would leave only "page two".
    for (const char* part : {"page one ", "page two"}) {
        uint16_t handle = files.create("PRN", 0, nullptr);
        ASSERT_NE(handle, 0);
        EXPECT_EQ(files.write(handle, bytes_of(part), nullptr), std::string(part).size());
        files.close(handle, nullptr);
    }
    files.end_print_stream();
    EXPECT_EQ(testing_support::read_file(file), "page one page two");

    // Handle 4 is the printer handle DOS gives a program from the start, so it needs no create.
    // The stream before it has ended, so a fresh tee starts and replaces the file's contents.
    EXPECT_EQ(files.write(4, bytes_of("next job"), nullptr), 8u);  // a new spooler
    files.end_print_stream();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing_support::read_file(file), "next job");
}

TEST(DosDeviceRoutes, GiveUpTimeAndSpoolerLogFromTheSettings) {
    // Whole seconds up to 3600 are taken; 0, 3601, a fraction or an empty value fall back to 30
    // seconds.
    struct Case {
        const char* timeout;
        std::chrono::milliseconds expected;
    } cases[] = {{"5", std::chrono::seconds(5)},   {"3600", std::chrono::seconds(3600)}, {"0", std::chrono::seconds(30)},
                 {"3601", std::chrono::seconds(30)}, {"1.5", std::chrono::seconds(30)},  {"", std::chrono::seconds(30)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        DeviceRoutes routes = DeviceRoutes::from_settings([&](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "PIXMATE_PRINT_TIMEOUT") return c.timeout;
            if (std::string(name) == "PIXMATE_SPOOLER_LOG") return "/tmp/spooler.log";
            return std::nullopt;
        });
        EXPECT_EQ(routes.give_up_time, c.expected);
        EXPECT_EQ(routes.spooler_log, "/tmp/spooler.log");
    }
    EXPECT_EQ(DeviceRoutes().spooler_log, "SPOOLER.LOG");
}

TEST(DosDeviceSinks, ASpoolerThatTakesNothingIsGivenUp) {
    const std::string job = large_job();
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "give-up time");
        // sleep never reads its input, so the pipe fills and the write has to wait.
        DeviceRoutes routes = routes_with(Device::prn, pipe_to("sleep 30"));
        // In the Esc round the limit is far beyond the ten seconds allowed below, so only the wait
        // check can end the write in time; in the other round the 300 ms limit does.
        routes.give_up_time = esc ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(300);
        DeviceSinks sinks(std::move(routes));
        int checks = 0;
        // Asked repeatedly during the wait, this answers yes on the third call in the Esc round
        // and never in the other.
        sinks.set_wait_check([&] { return esc && ++checks == 3; });
        const auto started = std::chrono::steady_clock::now();
        DosError error = DosError::none;
        EXPECT_LT(sinks.write(Device::prn, bytes_of(job), &error), job.size());
        // The two ways of giving up stay distinguishable for the caller: Esc gives fail_on_int24,
        // the time limit a write fault.
        EXPECT_EQ(error, esc ? DosError::fail_on_int24 : DosError::write_fault);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_FALSE(sinks.intact(Device::prn));
        // Nothing more within the job, and no new spooler.
        error = DosError::none;
        EXPECT_EQ(sinks.write(Device::prn, bytes_of("more"), &error), 0u);
        EXPECT_EQ(error, DosError::write_fault);
        EXPECT_FALSE(sinks.end_print_stream());  // stopped, not waited for 30 s
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
}

TEST(DosDeviceSinks, TheNextJobReadiesANewHostEnd) {
    ScratchDir dir;
    const std::string file = dir.str() + "/spooled";
    const std::string job = large_job();
    // This dd takes one full block of 1000 bytes, gathered from short reads if need be, appends it
    // to the file and ends. The file's size therefore counts the spoolers that ran: 1000 after the
    // first job, 2000 after the second.
    DeviceSinks sinks(
        routes_with(Device::prn, pipe_to("dd of=" + file + " oflag=append conv=notrunc bs=1000 count=1 iflag=fullblock status=none")));
    for (int n = 1; n <= 2; ++n) {
        // Nothing ends the failed stream in between; ready alone begins the next job with a new
        // spooler.
        ASSERT_TRUE(sinks.ready(Device::prn, nullptr));
        DosError error = DosError::none;
        EXPECT_LT(sinks.write(Device::prn, bytes_of(job), &error), job.size());
        EXPECT_EQ(error, DosError::write_fault);
        // The rest of a failed job is refused. Passing it to a new spooler would print it from the
        // middle, and the size check below would find another 1000 bytes.
        EXPECT_EQ(sinks.write(Device::prn, bytes_of(job), &error), 0u);
        EXPECT_FALSE(sinks.intact(Device::prn));
        EXPECT_EQ(testing_support::read_file(file).size(), 1000u * n);  // one spooler per job
    }
}

TEST(DosDeviceSinks, ReadyFindsWhatCannotBeOpened) {
    ScratchDir dir;
    struct Case {
        DeviceRoute route;
        bool ready;
    } cases[] = {
        {{DeviceRoute::Kind::file, dir.str() + "/no/such/folder/PRN.OUT"}, false},
        {pipe_to("no-such-spooler-here"), false},
        {pipe_to(""), false},
        {{DeviceRoute::Kind::file, dir.str() + "/PRN.OUT"}, true},
        {pipe_to("cat"), true},
        {{DeviceRoute::Kind::discard, ""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route.target);
        DeviceSinks sinks(routes_with(Device::prn, c.route));
        DosError error = DosError::none;
        // A program that cannot be found is noticed here, before any byte of the job is written.
        EXPECT_EQ(sinks.ready(Device::prn, &error), c.ready);
        EXPECT_EQ(error, c.ready ? DosError::none : DosError::write_fault);
        EXPECT_TRUE(sinks.end_print_stream());  // what did not open has nothing to end
    }
}

}  // namespace

namespace {

// Polls up to a deadline until `done` holds.
bool eventually(const std::function<bool()>& done) {
    // A steady clock, so that a change of the system time cannot stretch or cut the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the deadline, so one that already holds succeeds without
    // sleeping.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::usleep(10000);
    }
    return true;
}

}  // namespace

// Wrapper scripts that run their submitter as a child, without exec.
TEST(DosDeviceSinks, AFailedSpoolerIsEndedWithEverythingItStarted) {
    // The large job cannot fit into the pipe, so the stalled submitter makes the write wait; the
    // small one is accepted whole even if nobody has read it yet.
    const std::string large = large_job();
    const std::string small = "a job smaller than a pipe";
    struct Case {
        const char* what;
        std::string lines;  // after the script's first line; D is the folder
        // Refers to one of the two strings above, which outlive the table of cases.
        const std::string& job;
        bool ends_while_open;  // the wrapper ends before its input closes
        bool ends_well;
    } cases[] = {
        {"a submitter that stalls and takes no notice of SIGTERM", testing_support::stalled_submitter, large, false,
         false},
        {"a wrapper that fails and leaves its submitter running", "exec 3<&0\n(sleep 1; SUBMIT <&3) &\nexit 1\n", small,
         true, false},
        // Ended well: nothing of its group is stopped.
        {"a wrapper that submits and leaves a helper behind", "(sleep 1; echo late > D/late) &\nSUBMIT\n", small, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, since the checks below ask whether the files "submitted" and
        // "late" exist.
        ScratchDir dir;
        const std::string spooler = testing_support::write_wrapper_spooler(dir, c.lines);
        DeviceRoutes routes = routes_with(Device::prn, pipe_to(spooler));
        routes.give_up_time = std::chrono::milliseconds(300);
        DeviceSinks sinks(std::move(routes));
        ASSERT_TRUE(sinks.ready(Device::prn, nullptr));
        // The wrapper's process group is known only once the script is running, and the check at
        // the end needs it.
        ASSERT_TRUE(eventually([&] { return testing_support::wrapper_group(dir) != 0; }));
        // The count is not checked, as the cases differ in how much is taken.
        sinks.write(Device::prn, bytes_of(c.job), nullptr);
        if (c.ends_while_open) {
            // The wrapper is gone but its child still holds the reading end of the pipe, so the
            // failure has to be noticed from the process ending and not from a broken pipe.
            EXPECT_TRUE(eventually([&] { return !sinks.intact(Device::prn); }));
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(sinks.end_print_stream(), c.ends_well);
        ::testing::internal::GetCapturedStderr();
        if (c.ends_well) {
            EXPECT_EQ(dir.read("submitted"), c.job);
            // The helper writes this file a second after it is started, so its appearing shows
            // that a successful wrapper's group was left to finish.
            EXPECT_TRUE(eventually([&] { return fs::exists(dir.path() / "late"); }));
        }
        // An empty list means that no process of the group is left.
        EXPECT_EQ(testing_support::wait_for_group_to_end(testing_support::wrapper_group(dir), std::chrono::seconds(10)),
                  std::vector<std::string>{});
        if (!c.ends_well) {
            EXPECT_FALSE(fs::exists(dir.path() / "submitted"));  // no half job, ever
        }
    }
}

// Bytes still in the pipe when the spooler has ended were never read: the
// job is lost, whatever the spooler's status.
TEST(DosDeviceSinks, BytesLeftUnreadInThePipeAreLost) {
    // Small enough for the pipe to hold whole, so each write below succeeds in full and the loss
    // can show only at the end of the stream.
    const std::string job(9700, 'j');
    // The report counts what stayed in the pipe: a spooler that takes 1,000 of the 9,700 bytes
    // leaves 8,700. An exit status of 0 does not make up for unread bytes, and a full read does
    // not make up for status 1.
    struct Case {
        const char* what;
        std::string command;
        bool ends_well;
        const char* said;  // in the spooler's report
    } cases[] = {
        {"reads all and ends with status 1", "grep -q no-such-text-anywhere", false, "ended with status 1"},
        {"never reads and ends well", "sleep 1", false, "ended with status 0, 9700 bytes of its job unread"},
        {"reads 1,000 bytes and ends well", "dd of=/dev/null bs=1000 count=1 iflag=fullblock status=none", false,
         "ended with status 0, 8700 bytes of its job unread"},
        {"reads all and ends well", "dd of=/dev/null status=none", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSinks sinks(routes_with(Device::prn, pipe_to(c.command)));
        DosError error = DosError::none;
        EXPECT_EQ(sinks.write(Device::prn, bytes_of(job), &error), job.size());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(sinks.end_print_stream(), c.ends_well);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // Searching for an empty text succeeds in any output, so the good case needs this check of
        // its own.
        if (c.ends_well) {
            EXPECT_EQ(said, "");
        }
    }
}

// The title a stream starts with reaches its spooler, and ends with it.
TEST(DosDeviceSinks, ASpoolerFindsItsJobsTitle) {
    ScratchDir dir;
    // The shell writes "none" only when the variable is not set at all; an empty one would give
    // []. The third, empty title therefore has to leave the variable out of the spooler's
    // environment.
    const std::string spooler =
        testing_support::write_spooler(dir, "spool.sh", "cat > /dev/null\necho \"[${PIXMATE_JOB_TITLE-none}]\" >> " +
                                                            dir.str() + "/titles\n");
    DeviceSinks sinks(routes_with(Device::prn, pipe_to(spooler)));
    for (const char* title : {"PHOTO.GIF", "SECOND.PCX", ""}) {
        // Set before the first write, because the spooler receives the title when the stream
        // starts it.
        sinks.set_job_title(title);
        sinks.write(Device::prn, bytes_of("job"), nullptr);
        sinks.set_job_title("LATER.GIF");  // the stream keeps its own
        EXPECT_TRUE(sinks.end_print_stream());
        // Ending the stream clears the title, so LATER.GIF does not pass to the next job either.
        EXPECT_EQ(sinks.job_title(), "");
    }
    EXPECT_EQ(dir.read("titles"), "[PHOTO.GIF]\n[SECOND.PCX]\n[none]\n");
}

namespace {

// A spooler that fails says why on its error output: the first line it
// wrote is the stream's reason, and the whole of it still reaches our error
// output (or the log); a spooler that succeeds leaves no reason, and a
// file that took the stream is where it went.
TEST(DosDeviceSinks, AFailedSpoolersFirstLineIsTheReason) {
    ScratchDir dir;
    // The first script prints an empty line and then an indented one: the reason skips the empty
    // line and drops the indent. A failure without output has an empty reason, and so has a
    // success that wrote to its error output.
    const struct {
        const char* lines;
        bool well;
        const char* reason;
    } cases[] = {
        {"cat > /dev/null\nprintf '\\n  lp: The printer or class does not exist.\\nsecond line\\n' >&2\nexit 1\n", false,
         "lp: The printer or class does not exist."},
        {"cat > /dev/null\nexit 2\n", false, ""},
        {"cat > /dev/null\necho 'noted' >&2\n", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string spooler = testing_support::write_spooler(dir, "spool.sh", c.lines);
        DeviceSinks sinks(routes_with(Device::prn, pipe_to(spooler)));
        sinks.write(Device::prn, bytes_of("job"), nullptr);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(sinks.end_print_stream(), c.well);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(sinks.failure_reason(), c.reason);
        // The second line is not part of the reason, so finding it here shows that the whole
        // output was passed on.
        if (*c.reason) {
            EXPECT_NE(told.find("second line"), std::string::npos) << told;
        }
    }
    const std::string file = dir.str() + "/PRN.OUT";
    DeviceSinks to_file(routes_with(Device::prn, {DeviceRoute::Kind::file, file}));
    to_file.write(Device::prn, bytes_of("job"), nullptr);
    EXPECT_TRUE(to_file.end_print_stream());
    // The target is still known after the stream has ended, so a caller can say where the job
    // went.
    EXPECT_EQ(to_file.last_target().kind, DeviceRoute::Kind::file);
    EXPECT_EQ(to_file.last_target().where, file);
}

}  // namespace
