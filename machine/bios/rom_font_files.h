#pragma once
// The console font files each ROM font is taken from, in the order they are
// asked for a character: the first is a Latin-1 font, the others fill in the
// box drawing, block and Greek characters of code page 437. The build reads
// these names too: a file that is absent stops the configuration.
#include <initializer_list>

namespace machine::bios {

constexpr std::initializer_list<const char*> rom_font_files16 = {"default8x16.psf.gz", "lat1-16.psf.gz"};
constexpr std::initializer_list<const char*> rom_font_files14 = {"lat1-14.psf.gz", "Cyr_a8x14.psf.gz",
                                                                 "iso07.f14.psf.gz", "LatArCyrHeb-14.psf.gz"};
constexpr std::initializer_list<const char*> rom_font_files8 = {"lat1-08.psf.gz", "Cyr_a8x8.psf.gz",
                                                                "iso07.f08.psf.gz", "LatArCyrHeb-08.psf.gz"};

}  // namespace machine::bios
