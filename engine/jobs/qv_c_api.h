#pragma once
// The engine's entries with C linkage, the only symbols libqv.so exports
// (version node QV_1.0, SONAME libqv.so.1).
//
// Each entry takes a NUL-terminated command string and returns the result
// string; NULL is taken as the empty string, and an entry that gives no value
// (identification with an argument of 256 characters or more) returns "".
//
// Threads: any thread may call any entry at any time. The calls share one
// engine: its state between calls (the video mode, the mouse pointer, a kept
// font, memory images, the output device), the emulated machine (screen,
// keyboard, memory, drives and printers) and the process's current folder,
// which is drive C: unless PIXMATE_DRIVES says otherwise. So the entries take
// one lock for the whole call: calls run one at a time, each a complete job,
// and a call waits while another thread's job (a slide-show view, a print to
// a slow spooler) runs. What a job changes is seen by the next call from any
// thread.
//
// The result string belongs to the calling thread: it stays valid and
// unchanged until that same thread's next call to any entry, or until the
// thread ends. Other threads' calls never touch it, so a thread may read its
// result while others call; hand it to another thread as a copy.
#ifdef __cplusplus
extern "C" {
#endif

const char* QV_ANY(const char* arg);
const char* QV_PCX(const char* arg);
const char* QV_DCX(const char* arg);
const char* QV_CLEAR(const char* arg);
const char* QV_ANYID(const char* arg);
const char* QV_PCXID(const char* arg);
const char* QV_DCXID(const char* arg);
const char* QV_TEXT(const char* arg);
const char* QV_CARD(const char* arg);
const char* QV_MEMFREE(const char* arg);
const char* QV_MEMINFO(const char* arg);
const char* QV_MOUSE(const char* arg);
const char* QV_PRANY(const char* arg);
const char* QV_PREJECT(const char* arg);
const char* QV_PRFLUSH(const char* arg);
const char* QV_PSTEXT(const char* arg);

#ifdef __cplusplus
}
#endif
