#pragma once
// Where the front end's prints go and on what paper: the standard printer's
// route (a file, a spooler, a CUPS queue) in the panel's words, the paper
// the system prints on, and the print switch that names it.
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// "PRN.OUT", "CUPS OFFICE", "|lp -o raw": where the standard printer goes now.
std::string print_destination_text();
// The system's paper in the panel's words ("A4"), "LETTER" when it names none.
std::string paper_text();
// The paper switch for a print command string: " /PS26" for A4, "" for
// letter (the print job's own default) and for a paper it has no code for.
std::string paper_switch();
// The paper switch for a paper name ("a4", "legal", ...); "" as above.
std::string paper_switch_for(std::string_view paper);
// Where the last print stream that went to a file went, or "".
std::string printed_to_file();

// A printer destination the user may choose, as PRDEST keeps it ("FILE",
// "CUPS:" + queue) and as the menu shows it.
struct DestinationChoice {
    std::string value;
    std::string prompt;
};
// The default file, then every queue CUPS knows.
std::vector<DestinationChoice> destination_choices();
// True when the environment names the printer's destination, which a
// choice does not override.
bool destination_set_by_environment();
// Sends the standard printer where PRDEST says; "" leaves it as set up.
void use_destination(const std::string& PRDEST);

}  // namespace frontend
