#include "frontend/toolkit/memory_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace frontend::toolkit {

namespace {

using Bytes = std::shared_ptr<std::string>;

std::map<std::string, Bytes>& store() {
    static std::map<std::string, Bytes> files;
    return files;
}

std::function<bool(const std::string&)>& refusal() {
    static std::function<bool(const std::string&)> refused;
    return refused;
}

// One open held file for shapelib; keeps its bytes alive even when the name
// is removed or replaced meanwhile.
struct OpenHeldFile {
    Bytes bytes;
    SAOffset position = 0;
};

OpenHeldFile* held(SAFile file) { return reinterpret_cast<OpenHeldFile*>(file); }

SAFile open_held(const char* name, const char* access) {
    Bytes bytes;
    if (access[0] == 'w') {
        bytes = std::make_shared<std::string>();
        store()[name] = bytes;
    } else {
        auto found = store().find(name);
        if (found == store().end()) return nullptr;
        bytes = found->second;
    }
    return reinterpret_cast<SAFile>(new OpenHeldFile{std::move(bytes), 0});
}

SAOffset read_held(void* into, SAOffset size, SAOffset count, SAFile file) {
    OpenHeldFile* open = held(file);
    if (size == 0 || open->position >= open->bytes->size()) return 0;
    SAOffset whole = std::min<SAOffset>(count, (open->bytes->size() - open->position) / size);
    std::memcpy(into, open->bytes->data() + open->position, whole * size);
    open->position += whole * size;
    return whole;
}

SAOffset write_held(void* from, SAOffset size, SAOffset count, SAFile file) {
    OpenHeldFile* open = held(file);
    SAOffset length = size * count;
    if (open->bytes->size() < open->position + length) open->bytes->resize(open->position + length);
    std::memcpy(open->bytes->data() + open->position, from, length);
    open->position += length;
    return count;
}

SAOffset seek_held(SAFile file, SAOffset offset, int whence) {
    OpenHeldFile* open = held(file);
    SAOffset base = whence == SEEK_CUR ? open->position : whence == SEEK_END ? open->bytes->size() : 0;
    open->position = base + offset;
    return 0;
}

SAOffset tell_held(SAFile file) { return held(file)->position; }

int flush_held(SAFile) { return 0; }

int close_held(SAFile file) {
    delete held(file);
    return 0;
}

int remove_held(const char* name) { return store().erase(name) == 1 ? 0 : -1; }

void ignore_error(const char*) {}

double text_to_number(const char* text) { return std::atof(text); }

}  // namespace

namespace memory_files {

bool holds(const std::string& host_path) { return store().count(host_path) == 1; }

std::optional<std::string> read(const std::string& host_path) {
    auto found = store().find(host_path);
    if (found == store().end()) return std::nullopt;
    return *found->second;
}

void write(const std::string& host_path, std::string bytes) {
    store()[host_path] = std::make_shared<std::string>(std::move(bytes));
}

void remove(const std::string& host_path) { store().erase(host_path); }

bool rename(const std::string& from, const std::string& to) {
    auto found = store().find(from);
    if (found == store().end()) return false;
    Bytes bytes = found->second;
    store().erase(found);
    store()[to] = std::move(bytes);
    return true;
}

void clear() { store().clear(); }

SAHooks* dbf_hooks() {
    static SAHooks hooks = [] {
        SAHooks made{};
        made.FOpen = open_held;
        made.FRead = read_held;
        made.FWrite = write_held;
        made.FSeek = seek_held;
        made.FTell = tell_held;
        made.FFlush = flush_held;
        made.FClose = close_held;
        made.Remove = remove_held;
        made.Error = ignore_error;
        made.Atof = text_to_number;
        return made;
    }();
    return &hooks;
}

}  // namespace memory_files

void refuse_host_writes(std::function<bool(const std::string& host_path)> refused) {
    refusal() = std::move(refused);
}

bool host_writes_refused(const std::string& host_path) { return refusal() && refusal()(host_path); }

}  // namespace frontend::toolkit
