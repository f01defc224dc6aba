// kivbooks: a small business's books in a window. `kivbooks [BOOK]` opens the book given, or
// starts without one (File > New or Open).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "books/Books.h"
#include "platform/ui/Forms.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
    std::fprintf(argc > 2 ? stderr : stdout, "usage: kivbooks [BOOK]\n");
    return argc > 2 ? 2 : 0;
  }
  // Without a display the toolkit would end the program with a fatal message of its own.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "kivbooks: there is no display to open the window on (DISPLAY is not set)\n");
    return 1;
  }
  try {
    StartKivBooks(argc == 2 ? String(argv[1]) : String());
  } catch (const Exception& E) {
    Application->ShowException(E);
    EndWindowSession();
    return 1;
  }
  Application->Run();
  EndWindowSession();
  return 0;
}
