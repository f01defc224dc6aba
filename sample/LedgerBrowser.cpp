// LedgerBrowser: the sample program. It shows the asset accounts of its book as a tree, the journal
// lines, balance and name of the account picked, and the depreciation of a depreciable asset.
#include <cstdio>
#include <cstdlib>

#include "platform/ui/Forms.h"
#include "sample/Browser.h"

int main() {
  // Without a display the toolkit would end the program with a fatal message of its own.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "LedgerBrowser: there is no display to open the window on (DISPLAY is not set)\n");
    return 1;
  }
  try {
    StartLedgerBrowser();
  } catch (const Exception& E) {
    // What the data module or a form raised while it was read ends the start-up.
    Application->ShowException(E);
    EndWindowSession();
    return 1;
  }
  Application->Run();
  // The forms go while the descriptions of their classes, statics of this program, still exist.
  EndWindowSession();
  return 0;
}
