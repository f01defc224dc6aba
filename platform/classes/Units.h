// Units and their start and stop. Each deliverable lists its units in one table, in dependency
// order; the table is run by the library's start-up object (a shared library, a plug-in) or by the
// main of a program that contains the units itself, so the order is the table's whichever way the
// units are linked, never that of static initialisers.
//
//   inline constexpr TUnit KivCoreUnits[] = {{"DataObj", DataObj::Initialize, DataObj::Finalize},
//                                            {"Kiv", Kiv::Initialize, Kiv::Finalize}};
//   static TUnitsStarted Started(KivCoreUnits);                    // the library's start-up file
//   TUnitsStarted Units(JoinUnits({PlatformUnits, KivCoreUnits}));  // or first in a program's main
#pragma once

#include <exception>
#include <initializer_list>
#include <new>
#include <span>
#include <vector>

#include "platform/rtl/SysUtils.h"

struct TUnit {
  const char* Name;
  void (*Start)();  // takes back what it did when it raises
  void (*Stop)();   // takes back what the start did
};
using TUnitTable = std::span<const TUnit>;

// Starts the units in order. A unit that is running already (another table holds it) is counted,
// not started again. When a start raises, the units this call started are stopped again in
// reverse order, and the error goes on.
void StartUnits(TUnitTable Units);
// Stops the units in reverse order; a unit stops when the last table holding it stops, and one
// that is not running is passed over. Every stop runs; the first error is raised afterwards.
void StopUnits(TUnitTable Units);
// The names of the running units, in the order they started.
std::vector<String> RunningUnits();
// Tables one after the other: the table of a program that contains several deliverables.
std::vector<TUnit> JoinUnits(std::initializer_list<TUnitTable> Tables);

// Holds a table's units started for its own lifetime.
class TUnitsStarted {
 public:
  // A start that fails raises: a library whose units cannot start is not usable.
  explicit TUnitsStarted(TUnitTable Units);
  // A start that fails is kept for Check, with every unit stopped: a plug-in's host learns of it
  // when it calls the plug-in's registration.
  TUnitsStarted(TUnitTable Units, std::nothrow_t) noexcept;
  // Stops the units; an error of a stop is dropped, as nobody is left to be told.
  ~TUnitsStarted();
  TUnitsStarted(const TUnitsStarted&) = delete;
  TUnitsStarted& operator=(const TUnitsStarted&) = delete;

  bool Started() const { return !FError; }
  // Raises the error that made the start fail, if any.
  void Check() const;

 private:
  std::vector<TUnit> FUnits;
  std::exception_ptr FError;
};
