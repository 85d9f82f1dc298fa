#pragma once
// Whether the hosts sound the machine's speaker: PIXMATE_SOUND=off silences
// the window's square wave and the terminal's bell alike.
namespace host {

bool sound_wanted();

}  // namespace host
