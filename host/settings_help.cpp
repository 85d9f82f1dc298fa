/*
 * Holds the help text for the environment settings as one string, put together from adjacent
 * literals.
 */
#include "host/settings_help.h"

namespace host {

// The header's extern declaration gives this const pointer external linkage; without that include
// it would be private to this file and its users would not link. Each line ends in its own \n,
// since the literals are joined with nothing between them. The defaults are plain text, not taken
// from the code: the 100 for ESCDELAY repeats escape_delay_ms in host/term.cpp, and "off" for
// PIXMATE_SOUND is the word sound_wanted compares with, so both places change together.
const char* const settings_help =
    "settings (environment):\n"
    "  PIXMATE_DRIVES   DOS drives on host folders, \"C=/srv/pics;D=/mnt/usb\"\n"
    "                   (default: C: is the current directory)\n"
    "  PIXMATE_VIDEO    display adapter family[:chipset[:KB]], family one of\n"
    "                   svga vga ega mcga cga herc mda none (default svga:14:1024)\n"
    "  PIXMATE_XMS_KB   extended memory in KB, 0 to 65535; 0: no XMS driver (default 32768)\n"
    "  PIXMATE_EMS_KB   expanded memory in KB, 0 to 32768; 0: no EMS manager (default 8192)\n"
    "  PIXMATE_MOUSE    none: no mouse driver\n"
    "  PIXMATE_PRN      where the printer goes: a file (appended to), a device node\n"
    "                   or \"|command\" (default PRN.OUT in the current directory)\n"
    "  PIXMATE_LPT1..PIXMATE_LPT3, PIXMATE_COM1..PIXMATE_COM4\n"
    "                   where each port goes (default LPT1.OUT ... COM4.OUT)\n"
    "  PIXMATE_SOUND    off: no tones in the window, no bell in the terminal\n"
    "  PIXMATE_PRINT_TIMEOUT\n"
    "                   seconds, 1 to 3600, a printer or spooler may take no byte\n"
    "                   before the job gives up (default 30)\n"
    "  PIXMATE_SPOOLER_LOG\n"
    "                   where a spooler's error output goes when standard error is a\n"
    "                   terminal (default SPOOLER.LOG in the current directory)\n"
    "  PIXMATE_TRASH    off: Ctrl+F5 deletes for good (default: into the desktop's\n"
    "                   trash, $XDG_DATA_HOME/Trash or the file system's .Trash-UID)\n"
    "  ESCDELAY         milliseconds the rest of an escape sequence may take in a\n"
    "                   terminal before Esc counts as the key (default 100)\n";

}  // namespace host
