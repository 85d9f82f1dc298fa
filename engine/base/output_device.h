#pragma once
// The output device that print jobs write to: a printer, a file or a
// spooler, gathered in large writes, with what became of the job's output.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

constexpr uint16_t standard_printer_handle = 4;
std::string_view current_output_name();
int current_output_handle();  // 4 standard printer, -1 failed open, else an opened handle
// Opens the output and starts a print job on it: the device is readied at
// once (a missing spooler, an uncreatable file, one of the program's own
// files or the picture being printed fails here, nothing written).
bool output_open(std::string_view name);
// Starts a print job on the current output without opening it (page ends).
void output_begin_job();
// Which stream of bytes the output writes: the same while the printer ("prn")
// goes on taking the jobs of one network print stream; another for each
// output a job creates (a /PR file or device), after a job whose output was
// lost, and once that stream ends (a spooler then has its job whole).
uint32_t output_stream_number();

// What became of the current job's output. After a write error, a short
// write, a spooler that ended, or a write given up the job's output is lost
// (or stopped, when the user pressed Esc while the device took nothing);
// nothing more is written until the next job starts.
enum class OutputState : uint8_t { intact, lost, stopped };
OutputState output_state();
// The job's answer: 60 when its output was lost, 20 when it was stopped,
// otherwise `result`.
int16_t output_outcome(int16_t result);
void output_reset();
void output_name_reset();
void output_raw(bool on);
// Count 0 writes the NUL-terminated text; a positive count exactly that many bytes.
std::size_t output_write(const char* text, std::size_t count = 0);
std::size_t output_write(std::span<const uint8_t> bytes);
void output_byte(uint8_t byte);
// Hands the gathered bytes to the device; done by output_reset, output_raw
// and output_flush_network, so only writers outside a print job call it.
void output_flush();
// Ends the network print stream, which submits piped jobs; false (and the
// job's output lost) when a spooler failed, left bytes of its job unread or
// ended with a status other than 0.
bool output_flush_network();
// Titles the print stream that starts next: the picture's name, the last
// part of its DOS name ("PHOTO.GIF" of "C:\PICS\PHOTO.GIF").
void output_job_title(std::string_view picture_name);
// The language of the print stream that starts next, for a printing system
// that takes PostScript as PostScript and PCL raw.
void output_job_language(bool postscript);

// Back to a freshly started engine's output device: no job left unfinished,
// the device closed, no name.
void reset_output_device();

}  // namespace engine
