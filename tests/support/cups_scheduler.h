/*
 * Runs a private cupsd and a loopback printer so that a test can send a real print job and look at
 * the bytes that come out. Data goes from a queue made by add_queue through the socket backend to
 * the printer's port, where a thread stores each connection as one job. The test starts the
 * printer first, since the queue needs its port, then checks running() before using the scheduler.
 * Each waiting method polls until its count or time limit is reached, so callers must check what
 * came back.
 */
#pragma once
// A CUPS scheduler of the test's own: cupsd in the foreground on a socket in
// a scratch folder, with its own server root, spool, cache, state and logs,
// no browsing and no sharing; nothing of the machine's CUPS is touched. Its
// queues print to a printer on the loopback that the test listens on.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace testing_support {

// A printer on 127.0.0.1 that keeps what each connection sends: one job each.
class LoopbackPrinter {
public:
    LoopbackPrinter() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port is left 0 in the address, so the kernel picks a free one and getsockname reads
        // it back. On failure port_ stays 0 and no thread starts.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackPrinter() {
        // serve() sees the flag after at most one 50 ms poll while idle. The join comes before the
        // close, so the thread never polls a closed descriptor.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    LoopbackPrinter(const LoopbackPrinter&) = delete;
    LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

    int port() const { return port_; }
    // The jobs received whole so far.
    std::vector<std::string> jobs() {
        // The copy is made while the lock is held, so the caller's vector is its own and later
        // arrivals don't change it.
        std::lock_guard<std::mutex> lock(mutex_);
        return jobs_;
    }
    // Polls until `count` jobs have arrived whole, or `limit` has passed.
    std::vector<std::string> wait_for_jobs(std::size_t count, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (jobs().size() < count && std::chrono::steady_clock::now() < deadline) ::poll(nullptr, 0, 50);
        // After a timeout this holds fewer than `count` jobs.
        return jobs();
    }

private:
    void serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            // A timeout and an error both go back to the loop's test of stop_.
            if (::poll(&waiting, 1, 50) <= 0) continue;
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            std::string data;
            char buffer[65536];
            // The sender marks the end of a job by closing its side, which makes read return 0. An
            // interrupted read is tried again.
            for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                data.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(connection);
            // Locked only for the push, so jobs() is not held up while a connection is being read.
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(data));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destructor sets it while the serving thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> jobs_;
};

class CupsScheduler {
public:
    // Every failure leaves a reason in why_not_ instead of throwing it, though the filesystem
    // calls can still throw. Blocks until cupsd answers, ends, or about 30 seconds pass.
    explicit CupsScheduler(const ScratchDir& dir) : root_(dir.path() / "cups") {
        namespace fs = std::filesystem;
        if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/backend/socket")) {
            why_not_ = "cupsd or its socket backend is not installed";
            return;
        }
        for (const char* folder : {"serverroot/ppd", "bin/backend", "spool/tmp", "cache", "state", "log"})
            fs::create_directories(root_ / folder);
        // Mode 1777, as /tmp has: any user may create files there, but not remove another user's.
        fs::permissions(root_ / "spool/tmp", fs::perms::all | fs::perms::sticky_bit);
        // Only the socket backend; the filters, drivers and daemons as installed.
        fs::create_symlink("/usr/lib/cups/backend/socket", root_ / "bin/backend/socket");
        for (const char* folder : {"filter", "daemon", "driver", "monitor", "notifier", "cgi-bin"})
            fs::create_directory_symlink(fs::path("/usr/lib/cups") / folder, root_ / "bin" / folder);
        socket_ = (root_ / "cupsd.sock").string();
        write(root_ / "cupsd.conf", "Listen " + socket_ +
                                        "\nBrowsing Off\nDefaultShared No\nWebInterface No\nLogLevel info\n"
                                        "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                        "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n");
        const std::string r = root_.string();
        write(root_ / "cups-files.conf", "ServerRoot " + r + "/serverroot\nServerBin " + r + "/bin\nRequestRoot " + r +
                                             "/spool\nTempDir " + r + "/spool/tmp\nCacheDir " + r +
                                             "/cache\nStateDir " + r + "/state\nDataDir /usr/share/cups\n"
                                             "ErrorLog " + r + "/log/error_log\nAccessLog " + r +
                                             "/log/access_log\nPageLog " + r + "/log/page_log\nFileDevice No\n");
        const std::string conf = (root_ / "cupsd.conf").string();
        const std::string files = (root_ / "cups-files.conf").string();
        // With -f cupsd stays in the foreground, so pid_ is the scheduler itself and can be waited
        // for and signalled. argv points into these strings, so they must not change before the
        // spawn.
        std::vector<std::string> words{"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
            why_not_ = "cupsd could not be started";
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // "scheduler is not running" does not contain "is running", so only the good answer
            // matches. The query goes through socket_, which must be set by now.
            if (lpstat({"-r"}).out.find("is running") != std::string::npos) return;
            int status = 0;
            // The child has ended and is now reaped; clearing pid_ keeps the destructor from
            // signalling a number that may belong to another process.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            ::poll(nullptr, 0, 100);
        }
        why_not_ = "cupsd did not start: " + read_file(root_ / "log/error_log");
    }
    ~CupsScheduler() {
        // Essential guard: kill with -1 would signal every process the user may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // Tells how the start went; it does not notice a cupsd that ends later.
    bool running() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    // For CUPS_SERVER, and lpadmin's and lpstat's -h.
    const std::string& socket() const { return socket_; }

    // A queue printing to the loopback printer: raw (no PPD) or PostScript
    // (the sample driver's generic PostScript printer).
    bool add_queue(const std::string& name, int port, bool postscript) {
        // -E must follow -p, where it enables the queue and lets it accept jobs; before it,
        // lpadmin takes it as a request for encryption.
        std::vector<std::string> args{"/usr/sbin/lpadmin", "-h", socket_, "-p", name, "-E",
                                      "-v", "socket://127.0.0.1:" + std::to_string(port)};
        if (postscript) args.insert(args.end(), {"-m", "drv:///sample.drv/generic.ppd"});
        return run_program(args).status == 0;
    }
    RunResult admin(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv{program, "-h", socket_};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv);
    }
    RunResult lpstat(const std::vector<std::string>& args) { return admin("/usr/bin/lpstat", args); }
    // Polls until the scheduler lists `count` completed jobs of the queue.
    std::size_t wait_for_completed(const std::string& queue, std::size_t count, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::size_t completed = 0;
        do {
            const std::string listing = lpstat({"-W", "completed", "-o", queue}).out;
            completed = 0;
            // Job ids read queue-number, so for queue "raw" a listing with raw-1 and raw-2 counts
            // 2. Stepping `at` on by one keeps find from returning the same match forever.
            for (std::size_t at = 0; (at = listing.find(queue + "-", at)) != std::string::npos; ++at) ++completed;
            if (completed >= count) break;
            ::poll(nullptr, 0, 100);
        } while (std::chrono::steady_clock::now() < deadline);
        return completed;
    }

private:
    // A file that cannot be opened is skipped silently, so the folder must exist first.
    static void write(const std::filesystem::path& path, const std::string& text) {
        FILE* file = std::fopen(path.c_str(), "w");
        if (!file) return;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    std::filesystem::path root_;
    std::string socket_;
    std::string why_not_;
    // Above 0 only while there is a child for the destructor to stop.
    pid_t pid_ = -1;
};

}  // namespace testing_support
