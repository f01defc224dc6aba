// kivdesigner --monkey: a seeded run of random input on the designer's window (see
// platform/ui/Monkey.h), with the designer's own work among it as the script player does it —
// components placed, selected, moved, sized, deleted, cut and pasted, undone and redone, values
// typed into the inspector, modules saved, closed and opened again. Every file it saves is kept
// beside the others, so that each can be read back afterwards.
#pragma once

#include "designer/DesignerWindow.h"

struct TDesignerMonkey {
  uint64_t Seed = 1;
  int Events = 1000;
  // Where the run saves (its file dialogs answer with files here) and keeps each version saved,
  // as saves/EVENT-FILE.
  String Dir;
  // Every event, a line each (empty: none).
  String LogFile;
};

// Opens Files, runs the monkey until its last event, then ends the window session. Answers the
// exit status: 0 when the run came to its end, 1 when it could not start.
int RunDesignerMonkey(TDesignerWindow* Window, const TDesignerMonkey& Run, const std::vector<String>& Files);
