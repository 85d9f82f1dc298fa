#pragma once
// DOS handle-based file services (interrupt 21h 3Ch-42h, 44h) over host files
// and the devices. Handles 0-4 are predefined: 0 CON in, 1 CON out, 2 CON err,
// 3 AUX (COM1), 4 PRN. 0 is never handed out for a new file.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/devices.h"
#include "machine/dos/drive_map.h"
#include "machine/dos/file_identity.h"
#include "machine/dos/names.h"
#include "machine/dos/own_files.h"
#include "machine/dos/trash.h"

namespace machine::dos {

// Device information word of IOCTL 4400h.
namespace device_info {
constexpr uint16_t is_device = 0x80;
constexpr uint16_t raw = 0x20;
}  // namespace device_info

enum class OpenAccess : uint8_t { read = 0, write = 1, read_write = 2 };

// Where a seek counts from: the values of function 42h's AL, which a caller
// may also give as a bare number (the others are refused).
enum SeekOrigin : uint8_t { from_start = 0, from_current = 1, from_end = 2 };

class DosFiles {
public:
    static constexpr int max_handles = 40;  // FILES=40

    DosFiles(DriveMap drives, DeviceRoutes routes, TrashSettings trash = {});
    ~DosFiles();

    // An installed program's data folder (share/pixmate): a file opened for
    // reading by a bare name (no drive, no folder), such as the logo or the
    // Hercules font file, that the current directory lacks is read from
    // there. Nothing is ever written there.
    void set_data_folder(const std::string& folder);
    // The menu shell's logo is its own: with `first`, a bare name the data
    // folder holds is read from there even when the current directory holds
    // a file of that name (a picture of the user's).
    void read_data_folder_first(bool first) { data_first_ = first; }

    // Where the program's own files live (own_files.h).
    void set_own_file_places(OwnFilePlaces places) { own_places_ = std::move(places); }
    const OwnFilePlaces& own_file_places() const { return own_places_; }

    // Open (3Dh): mode bits 0-2 are the access (0 read, 1 write, 2 both); sharing bits are accepted.
    uint16_t open(std::string_view name, uint8_t mode, DosError* error);
    // Create (3Ch): creates or truncates a file; a device name opens the device.
    uint16_t create(std::string_view name, uint16_t attributes, DosError* error);
    // Create for a print job's output: a file that is one of `refused`, or
    // that a handle here holds open (the picture being printed), is refused
    // with access denied and left as it was, byte for byte.
    uint16_t create_output(std::string_view name, std::span<const FileIdentity> refused, DosError* error);
    bool close(uint16_t handle, DosError* error);
    // Returns the count read (0 at end of file); on error 0 and `error` set.
    std::size_t read(uint16_t handle, std::span<uint8_t> buffer, DosError* error);
    std::size_t write(uint16_t handle, std::span<const uint8_t> bytes, DosError* error);
    // Seek (42h): origin 0 start, 1 current, 2 end. A position before the start is refused.
    bool seek(uint16_t handle, int32_t offset, int origin, uint32_t* new_position, DosError* error);
    // IOCTL 4400h / 4401h.
    bool get_device_info(uint16_t handle, uint16_t* info, DosError* error);
    bool set_device_info(uint16_t handle, uint16_t info, DosError* error);
    // Delete (41h).
    bool remove(std::string_view name, DosError* error);
    // Delete into the desktop's trash (trash.h); `error` is set unless the
    // file was trashed. Nothing is removed here when no trash can be had.
    TrashOutcome move_to_trash(std::string_view name, DosError* error);
    // Output status (IOCTL 4407h) at the start of a print job: a device's host
    // end is readied (DeviceSinks::ready); a file is always ready.
    bool prepare_output(uint16_t handle, DosError* error);
    // False when a device's host end has failed since it was readied.
    bool output_intact(uint16_t handle);
    // Network print-stream end (interrupt 2Ah AX=0603h); false when a
    // device's host end or its spooler failed.
    bool end_print_stream();

    DriveMap& drives() { return drives_; }
    const DriveMap& drives() const { return drives_; }
    DeviceSinks& sinks() { return sinks_; }

private:
    struct OpenFile;
    OpenFile* lookup(uint16_t handle, DosError* error);
    // Create (3Ch), refusing the existing files `refuses` names.
    template <typename Refuses>
    uint16_t create_file(std::string_view name, const Refuses& refuses, DosError* error);
    bool holds_open(const FileIdentity& identity) const;
    // Puts an open file in the first free handle from 5 up.
    uint16_t install(std::unique_ptr<OpenFile> file, DosError* error);
    // Where a bare name that the current directory lacks is read from.
    std::optional<Resolved> data_file(std::string_view name) const;
    DriveMap drives_;
    std::optional<DriveMap> data_drive_;
    bool data_first_ = false;
    OwnFilePlaces own_places_;
    DeviceSinks sinks_;
    TrashSettings trash_;
    std::vector<std::unique_ptr<OpenFile>> table_;
};

}  // namespace machine::dos
