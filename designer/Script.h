// A session played from a file: `kivdesigner --play SCRIPT [FORM]...` runs the script's lines one
// after the other in the designer's window, each as the person's input would reach the designer
// (clicks and drags on the designed form, keys, menu entries, values typed into the inspector,
// and the lines of every program's player, platform/ui/ScriptPlayer.h), then ends. What tests and
// demonstrations use to drive the program as shipped.
#pragma once

#include "designer/DesignerWindow.h"

// Runs the script; answers the program's exit status (0: every line ran). A line that cannot run
// is told on stderr with the script's name and the line's number, and ends the play.
// Files are opened first, as the command line names them.
int PlayScript(TDesignerWindow* Window, const String& ScriptFile, const std::vector<String>& Files = {});

// One line of a script, run as PlayScript runs it but without its answers: boxes show and file
// dialogs open as the caller has them (a monkey run answers them with its own input). Raises with
// what could not run.
void PlayLine(TDesignerWindow* Window, const String& Line);
