/*
 * Asks the CUPS scheduler about its destinations and carries one print stream to it as a job. A
 * job goes through start, any number of writes and one finish, which closes the document and then
 * polls the job and its printer until their states decide the outcome. Two flags steer the
 * cleanup: document_open_ says whether a document must still be ended, settled_ whether the
 * destructor leaves the job alone. The public functions test cups_library() before they use a
 * helper, since cups() dereferences it unchecked.
 */
#include "machine/dos/cups_printing.h"

#include "machine/dos/cups_library.h"

#include <poll.h>

#include <string_view>

namespace machine::dos {

namespace {

// The pause between two rounds of questions in finish; a deadline or a give_up is noticed only
// once a round.
constexpr int state_poll_ms = 50;

// Called only once `cups_library()` has answered: what libcups made is
// released through it.
const CupsLibrary& cups() { return *cups_library(); }

// cupsGetNamedDest returns an array of one, so it is released as an array with the count 1.
struct DestFree {
    void operator()(cups_dest_t* dest) const { cups().cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestFree>;

struct IppFree {
    void operator()(ipp_t* ipp) const { cups().ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppFree>;

// A null name asks libcups for the default destination, which is what an empty name means here.
DestPtr named_dest(const std::string& name) {
    return DestPtr(cups().cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr));
}

// Copied at once, because a later libcups call may replace the text.
std::string last_error() {
    const char* text = cups().cupsLastErrorString();
    return text && *text ? text : "CUPS did not answer";
}

// IPP_TAG_ZERO matches whatever value type the attribute has. Only the first value is read, and a
// missing attribute gives "".
std::string text_of(ipp_t* ipp, const char* name) {
    ipp_attribute_t* attribute = cups().ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    const char* value = attribute ? cups().ippGetString(attribute, 0, nullptr) : nullptr;
    return value ? value : "";
}

// The keywords of a "...-state-reasons" attribute, "none" left out.
std::string reasons_of(ipp_t* ipp, const char* name) {
    ipp_attribute_t* attribute = cups().ippFindAttribute(ipp, name, IPP_TAG_KEYWORD);
    std::string reasons;
    for (int i = 0; attribute && i < cups().ippGetCount(attribute); ++i) {
        const char* reason = cups().ippGetString(attribute, i, nullptr);
        // Dropping "none" leaves the result empty when nothing is wrong, so said() moves on to its
        // fallback. The values "media-empty" and "toner-low" become "media-empty, toner-low".
        if (!reason || std::string_view(reason) == "none") continue;
        if (!reasons.empty()) reasons += ", ";
        reasons += reason;
    }
    return reasons;
}

// 0 stands for a missing attribute. IPP job and printer states start at 3, so it matches no case
// in finish.
int enum_of(ipp_t* ipp, const char* name) {
    ipp_attribute_t* attribute = cups().ippFindAttribute(ipp, name, IPP_TAG_ENUM);
    return attribute ? cups().ippGetInteger(attribute, 0) : 0;
}

// What CUPS says about a job or printer: its message, else its reasons.
std::string said(const std::string& message, const std::string& reasons, const char* otherwise) {
    if (!message.empty()) return message;
    if (!reasons.empty()) return reasons;
    return otherwise;
}

}  // namespace

std::optional<std::string> cups_default_destination() {
    if (!cups_library()) return std::nullopt;
    DestPtr dest = named_dest("");
    if (!dest || !dest->name) return std::nullopt;
    // The name belongs to `dest`, which is freed on return, hence the copy.
    return std::string(dest->name);
}

std::vector<std::string> cups_destinations() {
    if (!cups_library()) return {};
    cups_dest_t* dests = nullptr;
    const int count = cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    // An instance is a second set of saved options for the same printer; listing it would repeat
    // the printer's name.
    for (int i = 0; i < count; ++i)
        if (dests[i].name && !dests[i].instance) names.emplace_back(dests[i].name);
    cups().cupsFreeDests(count, dests);
    return names;
}

std::string cups_default_media(const std::string& destination) {
    if (!cups_library()) return {};
    DestPtr dest = named_dest(destination);
    if (!dest) return {};
    const char* media = cups().cupsGetOption("media", dest->num_options, dest->options);
    return media ? media : "";
}

// The scheduler connection of one job, and what it needs to speak of it.
struct CupsJob::Connection {
    DestPtr dest;
    // The scheduler's own connection (CUPS_SERVER or the system's), which
    // also reaches the printers it shares from elsewhere.
    http_t* http = CUPS_HTTP_DEFAULT;
    // Owned here and freed in the destructor's body, which runs before `dest` is released.
    cups_dinfo_t* info = nullptr;
    std::string printer_uri;

    ~Connection() {
        if (info) cups().cupsFreeDestInfo(info);
    }

    // With job_id 0 the "job-id" attribute is left out, so the same request form serves for the
    // printer. The result may be null when no answer comes.
    IppPtr ask(ipp_op_t operation, int job_id, const char* const* wanted, int wanted_count) const {
        ipp_t* request = cups().ippNewRequest(operation);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri.c_str());
        if (job_id > 0) cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups().cupsUser());
        cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", wanted_count, nullptr,
                      wanted);
        // cupsDoRequest frees the request itself, so it is never put into an IppPtr; only the
        // response is owned.
        return IppPtr(cups().cupsDoRequest(http, request, "/"));
    }
};

std::unique_ptr<CupsJob> CupsJob::start(const std::string& destination, const std::string& title,
                                        JobLanguage language, std::string* reason) {
    if (!cups_library()) {
        *reason = "CUPS cannot be loaded";
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    connection->dest = named_dest(destination);
    if (!connection->dest) {
        *reason = destination.empty() ? "CUPS has no default printer" : "CUPS has no printer " + destination;
        // A missing printer and a scheduler that failed to answer both give a null destination. An
        // error status tells them apart and replaces the guess above. IPP statuses up to
        // IPP_STATUS_OK_EVENTS_COMPLETE are successes.
        if (cups().cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) *reason = last_error();
        return nullptr;
    }
    // The raw pointer stays good after `connection` is moved below, since the move hands over the
    // owner and not the object.
    cups_dest_t* dest = connection->dest.get();
    connection->info = cups().cupsCopyDestInfo(connection->http, dest);
    if (const char* uri = cups().cupsGetOption("printer-uri-supported", dest->num_options, dest->options))
        connection->printer_uri = uri;
    const std::string job_title = title.empty() ? screen_job_title : title;
    int job_id = 0;
    if (cups().cupsCreateDestJob(connection->http, dest, connection->info, &job_id, job_title.c_str(), 0, nullptr) >
            IPP_STATUS_OK_EVENTS_COMPLETE ||
        job_id <= 0) {
        *reason = last_error();
        return nullptr;
    }
    // From here the job exists at the scheduler. Wrapping it before the document starts lets every
    // later failure cancel it through the destructor. Plain `new` is needed because make_unique
    // cannot reach the private constructor.
    std::unique_ptr<CupsJob> job(new CupsJob(std::move(connection), job_id));
    const char* format = language == JobLanguage::postscript ? CUPS_FORMAT_POSTSCRIPT : CUPS_FORMAT_RAW;
    // The final 1 marks this as the job's last document. HTTP_STATUS_CONTINUE means the scheduler
    // is ready for the data.
    if (cups().cupsStartDestDocument(job->connection_->http, dest, job->connection_->info, job_id, job_title.c_str(), format,
                              0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
        *reason = last_error();
        // No document was started, so cancel() must not try to finish one.
        job->document_open_ = false;
        return nullptr;  // the job is cancelled as it goes
    }
    return job;
}

CupsJob::CupsJob(std::unique_ptr<Connection> connection, int job_id)
    : connection_(std::move(connection)), job_id_(job_id) {}

CupsJob::~CupsJob() {
    if (!settled_) cancel();
}

// An open document is ended first, because the connection is still in the middle of sending it and
// cannot carry the cancel request until then. Results are ignored: nothing more can be done for
// the job.
void CupsJob::cancel() {
    settled_ = true;
    if (document_open_) {
        document_open_ = false;
        cups().cupsFinishDestDocument(connection_->http, connection_->dest.get(), connection_->info);
    }
    cups().cupsCancelDestJob(connection_->http, connection_->dest.get(), job_id_);
}

// A failed write leaves the document open and the job unsettled, so destroying the object ends the
// document and cancels the job.
bool CupsJob::write(std::span<const uint8_t> bytes, std::string* reason) {
    if (!document_open_) return false;
    if (cups().cupsWriteRequestData(connection_->http, reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
        HTTP_STATUS_CONTINUE)
        return true;
    *reason = last_error();
    return false;
}

bool CupsJob::finish(std::chrono::milliseconds limit, const std::function<bool()>& give_up, std::string* reason) {
    if (!document_open_) return false;
    // Cleared before the call, so that a failure here does not make cancel() finish the document a
    // second time.
    document_open_ = false;
    if (cups().cupsFinishDestDocument(connection_->http, connection_->dest.get(), connection_->info) >
        IPP_STATUS_OK_EVENTS_COMPLETE) {
        *reason = last_error();
        return false;
    }
    static const char* const job_wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    static const char* const printer_wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons"};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Asked anew each round; the previous answer was freed at the end of its round.
        IppPtr job = connection_->ask(IPP_OP_GET_JOB_ATTRIBUTES, job_id_, job_wanted, 3);
        // An answer with an error status (a job not found, not allowed) is no state.
        if (!job || cups().ippGetStatusCode(job.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
            *reason = last_error();
            return false;
        }
        const int state = enum_of(job.get(), "job-state");
        const std::string job_reasons = reasons_of(job.get(), "job-state-reasons");
        const std::string job_message = text_of(job.get(), "job-printer-state-message");
        switch (state) {
            case IPP_JSTATE_PROCESSING:
            case IPP_JSTATE_COMPLETED:
                // Settled means the destructor leaves the job to print. Processing is enough: the
                // wait is for CUPS to take the job, not for the paper.
                settled_ = true;
                return true;
            case IPP_JSTATE_HELD:
                *reason = said("", job_reasons, "the job is held");
                // settled_ stays false, so a held job is cancelled with the object and cannot
                // print later, after the caller was told it failed.
                return false;
            case IPP_JSTATE_STOPPED:
            case IPP_JSTATE_CANCELED:
            case IPP_JSTATE_ABORTED:
                *reason = said(job_message, job_reasons, "CUPS did not print the job");
                settled_ = true;
                return false;
            default:
                break;  // pending: what of the printer?
        }
        IppPtr printer = connection_->ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, printer_wanted, 3);
        // No answer counts as state 0, neither stopped nor processing, so the loop just asks
        // again.
        const int printer_state = printer ? enum_of(printer.get(), "printer-state") : 0;
        if (printer_state == IPP_PSTATE_STOPPED) {
            *reason = said(text_of(printer.get(), "printer-state-message"),
                           reasons_of(printer.get(), "printer-state-reasons"), "the printer is stopped");
            // "paused" is a bare keyword that says little to a user, so the plain sentence
            // replaces it.
            if (*reason == "paused") *reason = "the printer is stopped";
            return false;
        }
        // Queued behind another job on a working printer: CUPS has it.
        if (printer_state == IPP_PSTATE_PROCESSING) {
            // The job itself is still pending, but it must survive this object to get its turn.
            settled_ = true;
            return true;
        }
        // Tested after the questions, so even a limit of 0 gets one full round. An idle printer
        // with a pending job also comes here and is asked again until the limit.
        if (std::chrono::steady_clock::now() >= deadline) {
            *reason = "CUPS did not start the job in time";
            return false;
        }
        // An empty give_up means the wait cannot be cut short. As with the deadline, the job is
        // left unsettled and the destructor cancels it.
        if (give_up && give_up()) {
            *reason = "the job was stopped";
            return false;
        }
        ::poll(nullptr, 0, state_poll_ms);
    }
}

}  // namespace machine::dos
