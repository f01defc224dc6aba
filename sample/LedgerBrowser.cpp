// LedgerBrowser [BOOK]: the sample program. It shows the asset accounts of a book as a tree, the
// journal lines, balance and name of the account picked, and the depreciation of a depreciable
// asset. Without BOOK it opens the book its data module names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/ui/Forms.h"
#include "platform/ui/Monkey.h"
#include "sample/Browser.h"

namespace {
const char Usage[] =
    "usage: LedgerBrowser [BOOK]\n"
    "       LedgerBrowser --monkey SEED [--events N] [--monkey-log FILE] [BOOK]\n"
    "Shows the asset accounts of BOOK (a data file: a name ending in .txt is the text form, any\n"
    "other the resource form). Without BOOK, the sample book installed with the program.\n"
    "  --monkey SEED      a test run: N random clicks, drags, keys and typed text (1000 by\n"
    "                     default) from the seed SEED, boxes answered or escaped among them; then\n"
    "                     the program ends. Nothing is saved, as ever.\n"
    "  --monkey-log FILE  every event of the run, a line each\n";

bool Number(const char* Text, uint64_t& Out) {
  if (!*Text) return false;
  char* End = nullptr;
  Out = std::strtoull(Text, &End, 10);
  return *End == '\0' && Text[0] != '-';
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(Usage, stdout);
    return 0;
  }
  bool Monkey = false;
  uint64_t Seed = 0, Events = 1000;
  String Book, Log;
  int Books = 0;
  for (int I = 1; I < argc; ++I) {
    const char* A = argv[I];
    bool Value = I + 1 < argc;
    if (!std::strcmp(A, "--monkey") && Value && Number(argv[I + 1], Seed)) {
      Monkey = true;
      ++I;
    } else if (!std::strcmp(A, "--events") && Value && Number(argv[I + 1], Events) && Events <= 100000000) {
      ++I;
    } else if (!std::strcmp(A, "--monkey-log") && Value && argv[I + 1][0]) {
      Log = argv[++I];
    } else if (A[0] == '\0' || (A[0] == '-' && A[1] != '\0') || ++Books > 1) {
      std::fputs(Usage, stderr);
      return 2;
    } else {
      Book = A;
    }
  }
  if (!Monkey && (argc > 2 || !Log.empty())) {
    std::fputs(Usage, stderr);
    return 2;
  }
  // Without a display the toolkit would end the program with a fatal message of its own.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "LedgerBrowser: there is no display to open the window on (DISPLAY is not set)\n");
    return 1;
  }
  try {
    StartLedgerBrowser(Book);
  } catch (const Exception& E) {
    // What the data module or a form raised while it was read ends the start-up: told in a box,
    // and on stderr for whoever started the program from a terminal.
    std::fprintf(stderr, "LedgerBrowser: %s\n", E.Message().c_str());
    Application->ShowException(E);
    EndWindowSession();
    return 1;
  }
  std::unique_ptr<std::ofstream> LogFile;
  if (Monkey) {
    if (!Log.empty()) {
      LogFile = std::make_unique<std::ofstream>(Log, std::ios::trunc);
      if (!*LogFile) {
        std::fprintf(stderr, "LedgerBrowser: cannot write %s\n", Log.c_str());
        EndWindowSession();
        return 1;
      }
    }
    std::fprintf(stderr, "LedgerBrowser: monkey seed %llu, %llu events\n",
                 static_cast<unsigned long long>(Seed), static_cast<unsigned long long>(Events));
    TMonkeyOptions O;
    O.Seed = Seed;
    O.Events = int(Events);
    O.OnEvent = [&LogFile](int N, const String& What) {
      if (LogFile) *LogFile << N << ' ' << What << std::endl;
      if (What.rfind("box: ", 0) == 0) std::fprintf(stderr, "LedgerBrowser: event %d: %s\n", N, What.c_str());
    };
    StartMonkey(O);
  }
  Application->Run();
  // The forms go while the descriptions of their classes, statics of this program, still exist.
  EndWindowSession();
  if (Monkey)
    std::fprintf(stderr, "LedgerBrowser: monkey seed %llu: %d events, %d boxes\n",
                 static_cast<unsigned long long>(Seed), MonkeyEventsSent(), MonkeyBoxesSeen());
  return 0;
}
