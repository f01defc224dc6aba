// A person's random input for a program's long runs: a seeded stream of clicks, double clicks,
// drags, wheel turns, keys (with Shift, Ctrl and Alt) and typed text — Japanese, control
// characters and characters beyond the basic plane among it — sent to the program's windows as
// the display sends its input. A box or a modal form that opens takes the input too, so it is
// answered, escaped or closed as its close button would. The same seed on the same program gives
// the same stream. What it looks for is what no input may cause: a crash, a hang, a leak.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Controls.h"

// A small generator of our own, so that a seed gives the same stream on every library and build.
class TMonkeyRandom {
 public:
  explicit TMonkeyRandom(uint64_t Seed) : FState(Seed) {}
  uint64_t Next();
  // 0 .. N-1 (0 when N is 0).
  uint32_t Below(uint32_t N) { return N ? uint32_t(Next() % N) : 0; }
  int32_t Between(int32_t Low, int32_t High) { return Low + int32_t(Below(uint32_t(High - Low + 1))); }
  bool Chance(uint32_t Percent) { return Below(100) < Percent; }
  // Text a person might type or paste: letters, digits, Japanese in every script, marks, spaces,
  // control characters, characters beyond the basic plane; Length characters at most.
  String Text(int32_t Length);

 private:
  uint64_t FState;
};

struct TMonkeyOptions {
  uint64_t Seed = 1;
  int Events = 1000;
  // Keys never pressed (a program's quit shortcut); a key code and the Ctrl, Shift, Alt it needs.
  std::vector<std::pair<uint16_t, TShiftState>> AvoidKeys;
  // A step of the program's own in place of a random one, asked before each event while no box or
  // modal form shows: true when it took the event. How a program adds what only it knows to do.
  std::function<bool(int Number, TMonkeyRandom& Random)> OwnStep;
  // Each event as a line (its number and what it did), for a log.
  std::function<void(int Number, const String& What)> OnEvent;
  // After the last event, once no box or modal form is left: the program ends itself.
  std::function<void()> OnDone;
};

// Starts the run from the event loop; an event each turn of whichever loop runs then (a modal
// form's or a box's own). After the last event the boxes are escaped and the modal forms closed,
// then OnDone runs (by default the main form is closed). The program's loop must run.
void StartMonkey(const TMonkeyOptions& Options);
// Whether a run is under way (its input must not wait for a person).
bool MonkeyRunning();
// The events sent so far and the boxes that showed.
int MonkeyEventsSent();
int MonkeyBoxesSeen();
