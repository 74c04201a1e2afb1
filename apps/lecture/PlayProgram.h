#pragma once
// The recorded player as a ready program: the KalvoraPlayer control made from its library, shown
// in a window titled with the courseware's name with the transport bar and the viewer's keys, the
// courseware opened and played from the place kept last time; shared by lecture play and the
// demonstration.
#include <string>

#include "apps/lecture/ReadyProgram.h"

namespace lecture {

struct RPlayOptions {
  std::string In;     // a courseware file or an http:// address
  std::string Live;   // the live media address: a live courseware
  std::string Media;  // the media root of an on-demand courseware
  std::string Screenshot;
  std::string Script;  // a host script to run once the courseware plays; the run ends after it
  int ShowMode = 0;
  double Seconds = -1;     // below 0: until the window is closed
  bool FromStart = false;  // start at the beginning rather than where the viewer stopped last time
  bool KeepPlace = true;   // keep where the viewer stops, for the next run
};

// Plays the courseware in program's application and returns the exit status. local is the file the
// control opens when In is not an address (the container packed from a document, or In itself);
// messages on standard error begin with "lecture " and command.
int RunPlay(TQtProgram& program, const RPlayOptions& options, const std::string& local,
            const std::string& command);

}  // namespace lecture
