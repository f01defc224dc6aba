// kivbooks played from a script: `kivbooks --play SCRIPT [BOOK]` runs the lines of every program's
// player (platform/ui/ScriptPlayer.h) in kivbooks' windows, and
//   slip N                      a click on the journal's row of slip number N (scrolled to it)
// then ends. BOOK is opened first, as the command line opens it.
#pragma once

#include "platform/rtl/SysUtils.h"

// Starts kivbooks, shows its main window and plays the script; answers the exit status
// (0: every line ran).
int PlayKivBooks(const String& ScriptFile, const String& BookFile);
