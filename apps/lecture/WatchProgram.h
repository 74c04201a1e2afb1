#pragma once
// The broadcast viewer as a ready program: the TovikProj control made from its library, set up,
// shown in a window with the viewer's keys and started; shared by lecture watch and the
// demonstration.
#include <string>

#include "apps/lecture/ReadyProgram.h"

namespace lecture {

struct RWatchOptions {
  std::string Config;        // live: the configuration document's address
  std::string Media, Index;  // on demand: the media and the index
  std::string Screenshot;
  std::string Script;  // a host script to run once the viewing started; the run ends after it
  int Mode = 2;
  int Skin = 0;
  int VideoAlign = 1;
  bool Stretch = false;
  int RewindMinutes = 0;  // live: the screen's pictures kept to look back at; 0 keeps none
  double Seconds = -1;    // below 0: until the window is closed
};

// Runs the viewing in program's application and returns the exit status; messages on standard
// error begin with "lecture " and command.
int RunWatch(TQtProgram& program, const RWatchOptions& options, const std::string& command);

}  // namespace lecture
