#pragma once
// Printing through the CUPS scheduler by libcups: one CUPS job per print
// stream, titled, PCL sent raw and PostScript as PostScript (so that CUPS
// converts it for any printer). A job is known to be taken only once CUPS
// has it processing or completed, or queued behind another job; a job CUPS
// refuses, aborts, holds, or leaves pending on a stopped printer is a
// failure, with CUPS's own reason.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace machine::dos {

// The language of a print stream, as the print job writes it.
enum class JobLanguage : uint8_t { pcl, postscript };

// The title of a stream that names no picture: a copy of the screen.
inline constexpr const char* screen_job_title = "PIX-MATE SCREEN";

// The default destination of the scheduler CUPS_SERVER (or the system's)
// names, when a scheduler answers and has one.
std::optional<std::string> cups_default_destination();
// The destinations the scheduler knows, by name; empty without a scheduler.
std::vector<std::string> cups_destinations();
// The default paper of a destination ("iso_a4_210x297mm", "na_letter_8.5x11in"),
// from its "media" option; empty when it has none or is not known.
std::string cups_default_media(const std::string& destination);

class CupsJob {
public:
    // Creates the job at `destination` (empty: the default destination) and
    // starts its one document; null, with CUPS's reason, when refused.
    static std::unique_ptr<CupsJob> start(const std::string& destination, const std::string& title,
                                          JobLanguage language, std::string* reason);
    ~CupsJob();  // a job not finished is cancelled: no half job prints
    CupsJob(const CupsJob&) = delete;
    CupsJob& operator=(const CupsJob&) = delete;

    bool write(std::span<const uint8_t> bytes, std::string* reason);
    // Ends the document and waits up to `limit` until CUPS has taken the
    // job; `give_up` may cut the wait short (the job is then cancelled).
    bool finish(std::chrono::milliseconds limit, const std::function<bool()>& give_up, std::string* reason);

private:
    struct Connection;
    explicit CupsJob(std::unique_ptr<Connection> connection, int job_id);
    void cancel();
    std::unique_ptr<Connection> connection_;
    int job_id_ = 0;
    bool document_open_ = true;
    bool settled_ = false;  // finished well, or cancelled
};

}  // namespace machine::dos
