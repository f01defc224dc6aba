// Unit tables: started in order, stopped in reverse, a failed start taken back, units held by
// two tables started once.
#include "platform/classes/Units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/Classes.h"

namespace {

// Each unit's start and stop procedure appends here, and SetUp empties it, so a test can compare
// one full sequence of starts and stops.
std::vector<std::string> Log;
// Read only after "stop B" is logged, so a stop that throws still leaves its entry in Log.
bool FailStop = false;

class TUnitProbe : public TObject {
  KIV_CLASS(TUnitProbe, TObject)
};
class TUnitOther : public TObject {
  KIV_CLASS(TUnitOther, TObject)
};
class TUnitThief : public TObject {  // bears TUnitOther's name
  KIV_CLASS(TUnitThief, TObject)
};
}  // namespace
TClass TUnitProbe::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TUnitProbe>().Build();
  return &Info;
}
TClass TUnitOther::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TUnitOther>().Build();
  return &Info;
}
TClass TUnitThief::StaticClass() {
  // The explicit name makes this class claim "TUnitOther" while its TClass pointer stays its own,
  // so the tests tell the two apart by pointer.
  static const TClassInfo Info = TClassBuilder<TUnitThief>("TUnitOther").Build();
  return &Info;
}
namespace {

// A registers a class, B fails to start when asked to, C and D only log.
bool FailB = false;
// The registration gives A an effect outside Log: GetClass shows whether A's start is in force or
// was taken back.
const TUnit A = {"TestA",
                 [] {
                   Log.push_back("start A");
                   RegisterClass(TUnitProbe::StaticClass());
                 },
                 [] {
                   Log.push_back("stop A");
                   UnRegisterClass(TUnitProbe::StaticClass());
                 }};
const TUnit B = {"TestB",
                 [] {
                   // Logged before the throw, so a failed start shows as "start B" with no "stop
                   // B" after it.
                   Log.push_back("start B");
                   if (FailB) throw EComponentError("B cannot start");
                 },
                 [] {
                   Log.push_back("stop B");
                   if (FailStop) throw EComponentError("B cannot stop");
                 }};
const TUnit C = {"TestC", [] { Log.push_back("start C"); }, [] { Log.push_back("stop C"); }};
const TUnit D = {"TestD", [] { Log.push_back("start D"); }, [] { Log.push_back("stop D"); }};

std::vector<std::string> Running() {
  std::vector<std::string> Names;
  for (const String& N : RunningUnits()) Names.push_back(N);
  return Names;
}
using Names = std::vector<std::string>;

class UnitTable : public ::testing::Test {
 protected:
  void SetUp() override {
    Log.clear();
    // The flags are globals and would otherwise carry over from the test before.
    FailB = FailStop = false;
    ASSERT_EQ(Running(), Names{"Classes"});  // the library's own
  }
  // Each test must stop what it started, or the leftover unit fails it here and fails the next
  // test in SetUp.
  void TearDown() override { EXPECT_EQ(Running(), Names{"Classes"}); }
};

TEST_F(UnitTable, StartsInOrderAndStopsInReverse) {
  const TUnit Table[] = {A, B, C};
  StartUnits(Table);
  EXPECT_EQ(Running(), (Names{"Classes", "TestA", "TestB", "TestC"}));
  EXPECT_EQ(GetClass("TUnitProbe"), TUnitProbe::StaticClass());
  StopUnits(Table);
  EXPECT_EQ(Log, (Names{"start A", "start B", "start C", "stop C", "stop B", "stop A"}));
  EXPECT_EQ(GetClass("TUnitProbe"), nullptr);
  StopUnits(Table);  // a second stop finds nothing running
  EXPECT_EQ(Log.size(), 6u);
}

TEST_F(UnitTable, AFailedStartStopsTheUnitsBeforeItAndLeavesNothingRegistered) {
  // Gives C a holder before Table starts, so Table's start finds it running and logs no second
  // "start C".
  const TUnit Held[] = {C};
  StartUnits(Held);
  FailB = true;
  const TUnit Table[] = {C, A, B, D};
  try {
    StartUnits(Table);
    ADD_FAILURE() << "started";
  } catch (const EComponentError& E) {
    EXPECT_EQ(E.Message(), "B cannot start");
  }
  // C was running before: it keeps running for the table that holds it.
  EXPECT_EQ(Log, (Names{"start C", "start A", "start B", "stop A"}));
  EXPECT_EQ(Running(), (Names{"Classes", "TestC"}));
  EXPECT_EQ(GetClass("TUnitProbe"), nullptr);
  // Held was C's last holder, so C stops here and the next start of Table logs "start C" again.
  StopUnits(Held);

  FailB = false;
  Log.clear();
  StartUnits(Table);  // nothing of the failed start is in the way
  EXPECT_EQ(Log, (Names{"start C", "start A", "start B", "start D"}));
  StopUnits(Table);
}

TEST_F(UnitTable, AUnitRegistersEveryClassOrNone) {
  const TClass Classes[] = {TUnitProbe::StaticClass(), TUnitOther::StaticClass()};
  // Takes the name of the second class in Classes, so the refusal concerns TUnitOther while
  // TUnitProbe, listed before it, must also end up unregistered.
  RegisterClass(TUnitThief::StaticClass());
  EXPECT_THROW(RegisterUnitClasses(Classes), EFilerError);
  EXPECT_EQ(GetClass("TUnitProbe"), nullptr);
  EXPECT_EQ(GetClass("TUnitOther"), TUnitThief::StaticClass());
  UnRegisterClass(TUnitThief::StaticClass());
  RegisterUnitClasses(Classes);
  EXPECT_EQ(GetClass("TUnitOther"), TUnitOther::StaticClass());
  for (TClass C : Classes) UnRegisterClass(C);
}

TEST_F(UnitTable, AUnitHeldByTwoTablesStartsOnceAndStopsWithTheLast) {
  // The arrays hold copies of B, so the two copies must count as one unit. Stopping First ends A
  // alone, as Second still holds B; stopping Second then ends C and B, in reverse.
  const TUnit First[] = {A, B}, Second[] = {B, C};
  StartUnits(First);
  StartUnits(Second);
  StopUnits(First);
  EXPECT_EQ(Running(), (Names{"Classes", "TestB", "TestC"}));
  StopUnits(Second);
  EXPECT_EQ(Log, (Names{"start A", "start B", "start C", "stop A", "stop C", "stop B"}));
}

TEST_F(UnitTable, EveryStopRunsAndTheFirstErrorIsRaisedAfter) {
  const TUnit Table[] = {A, B, C};
  StartUnits(Table);
  // Set after the start. C stops, B logs and throws, and A must still stop and unregister its
  // class before the error comes out.
  FailStop = true;
  EXPECT_THROW(StopUnits(Table), EComponentError);
  EXPECT_EQ(Log, (Names{"start A", "start B", "start C", "stop C", "stop B", "stop A"}));
  EXPECT_EQ(GetClass("TUnitProbe"), nullptr);
}

TEST_F(UnitTable, AnotherUnitOfTheSameNameIsRefused) {
  // Shares only its name with A; its procedures are its own, so it must not pass for a copy of A.
  const TUnit Other = {"TestA", [] { Log.push_back("start other A"); }, [] {}};
  const TUnit Mine[] = {A}, Theirs[] = {C, Other};
  StartUnits(Mine);
  EXPECT_THROW(StartUnits(Theirs), EComponentError);
  // C had started before the refusal and is taken back; "start other A" is absent because Other's
  // start never ran.
  EXPECT_EQ(Log, (Names{"start A", "start C", "stop C"}));
  StopUnits(Mine);
}

TEST_F(UnitTable, TheHolderStartsForItsLifetimeOrKeepsTheError) {
  {
    // Joins two tables of one unit each; the end of the block stops them, C before A.
    TUnitsStarted Units(JoinUnits({std::span(&A, 1), std::span(&C, 1)}));
    EXPECT_TRUE(Units.Started());
    EXPECT_NO_THROW(Units.Check());
    EXPECT_EQ(Running(), (Names{"Classes", "TestA", "TestC"}));
  }
  EXPECT_EQ(Log, (Names{"start A", "start C", "stop C", "stop A"}));

  Log.clear();
  FailB = true;
  const TUnit Table[] = {A, B};
  // The constructor throws, so no holder exists and no destructor runs; A has already been taken
  // back.
  EXPECT_THROW(TUnitsStarted Units(Table), EComponentError);
  {
    TUnitsStarted Units(Table, std::nothrow);  // as a plug-in holds its units
    EXPECT_FALSE(Units.Started());
    EXPECT_THROW(Units.Check(), EComponentError);
    EXPECT_EQ(Running(), Names{"Classes"});
  }
  // Two failed attempts give three entries each. The destructor of the holder that kept its error
  // adds none, as nothing was left running.
  EXPECT_EQ(Log, (Names{"start A", "start B", "stop A", "start A", "start B", "stop A"}));
}

}  // namespace
