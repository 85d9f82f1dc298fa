/*
 * Gives every engine entry a C function that does nothing but pass its argument to `call`. There
 * the entry runs under one process-wide lock, and its value lands in a string the calling thread
 * owns, so the returned pointer needs no lock to read.
 */
#include "engine/jobs/qv_c_api.h"

#include <mutex>
#include <new>
#include <string>

#include "engine/base/result_codes.h"
#include "engine/jobs/entries.h"

namespace {

// One engine and one machine behind every entry: one job at a time.
std::mutex& engine_lock() {
    // Constructed on first use, which C++ makes safe even when two threads make the first call
    // together.
    static std::mutex lock;
    return lock;
}

// Each thread's last result, kept until that thread's next call.
std::string& last_result() {
    thread_local std::string result;
    return result;
}

const char* call(engine::EntryFunction entry, const char* arg) {
    std::string& result = last_result();
    try {
        // Scoped to the try block, so the lock is released before the result is returned and also
        // when the entry throws.
        std::lock_guard<std::mutex> one_job(engine_lock());
        result = entry(arg ? arg : "").value_or("");
    } catch (const std::bad_alloc&) {
        // No C caller can catch it: the job ran out of memory.
        static const std::string out_of_memory = engine::two_digit(engine::rc_memory);
        // Shared by all threads but never changed once built, so it needs no lock, and the
        // thread's own string is not touched.
        return out_of_memory.c_str();
    }
    return result.c_str();
}

}  // namespace

extern "C" {

const char* QV_ANY(const char* arg) { return call(engine::QV_ANY, arg); }
const char* QV_PCX(const char* arg) { return call(engine::QV_PCX, arg); }
const char* QV_DCX(const char* arg) { return call(engine::QV_DCX, arg); }
const char* QV_CLEAR(const char* arg) { return call(engine::QV_CLEAR, arg); }
const char* QV_ANYID(const char* arg) { return call(engine::QV_ANYID, arg); }
const char* QV_PCXID(const char* arg) { return call(engine::QV_PCXID, arg); }
const char* QV_DCXID(const char* arg) { return call(engine::QV_DCXID, arg); }
const char* QV_TEXT(const char* arg) { return call(engine::QV_TEXT, arg); }
const char* QV_CARD(const char* arg) { return call(engine::QV_CARD, arg); }
const char* QV_MEMFREE(const char* arg) { return call(engine::QV_MEMFREE, arg); }
const char* QV_MEMINFO(const char* arg) { return call(engine::QV_MEMINFO, arg); }
const char* QV_MOUSE(const char* arg) { return call(engine::QV_MOUSE, arg); }
const char* QV_PRANY(const char* arg) { return call(engine::QV_PRANY, arg); }
const char* QV_PREJECT(const char* arg) { return call(engine::QV_PREJECT, arg); }
const char* QV_PRFLUSH(const char* arg) { return call(engine::QV_PRFLUSH, arg); }
const char* QV_PSTEXT(const char* arg) { return call(engine::QV_PSTEXT, arg); }

}  // extern "C"
