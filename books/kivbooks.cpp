// kivbooks: a small business's books in a window. `kivbooks [BOOK]` opens the book given, or
// starts without one (File > New or Open); with --play, a scripted session.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "books/Books.h"
#include "books/BooksPlayer.h"
#include "platform/ui/Forms.h"

namespace {
constexpr const char* Usage =
    "usage: kivbooks [--play SCRIPT] [BOOK]\n"
    "Keeps a small business's books in a window; opens BOOK (resource or text form) when given.\n"
    "  --play SCRIPT  run the session SCRIPT holds in the windows (keys and text typed, clicks,\n"
    "                 menu entries, boxes answered, files chosen; see the README), then exit:\n"
    "                 0 when every line ran, 1 when one could not (its line told on stderr)\n"
    "  --help         show this help\n";
}  // namespace

int main(int argc, char** argv) {
  String Book, Script;
  bool Play = false;
  for (int I = 1; I < argc; ++I) {
    String A = argv[I];
    if (A == "--help" || A == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (A == "--play" && I + 1 < argc && !Play) {
      Script = argv[++I];
      Play = true;
    } else if (A == "--play" || (A.size() > 1 && A[0] == '-' && A != "--") || !Book.empty()) {
      std::fprintf(stderr, "kivbooks: %s: %s\n%s", A.c_str(),
                   A == "--play"  ? (Play ? "given twice" : "needs a SCRIPT")
                   : Book.empty() ? "unknown option"
                                  : "only one BOOK",
                   Usage);
      return 2;
    } else if (A == "--") {
      if (I + 1 < argc) Book = argv[++I];
    } else {
      Book = A;
    }
  }
  // Without a display the toolkit would end the program with a fatal message of its own.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "kivbooks: there is no display to open the window on (DISPLAY is not set)\n");
    return 1;
  }
  int Status = 0;
  try {
    if (Play) {
      Status = PlayKivBooks(Script, Book);
      EndWindowSession();
      return Status;
    }
    StartKivBooks(Book);
  } catch (const Exception& E) {
    Application->ShowException(E);
    EndWindowSession();
    return 1;
  }
  Application->Run();
  EndWindowSession();
  return 0;
}
