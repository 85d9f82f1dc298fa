#pragma once
// The engine's entries with C linkage. Each takes a NUL-terminated command
// string and returns the result string, valid until the next call; an entry
// that gives no value returns an empty string.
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
