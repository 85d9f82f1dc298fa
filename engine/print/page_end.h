#pragma once
// The ends of a printed page in PCL colour and PostScript, for the drivers
// and the page-end entries (the LaserJet's is laserjet_page_end, laserjet.h).

namespace engine {

// PCL colour page end: a form feed.
void pcl_colour_page_end();
// PostScript page end: "showpage" and CR LF, then the trailer of the
// document whose page it ends.
void postscript_page_end();

}  // namespace engine
