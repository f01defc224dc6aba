// LedgerBrowser [BOOK]: the sample program. It shows the asset accounts of a book as a tree, the
// journal lines, balance and name of the account picked, and the depreciation of a depreciable
// asset. Without BOOK it opens the book its data module names.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ui/Forms.h"
#include "sample/Browser.h"

namespace {
const char Usage[] =
    "usage: LedgerBrowser [BOOK]\n"
    "Shows the asset accounts of BOOK (a data file: a name ending in .txt is the text form, any\n"
    "other the resource form). Without BOOK, the sample book installed with the program.\n";
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc > 2 || (argc == 2 && (argv[1][0] == '\0' || (argv[1][0] == '-' && argv[1][1] != '\0')))) {
    std::fputs(Usage, stderr);
    return 2;
  }
  // Without a display the toolkit would end the program with a fatal message of its own.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "LedgerBrowser: there is no display to open the window on (DISPLAY is not set)\n");
    return 1;
  }
  try {
    StartLedgerBrowser(argc == 2 ? String(argv[1]) : String());
  } catch (const Exception& E) {
    // What the data module or a form raised while it was read ends the start-up: told in a box,
    // and on stderr for whoever started the program from a terminal.
    std::fprintf(stderr, "LedgerBrowser: %s\n", E.Message().c_str());
    Application->ShowException(E);
    EndWindowSession();
    return 1;
  }
  Application->Run();
  // The forms go while the descriptions of their classes, statics of this program, still exist.
  EndWindowSession();
  return 0;
}
