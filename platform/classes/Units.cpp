// The running units, counted by name, in the order they started.
#include "platform/classes/Units.h"

#include <algorithm>
#include <cstring>

namespace {
struct TRunning {
  TUnit Unit;
  int Holders;
};
// Never destroyed: a library's stop may come late at exit, after this file's statics would be.
std::vector<TRunning>& Running() {
  static auto* List = new std::vector<TRunning>();
  return *List;
}
TRunning* FindRunning(const char* Name) {
  for (TRunning& R : Running())
    if (std::strcmp(R.Unit.Name, Name) == 0) return &R;
  return nullptr;
}
// Drops one holder; answers whether the unit is to be stopped now.
bool Release(const TUnit& Unit) {
  TRunning* R = FindRunning(Unit.Name);
  if (!R || --R->Holders > 0) return false;
  auto& List = Running();
  List.erase(List.begin() + (R - List.data()));
  return true;
}
}  // namespace

void StartUnits(TUnitTable Units) {
  size_t Done = 0;
  try {
    for (; Done < Units.size(); ++Done) {
      const TUnit& U = Units[Done];
      if (TRunning* R = FindRunning(U.Name)) {
        // Two copies of a unit (a program holding it and a library holding it) would each keep
        // its own registries: refused, not counted.
        if (R->Unit.Start != U.Start)
          throw EComponentError(String("unit ") + U.Name + " is running from another module");
        ++R->Holders;
        continue;
      }
      U.Start();
      Running().push_back({U, 1});
    }
  } catch (...) {
    while (Done > 0) {
      const TUnit& U = Units[--Done];
      if (Release(U)) {
        try {
          U.Stop();
        } catch (...) {
          // The start's error is the one to tell.
        }
      }
    }
    throw;
  }
}

void StopUnits(TUnitTable Units) {
  std::exception_ptr Error;
  for (size_t I = Units.size(); I-- > 0;) {
    if (!Release(Units[I])) continue;
    try {
      Units[I].Stop();
    } catch (...) {
      if (!Error) Error = std::current_exception();
    }
  }
  if (Error) std::rethrow_exception(Error);
}

std::vector<String> RunningUnits() {
  std::vector<String> Names;
  for (const TRunning& R : Running()) Names.emplace_back(R.Unit.Name);
  return Names;
}

std::vector<TUnit> JoinUnits(std::initializer_list<TUnitTable> Tables) {
  std::vector<TUnit> All;
  for (TUnitTable T : Tables) All.insert(All.end(), T.begin(), T.end());
  return All;
}

TUnitsStarted::TUnitsStarted(TUnitTable Units) : FUnits(Units.begin(), Units.end()) {
  StartUnits(FUnits);
}

TUnitsStarted::TUnitsStarted(TUnitTable Units, std::nothrow_t) noexcept {
  try {
    FUnits.assign(Units.begin(), Units.end());
    StartUnits(FUnits);
  } catch (...) {
    FError = std::current_exception();
  }
}

TUnitsStarted::~TUnitsStarted() {
  if (FError) return;
  try {
    StopUnits(FUnits);
  } catch (...) {
  }
}

void TUnitsStarted::Check() const {
  if (FError) std::rethrow_exception(FError);
}
