// The depreciation calculator and the depreciable asset accounts: the figures for the rate table's
// rows, the residual floors, the whole-yen cuts at their edges, the range and arithmetic errors,
// copying settings, and which journal lines count as depreciation.
#include <gtest/gtest.h>

#include <climits>
#include <typeinfo>

#include "binding/Kiv.h"
#include "tests/depreciation/DeprecFixture.h"
#include "tests/support/LooseDepreciation.h"

namespace {

// A slip kind derived from the depreciation slip, as an application might add.
class TYearEndSlip : public TDeprecSlip {
  // TYearEndSlip keeps its own class name but descends from the depreciation slip, so it can show
  // that a kind derived later is still recognised by descent.
  KIV_CLASS(TYearEndSlip, TDeprecSlip)
 public:
  explicit TYearEndSlip(TComponent* AOwner) : TDeprecSlip(AOwner) {}
};

// Another slip kind that bears the depreciation slip's name, to make the unit's start fail.
class TNameThief : public TSlip {
  // The parent is the plain slip, so this class shares only a name with the depreciation slip and
  // nothing of its descent.
  KIV_CLASS(TNameThief, TSlip)
 public:
  explicit TNameThief(TComponent* AOwner) : TSlip(AOwner) {}
};

}  // namespace

TClass TYearEndSlip::StaticClass() {
  // The record is built on the first call and keeps one address from then on, so classes can be
  // compared by pointer.
  static const TClassInfo Info = TClassBuilder<TYearEndSlip>().Build();
  return &Info;
}

TClass TNameThief::StaticClass() {
  // The name given here replaces the class's own. Once this class is registered, a lookup of
  // "TDeprecSlip" finds it, and the unit's own slip class can no longer take that name.
  static const TClassInfo Info = TClassBuilder<TNameThief>("TDeprecSlip").Build();
  return &Info;
}

namespace {

// Reads a calculator that nobody has written to. Many tests below set only what they need and rely
// on the rest of these values: straight line, five years, twelve months, all of it for business
// use.
TEST_F(DeprecTest, NewCalculatorHasTheInitialSettings) {
  auto* Asset = NewAsset();
  TDepreciation* D = Asset->Deprec();
  EXPECT_EQ(D->Asset(), Asset);
  EXPECT_EQ(D->Volume(), 1.0);
  EXPECT_EQ(D->AcquisitionDate(), EncodeDate(2003, 1, 1));
  EXPECT_EQ(D->AcValue(), Currency());
  EXPECT_EQ(D->UserBaseValue(), Currency());
  EXPECT_EQ(D->Mode(), dmLinear);
  EXPECT_EQ(D->Durable(), 5);
  EXPECT_EQ(D->DeprecTerm(), 12);
  EXPECT_EQ(D->SpecialDeprecValue(), Currency());
  EXPECT_EQ(D->OccRatio(), 100);
  EXPECT_EQ(D->Summary(), "");
  // Currency counts in ten-thousandths, so 2000 stands for 0.2, the straight-line rate for five
  // years.
  EXPECT_EQ(D->GetDeprecRate(), Scaled(2000));
  EXPECT_EQ(D->GetBaseValue(), Currency());
  EXPECT_EQ(D->GetNormalDeprecValue(), Currency());

  // Later changes of the year leave an existing calculator alone.
  Book->SetYear(2010);
  // The year of the book is read when the calculator is made, not each time the date is asked for.
  EXPECT_EQ(D->AcquisitionDate(), EncodeDate(2003, 1, 1));
}

// Fixes both the names and their order as seen through the property information, first for what is
// published and then for the part that is stored. Renaming or reordering a property fails here.
TEST_F(DeprecTest, PublishesTheSettingsAndResultsInOrder) {
  std::vector<String> Names;
  for (PPropInfo P : GetPropInfos(TDepreciation::StaticClass())) Names.push_back(P->Name);
  const std::vector<String> Expected = {
      "DeprecRate", "NormalDeprecValue", "TotalDeprecValue", "LossDeprecValue",    "CarringValue",
      "Volume",     "AcquisitionDate",   "AcValue",          "BaseValue",          "UserBaseValue",
      "Mode",       "Durable",           "DeprecTerm",       "SpecialDeprecValue", "OccRatio",
      "Summary"};
  EXPECT_EQ(Names, Expected);
  // The computed figures are read-only and BaseValue is never stored: what files carry.
  auto* D = NewAsset()->Deprec();
  std::vector<String> Stored;
  for (auto& [Name, Value] : StoredSettings(D)) Stored.push_back(Name);
  // Of the sixteen published names ten remain: the five computed figures drop out, and so does
  // BaseValue, which can be written but only passes the amount on to UserBaseValue.
  const std::vector<String> ExpectedStored = {
      "Volume",     "AcquisitionDate",    "AcValue",  "UserBaseValue", "Mode", "Durable",
      "DeprecTerm", "SpecialDeprecValue", "OccRatio", "Summary"};
  EXPECT_EQ(Stored, ExpectedStored);
  EXPECT_EQ(GetEnumName(TypeInfoOf<TDeprecMode>(), dmUser), "dmUser");
}

// One row of settings with the two figures expected from them. Empty braces in a money column mean
// zero.
struct TNormalCase {
  const char* Why;
  bool Invisible;
  TDeprecMode Mode;
  int32_t Durable;
  Currency AcValue;
  Currency Opening;  // the asset's carried value, its InitialCarryOver
  int32_t Term;
  Currency Base;
  Currency Normal;
};

// Ordinary depreciation is base times yearly rate times months over twelve, with the fraction of a
// yen dropped at the end. For seven months of straight line: 900,000 x 0.2 x 7 / 12 = 105,000. The
// base is nine tenths of the acquisition value for straight line. For the declining method it is
// the opening balance, or the acquisition value where the opening balance is zero.
TEST_F(DeprecTest, OrdinaryDepreciationByMethodAndMonths) {
  const TNormalCase Cases[] = {
      {"straight line, 12 months", false, dmLinear, 5, Yen(1000000), {}, 12, Yen(900000), Yen(180000)},
      {"straight line, 7 months", false, dmLinear, 5, Yen(1000000), {}, 7, Yen(900000), Yen(105000)},
      {"straight line, 1 month", false, dmLinear, 5, Yen(1000000), {}, 1, Yen(900000), Yen(15000)},
      {"declining, 12 months", false, dmExp, 5, Yen(1000000), {}, 12, Yen(1000000), Yen(369000)},
      {"declining, 5 months", false, dmExp, 5, Yen(1000000), {}, 5, Yen(1000000), Yen(153750)},
      {"declining from the opening balance", false, dmExp, 5, Yen(1000000), Yen(631000), 12, Yen(631000),
       Yen(232839)},
      // 0.142 has no binary form: a product in floating point lands just below 127,800.
      {"exact whole yen", false, dmLinear, 7, Yen(1000000), {}, 12, Yen(900000), Yen(127800)},
      {"fraction dropped, not rounded up", false, dmLinear, 3, Yen(1000), {}, 7, Yen(900), Yen(174)},
      {"negative cut toward zero", false, dmLinear, 3, Yen(-1000), {}, 7, Yen(-900), Yen(-174)},
      // AcValue x 0.9 is rounded to four decimals, halves to the even neighbour.
      {"half of a ten-thousandth down to even", false, dmLinear, 5, Scaled(5), {}, 12, Scaled(4), {}},
      {"half of a ten-thousandth up to even", false, dmLinear, 5, Scaled(15), {}, 12, Scaled(14), {}},
      {"more than half rounds up",
       false,
       dmLinear,
       5,
       Scaled(10000000009),
       {},
       12,
       Scaled(9000000008),
       Yen(180000)},
      {"intangible straight line: whole value",
       true,
       dmLinear,
       5,
       Yen(1000000),
       {},
       12,
       Yen(1000000),
       Yen(200000)},
      {"intangible declining", true, dmExp, 5, Yen(1000000), Yen(631000), 12, Yen(631000), Yen(232839)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Why);
    // The opening value goes in when the account is made. The intangible kind brings its own
    // calculator class, so the same settings can lead to another base.
    TDeprecProperty* Asset = C.Invisible ? NewAsset<TInvisibleProperty>(C.Opening) : NewAsset(C.Opening);
    TDepreciation* D = Asset->Deprec();
    D->SetMode(C.Mode);
    D->SetDurable(C.Durable);
    D->SetAcValue(C.AcValue);
    D->SetDeprecTerm(C.Term);
    // The term does not enter the base: the rows for 12, 7 and 1 months all expect 900,000. Only
    // the ordinary depreciation shrinks with the months.
    EXPECT_EQ(D->GetBaseValue(), C.Base);
    EXPECT_EQ(D->GetNormalDeprecValue(), C.Normal);
  }
}

// A life with no row of its own uses the nearest row below it. 41 years takes the figures of 40,
// 0.025 and 0.056, while 42 already has its own, 0.024 and 0.053. From 65 years upwards the rate
// stays at 0.016 and 0.035, even for the largest integer.
TEST_F(DeprecTest, LifeChoosesTheNextShorterRow) {
  struct {
    int32_t Durable;
    int Linear, Exp;  // thousandths
  } const Cases[] = {{2, 500, 684}, {5, 200, 369}, {40, 25, 56},  {41, 25, 56},       {42, 24, 53},
                     {64, 17, 38},  {65, 16, 35},  {100, 16, 35}, {INT32_MAX, 16, 35}};
  auto* D = NewAsset()->Deprec();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Durable);
    D->SetDurable(C.Durable);
    D->SetMode(dmLinear);
    // Thousandths become ten-thousandths: 25 turns into Scaled(250), which is 0.0250.
    EXPECT_EQ(D->GetDeprecRate(), Scaled(C.Linear * 10));
    D->SetMode(dmExp);
    EXPECT_EQ(D->GetDeprecRate(), Scaled(C.Exp * 10));
    D->SetMode(dmUser);
    // The user mode has no rate from the table, so it reads as zero whatever the life.
    EXPECT_EQ(D->GetDeprecRate(), Currency());
  }
}

// The life is checked before the mode matters. Even the user mode, whose rate is zero for a valid
// life, must raise the error, and so must each figure that is built on the rate.
TEST_F(DeprecTest, LifeBelowTheTableIsARangeErrorInEveryMode) {
  const char* Readers[] = {"DeprecRate", "NormalDeprecValue", "TotalDeprecValue", "LossDeprecValue",
                           "CarringValue"};
  for (bool Invisible : {false, true}) {
    TDeprecProperty* Asset = Invisible ? NewAsset<TInvisibleProperty>(Yen(1000)) : NewAsset(Yen(1000));
    TDepreciation* D = Asset->Deprec();
    D->SetAcValue(Yen(1000000));
    for (int32_t Durable : {1, 0, -1, INT32_MIN})
      for (TDeprecMode Mode : {dmLinear, dmExp, dmUser})
        for (const char* Reader : Readers) {
          SCOPED_TRACE(testing::Message()
                       << Invisible << " " << Durable << " " << int(Mode) << " " << Reader);
          D->SetDurable(Durable);
          D->SetMode(Mode);
          try {
            // Reading through the property information lets one loop cover all five figures by
            // name, and takes the same way as a bound control or an inspector.
            GetCurrProp(D, GetPropInfo(D, Reader));
            // A recorded failure is not an exception, so the handler below cannot swallow it.
            ADD_FAILURE() << "no error";
          } catch (const ERangeError& E) {
            EXPECT_EQ(E.Message(), RtlMsg::RangeError);
          }
          EXPECT_NO_THROW(D->GetBaseValue());  // the base does not read the rate
        }
  }
}

// In user mode the ordinary depreciation is zero and the total is the special depreciation alone.
// Here 1,000,000 less 30,000 stays far above the floor of 40,000, so nothing is limited.
TEST_F(DeprecTest, UserModeTakesTheTypedBase) {
  auto* D = NewAsset(Yen(1000000))->Deprec();
  D->SetMode(dmUser);
  D->SetAcValue(Yen(800000));
  D->SetUserBaseValue(Yen(500000));
  D->SetSpecialDeprecValue(Yen(30000));
  EXPECT_EQ(D->GetDeprecRate(), Currency());
  EXPECT_EQ(D->GetBaseValue(), Yen(500000));
  EXPECT_EQ(D->GetNormalDeprecValue(), Currency());
  EXPECT_EQ(D->GetTotalDeprecValue(), Yen(30000));

  // Writing BaseValue sets UserBaseValue, whatever the mode; BaseValue is never stored.
  PPropInfo Base = GetPropInfo(D, "BaseValue");
  D->SetMode(dmLinear);
  SetCurrProp(D, Base, Yen(123));
  EXPECT_EQ(D->UserBaseValue(), Yen(123));
  // Straight line ignores the typed 123 and computes 800,000 x 0.9 = 720,000. The typed amount is
  // kept all the same for a return to user mode.
  EXPECT_EQ(D->GetBaseValue(), Yen(720000));
  EXPECT_FALSE(IsStoredProp(D, Base));
}

// One row for the residual floor. Before is the value ahead of this year's depreciation, and in
// each row Carring equals Before less Total.
struct TLimitCase {
  const char* Why;
  Currency AcValue;
  Currency Before;
  Currency Special;
  Currency Total;
  Currency Carring;
};

// The floor is five percent of the acquisition value. If the full depreciation would go below it,
// the total becomes the distance from the value before to the floor, cut to whole yen. With 60,000
// before, 180,000 would leave -120,000, so the total is 60,000 - 50,000 = 10,000. A value already
// under the floor gives a negative total, which lifts it.
TEST_F(DeprecTest, CarryingValueStopsAtFivePercent) {
  // Straight line over 5 years, 12 months: 180,000 of ordinary depreciation on 1,000,000.
  const TLimitCase Cases[] = {
      {"limited", Yen(1000000), Yen(60000), {}, Yen(10000), Yen(50000)},
      {"already below: raised to the floor", Yen(1000000), Yen(40000), {}, Yen(-10000), Yen(50000)},
      {"not limited", Yen(1000000), Yen(300000), {}, Yen(180000), Yen(120000)},
      {"landing on the floor keeps the total", Yen(1000000), Yen(230000), {}, Yen(180000), Yen(50000)},
      {"a ten-thousandth below: cut to yen",
       Yen(1000000),
       Scaled(2299999999),
       {},
       Yen(179999),
       Scaled(500009999)},
      // The floor 50,000.000005 is not rounded to four decimals: 50,000 lies below it.
      {"unrounded floor", Scaled(10000000001), Yen(230000), {}, Yen(179999), Yen(50001)},
      // -9,999.5 is cut toward zero, so the carrying value stays half a yen under the floor.
      {"negative cut toward zero", Yen(1000000), Scaled(400005000), {}, Yen(-9999), Scaled(499995000)},
      {"special depreciation counts", Yen(1000000), Yen(300000), Yen(100000), Yen(250000), Yen(50000)},
      {"negative value before", Yen(1000000), Yen(-10000), {}, Yen(-60000), Yen(50000)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Why);
    // Mode, life and months are left at their initial settings, which is where the 180,000 comes
    // from.
    auto* D = NewAsset(C.Before)->Deprec();
    D->SetAcValue(C.AcValue);
    D->SetSpecialDeprecValue(C.Special);
    EXPECT_EQ(D->GetTotalDeprecValue(), C.Total);
    // The cut can leave the result off the floor: 229,999.9999 less 179,999 is 50,000.9999, nearly
    // a yen above the 50,000 aimed at.
    EXPECT_EQ(D->GetCarringValue(), C.Carring);
  }
}

// The intangible kind has no five percent floor. Its total is capped at the value before, and
// unlike the tangible kind the capped amount keeps its fraction: 150,000.5 is written off in full,
// leaving exactly zero rather than half a yen.
TEST_F(DeprecTest, IntangibleAssetMayFallToZero) {
  // Straight line over 5 years on the whole 1,000,000: 200,000 of ordinary depreciation.
  const TLimitCase Cases[] = {
      {"limited to what is left", Yen(1000000), Yen(150000), {}, Yen(150000), {}},
      {"exactly used up keeps the total", Yen(1000000), Yen(200000), {}, Yen(200000), {}},
      {"not cut to yen", Yen(1000000), Scaled(1500005000), {}, Scaled(1500005000), {}},
      {"not limited", Yen(1000000), Yen(300000), {}, Yen(200000), Yen(100000)},
      {"special depreciation counts", Yen(1000000), Yen(300000), Yen(150000), Yen(300000), {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Why);
    auto* D = NewAsset<TInvisibleProperty>(C.Before)->Deprec();
    D->SetAcValue(C.AcValue);
    D->SetSpecialDeprecValue(C.Special);
    // The ordinary figure does not know the limit. It stays at 200,000 even where only 150,000 is
    // left, and the cap applies to the total.
    EXPECT_EQ(D->GetNormalDeprecValue(), Yen(200000));
    EXPECT_EQ(D->GetTotalDeprecValue(), C.Total);
    EXPECT_EQ(D->GetCarringValue(), C.Carring);
  }
}

// The business-use part is the total times the ratio over a hundred, cut toward zero. 100,001 at
// 33 percent is 33,000.33 and gives 33,000, and -10,001 gives -3,300. The ratio has no upper bound
// here: 150 percent yields more than the total.
TEST_F(DeprecTest, BusinessUsePartIsCutToYen) {
  struct {
    Currency Total;
    int32_t OccRatio;
    Currency Loss;
  } const Cases[] = {{Yen(180000), 60, Yen(108000)},  {Yen(100001), 33, Yen(33000)},
                     {Yen(-10001), 33, Yen(-3300)},   {Yen(180000), 0, Currency()},
                     {Yen(180000), 150, Yen(270000)}, {Scaled(1999999), 50, Yen(99)}};
  // No acquisition value, so no floor: the total is the special depreciation.
  auto* D = NewAsset(Yen(1000000))->Deprec();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.OccRatio);
    UserTotal(D, C.Total);
    D->SetOccRatio(C.OccRatio);
    // The total keeps its fraction, as with 199.9999. The cut belongs to the business-use part,
    // where half of it, 99.99995, becomes 99.
    EXPECT_EQ(D->GetTotalDeprecValue(), C.Total);
    EXPECT_EQ(D->GetLossDeprecValue(), C.Loss);
  }
}

// Cutting to whole yen goes through a 32-bit integer, although the amounts themselves may be
// larger. The three places that cut are each driven past the range: ordinary depreciation, the
// business-use part and the limited total.
TEST_F(DeprecTest, WholeYenBeyondThirtyTwoBitsIsAnArithmeticError) {
  // Answers true for the overflow error alone. Another kind of exception passes through and fails
  // the test, so a wrong error cannot count as the expected one.
  auto Overflows = [](auto Read) {
    try {
      Read();
    } catch (const EIntOverflow& E) {
      EXPECT_EQ(E.Message(), RtlMsg::IntOverflow);
      return true;
    }
    return false;
  };
  // Ordinary depreciation: half the acquisition value (intangible, 2 years, 12 months).
  auto* Intangible = NewAsset<TInvisibleProperty>()->Deprec();
  // Two years of straight line have the rate 0.5, so the result is exactly half of the acquisition
  // value and the edges can be hit precisely.
  Intangible->SetDurable(2);
  struct {
    Currency AcValue;
    bool Fails;
  } const Normal[] = {{Yen(4294967295LL), false},  // 2,147,483,647.5
                      {Yen(4294967296LL), true},
                      {Yen(-4294967297LL), false},  // -2,147,483,648.5
                      {Yen(-4294967298LL), true}};
  for (const auto& C : Normal) {
    SCOPED_TRACE(C.AcValue.Scaled());
    Intangible->SetAcValue(C.AcValue);
    // The fraction is dropped before the range is judged. 2,147,483,647.5 becomes the largest
    // 32-bit integer and passes, and -2,147,483,648.5 becomes the smallest and passes. One yen
    // more in 4,294,967,295, or one less in -4,294,967,297, fails.
    EXPECT_EQ(Overflows([&] { Intangible->GetNormalDeprecValue(); }), C.Fails);
  }

  // Business-use part of an unlimited total.
  auto* D = NewAsset(Yen(5000000000LL))->Deprec();
  // This is 2,147,483,647.9999, the last amount whose whole yen still fit.
  UserTotal(D, Scaled(21474836479999LL));
  EXPECT_EQ(D->GetLossDeprecValue(), Yen(INT32_MAX));
  UserTotal(D, Yen(2147483648LL));
  EXPECT_TRUE(Overflows([&] { D->GetLossDeprecValue(); }));

  // Limited total: 2,000,000,000 before, a floor of 5,000,000,000.
  auto* Big = NewAsset(Yen(2000000000))->Deprec();
  UserTotal(Big, Currency());
  Big->SetAcValue(Yen(100000000000LL));
  // The limit asks for 2,000,000,000 - 5,000,000,000 = -3,000,000,000, which is below the smallest
  // 32-bit integer.
  EXPECT_TRUE(Overflows([&] { Big->GetTotalDeprecValue(); }));
  // The carrying value is worked out from the limited total, so the same error comes through it.
  EXPECT_TRUE(Overflows([&] { Big->GetCarringValue(); }));
}

// The months must lie from 1 to 12. A refused value leaves the earlier one in place, whether it
// comes through the setter or through the published property.
TEST_F(DeprecTest, MonthsOfUseOutsideTheYearAreRefused) {
  auto* D = NewAsset()->Deprec();
  PPropInfo Term = GetPropInfo(D, "DeprecTerm");
  for (int32_t Value : {0, 13, -1, INT32_MIN, INT32_MAX})
    for (bool Published : {false, true}) {
      SCOPED_TRACE(testing::Message() << Value << " " << Published);
      // A valid 7 is put in before each attempt, so the check at the end can tell a kept value
      // from one that was overwritten or clamped.
      D->SetDeprecTerm(7);
      try {
        if (Published)
          SetOrdProp(D, Term, Value);
        else
          D->SetDeprecTerm(Value);
        ADD_FAILURE() << "accepted";
      } catch (const Exception& E) {
        // The handler would also take a derived error, so the exact type is compared. typeid of a
        // reference to a polymorphic object gives the type that was really thrown.
        EXPECT_EQ(typeid(E), typeid(Exception));  // the base class, not a unit's own
        EXPECT_EQ(E.Message(), "償却期間が間違っています");
      }
      EXPECT_EQ(D->DeprecTerm(), 7);
    }
  // Both ends of the range are themselves allowed.
  for (int32_t Value : {1, 12}) {
    D->SetDeprecTerm(Value);
    EXPECT_EQ(D->DeprecTerm(), Value);
  }
}

// Assign copies the values as they stand and does not send them through the checking setters. A
// term of 13, which SetDeprecTerm refuses, therefore arrives intact.
TEST_F(DeprecTest, AssignCopiesTheSettingsUnchecked) {
  auto* Asset = NewAsset();
  TDepreciation* Target = Asset->Deprec();
  auto* Source = new TLooseDepreciation(nullptr);
  SetDistinctSettings(Source);
  // ForceTerm puts in a value that the setter would not let through.
  Source->ForceTerm(13);

  Target->Assign(Source);
  EXPECT_EQ(StoredSettings(Target), StoredSettings(Source));
  EXPECT_EQ(Target->DeprecTerm(), 13);
  // The link to the account is not a setting. It stays with the target, or the copy would compute
  // from another account's balances.
  EXPECT_EQ(Target->Asset(), Asset);

  // Something that is no calculator is refused, and nothing changes.
  auto Before = StoredSettings(Target);
  auto* Other = new TUserAttribute();
  EXPECT_THROW(Target->Assign(Other), EConvertError);
  try {
    Target->Assign(nullptr);
    ADD_FAILURE() << "nil accepted";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "nil を TDepreciation に代入できません");
  }
  EXPECT_EQ(StoredSettings(Target), Before);
  // Neither object has an owner, so the test frees both itself.
  Other->Destroy();
  Source->Destroy();
}

// Writing the Deprec property means copying settings. The account keeps its own calculator object
// and that object's class, and the caller keeps the one it passed in.
TEST_F(DeprecTest, WritingDeprecCopiesIntoTheOwnedCalculator) {
  auto* Asset = NewAsset<TInvisibleProperty>(Yen(5000000));
  TDepreciation* Own = Asset->Deprec();
  auto* Plain = new TDepreciation(nullptr);
  SetDistinctSettings(Plain);
  // Mode and acquisition value are set again after the distinct settings, so that the bases
  // checked below are known: straight line on 1,000,000.
  Plain->SetMode(dmLinear);
  Plain->SetAcValue(Yen(1000000));

  SetObjectProp(Asset, GetPropInfo(Asset, "Deprec"), Plain);
  EXPECT_EQ(Asset->Deprec(), Own);
  // The source is a plain calculator. Taking over the object instead of its settings would turn
  // the intangible's calculator into the tangible kind.
  EXPECT_EQ(Own->ClassType(), TInvisibleDepreciation::StaticClass());
  EXPECT_EQ(StoredSettings(Own), StoredSettings(Plain));
  EXPECT_EQ(Own->GetBaseValue(), Yen(1000000));  // still the intangible's whole-value base
  EXPECT_EQ(Plain->GetBaseValue(), Yen(900000));

  Plain->SetAcValue(Yen(7));
  Plain->SetDurable(20);
  // The two share nothing after the copy: Own keeps the 1,000,000 and the life of 8 it received,
  // although the source has changed since.
  EXPECT_EQ(Own->AcValue(), Yen(1000000));
  EXPECT_EQ(Own->Durable(), 8);
  Plain->Destroy();

  // No calculator to copy from: the platform's assignment error, and nothing changes.
  const auto Before = StoredSettings(Own);
  EXPECT_THROW(Asset->SetDeprec(nullptr), EConvertError);
  EXPECT_EQ(Asset->Deprec(), Own);
  EXPECT_EQ(StoredSettings(Own), Before);
}

// Each kind of account makes its calculator itself, in the class that fits, and links it back to
// the account.
TEST_F(DeprecTest, AccountsOwnTheirKindOfCalculator) {
  auto* Tangible = NewAsset();
  auto* Intangible = NewAsset<TInvisibleProperty>();
  EXPECT_EQ(Tangible->Deprec()->ClassType(), TDepreciation::StaticClass());
  EXPECT_EQ(Intangible->Deprec()->ClassType(), TInvisibleDepreciation::StaticClass());
  EXPECT_EQ(Intangible->Deprec()->Asset(), Intangible);
  EXPECT_EQ(GetObjectProp(Intangible, GetPropInfo(Intangible, "Deprec")), Intangible->Deprec());
  EXPECT_EQ(Tangible->GetExplain(), "有形固定資産科目");
  EXPECT_EQ(Intangible->GetExplain(), "減価償却をする無形固定資産科目");
  EXPECT_EQ(Intangible->GetDrCr(), dcDebtor);
  // Freeing the account frees its calculator (the leak checker of the sanitizer build watches).
  Intangible->Free();
  // Both accounts belonged to the ledger, and freeing one takes it off the ledger's list.
  EXPECT_EQ(Ledger->GetDataCount(), 1);
}

// A dotted path first fetches the calculator from the account and then the property from the
// calculator, for writing as well as for reading.
TEST_F(DeprecTest, BoundControlsReachTheCalculatorThroughDeprecPaths) {
  auto* Asset = NewAsset(Yen(1000000));
  SetPropertyText(Asset, "Deprec.AcValue", "1000000");
  SetPropertyText(Asset, "Deprec.OccRatio", "60");
  EXPECT_EQ(Asset->Deprec()->AcValue(), Yen(1000000));
  EXPECT_EQ(Asset->Deprec()->OccRatio(), 60);
  EXPECT_EQ(GetPropertyText(Asset, "Deprec.LossDeprecValue"),
            GetPropertyText(Asset->Deprec(), "LossDeprecValue"));
  // Two different figures must give different texts, 108,000 against a base of 900,000. Otherwise
  // a path that gave the same text for whatever it was asked would pass the comparison above.
  EXPECT_NE(GetPropertyText(Asset, "Deprec.LossDeprecValue"), GetPropertyText(Asset, "Deprec.BaseValue"));
  EXPECT_EQ(Asset->Deprec()->GetLossDeprecValue(), Yen(108000));
}

// Depreciation already posted has lowered the balance, so the calculator adds it back to get the
// value before depreciation. A line counts if it is the asset's own and its slip is a depreciation
// slip or a kind derived from it. Lines of plain slips, lines without a slip and lines of
// sub-accounts do not count.
TEST_F(DeprecTest, OnlyLinesOfDepreciationSlipsAreAddedBack) {
  auto* Asset = NewAsset(Yen(300000));
  TDepreciation* D = Asset->Deprec();
  UserTotal(D, Currency());  // no depreciation: the carrying value is the value before
  Post(Asset, NewSlip(), dcCreditor, Yen(50000));
  TAllotNote* Derived = Post(Asset, NewSlip<TYearEndSlip>(), dcCreditor, Yen(20000));
  TAllotNote* Own = Post(Asset, NewSlip<TDeprecSlip>(), dcCreditor, Yen(7000));
  Post(Asset, nullptr, dcCreditor, Yen(1000));
  auto* Sub = new TFiscProperty(Asset);  // a sub-account's depreciation lines are not the asset's
  Post(Sub, NewSlip<TDeprecSlip>(), dcCreditor, Yen(3000));

  // The balance takes in the sub-account too: 300,000 - 50,000 - 20,000 - 7,000 - 1,000 - 3,000 =
  // 219,000.
  EXPECT_EQ(Asset->GetValue(), Yen(219000));
  auto Notes = D->CreateDeprecNoteList();
  ASSERT_EQ(Notes->Count(), 2);
  EXPECT_EQ(Notes->Get(0), Derived);
  EXPECT_EQ(Notes->Get(1), Own);
  // 219,000 plus the two counted lines, 20,000 and 7,000, makes 246,000. The sub-account's 3,000
  // stays deducted.
  EXPECT_EQ(D->GetCarringValue(), Yen(246000));

  // The floor compares against the value before depreciation, not the booked balance.
  D->SetAcValue(Yen(4000000));  // floor 200,000
  D->SetSpecialDeprecValue(Yen(27000));
  // 246,000 less 27,000 is 219,000, above the floor, so nothing is limited. Starting from the
  // booked 219,000 would give 192,000 and cut the total to 19,000.
  EXPECT_EQ(D->GetTotalDeprecValue(), Yen(27000));
  EXPECT_EQ(D->GetCarringValue(), Yen(219000));
}

// A calculator must work on its own, with no book to give the year and no account to give the
// balances. The value before then counts as zero, and the date stays at the empty date.
TEST_F(DeprecTest, CalculatorWithoutBookOrAccount) {
  Book->Destroy();
  // Cleared at once, so the fixture is not left with a pointer to the destroyed book.
  Book = nullptr;
  auto* D = new TDepreciation(nullptr);
  EXPECT_EQ(D->AcquisitionDate(), TDateTime());
  D->SetAcValue(Yen(1000000));
  EXPECT_EQ(D->GetNormalDeprecValue(), Yen(180000));
  EXPECT_EQ(D->GetTotalDeprecValue(), Yen(-50000));  // nothing before: raised to the floor
  EXPECT_EQ(D->GetCarringValue(), Yen(50000));
  D->Destroy();
  Book = new TAccountBook(nullptr);  // for TearDown
}

// The acquisition date is made from the book's year while the calculator is being built, so a year
// that has no date stops the account from being made at all. 70000 would pass for the valid year
// 4464 if it were cut to sixteen bits, and must be refused as well.
TEST_F(DeprecTest, BookYearWithoutDateRefusesTheAccount) {
  for (int32_t Year : {0, 10000, 70000}) {
    SCOPED_TRACE(Year);
    Book->SetYear(Year);
    EXPECT_THROW(new TDeprecProperty(Ledger), EConvertError);
    EXPECT_THROW(new TInvisibleProperty(Ledger), EConvertError);
    EXPECT_THROW(new TDepreciation(nullptr), EConvertError);
    // The ledger must not keep an account whose constructor failed, because its memory is already
    // gone.
    EXPECT_EQ(Ledger->GetDataCount(), 0);
  }
}

// Runs the unit through stop, refused restart and proper restart. The class lists belong to the
// whole program, so the test must end with the unit started for the tests after it.
TEST(DeprecUnitTest, StartRegistersTheKindsAndStopUnregistersTheDataClasses) {
  const TClass Tangible = TDeprecProperty::StaticClass(), Intangible = TInvisibleProperty::StaticClass(),
               Slip = TDeprecSlip::StaticClass();
  // Compares only the tail of a list, since other units may have registered their classes earlier.
  // The order within the tail counts.
  auto Last = [](const TList<TClass>* List, int N) {
    std::vector<TClass> R;
    for (int I = List->Count() - N; I < List->Count(); ++I) R.push_back(List->Get(I));
    return R;
  };
  // Describes the started state in one place, so it can be checked both at the beginning and after
  // the restart.
  auto ExpectStarted = [&] {
    EXPECT_EQ(Last(SubjectClassList, 2), (std::vector<TClass>{Tangible, Intangible}));
    EXPECT_EQ(Last(DataClassList, 3), (std::vector<TClass>{Tangible, Intangible, Slip}));
    EXPECT_EQ(GetClass("TInvisibleProperty"), Intangible);
    EXPECT_EQ(DeprecModeStrings[dmLinear], "定額法");
    EXPECT_EQ(DeprecModeStrings[dmExp], "定率法");
    EXPECT_EQ(DeprecModeStrings[dmUser], "注参照");
  };
  ExpectStarted();

  Deprec::Finalize();
  for (TClass C : {Tangible, Intangible, Slip}) {
    EXPECT_EQ(DataClassList->IndexOf(C), -1);
    EXPECT_EQ(GetClass(C->ClassName), nullptr);
  }
  for (const String& S : DeprecModeStrings) EXPECT_EQ(S, "");
  // The subject kinds stay listed, so starting again meets them.
  EXPECT_EQ(Last(SubjectClassList, 2), (std::vector<TClass>{Tangible, Intangible}));
  try {
    Deprec::Initialize();
    ADD_FAILURE() << "registered twice";
  } catch (const EFiscSubjectError& E) {
    EXPECT_EQ(E.Message(), "TDeprecPropertyの二重登録");
  }
  // The start stops at the first subject kind, and no data class is left registered by the
  // attempt.
  EXPECT_EQ(DataClassList->IndexOf(Tangible), -1);

  // The stop leaves the subject kinds listed, so they are taken out by hand before the unit can be
  // started again.
  SubjectClassList->Remove(Tangible);
  SubjectClassList->Remove(Intangible);
  Deprec::Initialize();
  ExpectStarted();
}

// Covers the uneven cases: a class missing at the stop, a second stop, and a start that breaks off
// after some classes are registered. In each of them only the unit's own entries may go.
TEST(DeprecUnitTest, StopRunsOnceAndSparesWhatIsNoLongerRegistered) {
  const TClass Tangible = TDeprecProperty::StaticClass(), Intangible = TInvisibleProperty::StaticClass(),
               Slip = TDeprecSlip::StaticClass();
  auto Restart = [&] {
    SubjectClassList->Remove(Tangible);
    SubjectClassList->Remove(Intangible);
    Deprec::Initialize();
  };
  auto ExpectStopped = [&] {
    for (TClass C : {Tangible, Intangible, Slip}) {
      EXPECT_EQ(DataClassList->IndexOf(C), -1);
      // Compares with the class itself and not with null, because the name may by then belong to
      // the other class registered under it.
      EXPECT_NE(GetClass(C->ClassName), C);
    }
    EXPECT_EQ(DeprecModeStrings[dmLinear], "");
  };

  // Someone took a class out before the stop: the stop takes out the rest and raises nothing,
  // and a second stop does nothing.
  UnregisterDataClasses({Slip});
  EXPECT_NO_THROW(Deprec::Finalize());
  ExpectStopped();
  EXPECT_NO_THROW(Deprec::Finalize());

  // A start that fails half way (another class holds a name) takes back the data classes it
  // registered; its subject kinds stay listed, as after a stop.
  SubjectClassList->Remove(Tangible);
  SubjectClassList->Remove(Intangible);
  RegisterClass(TNameThief::StaticClass());
  EXPECT_THROW(Deprec::Initialize(), EFilerError);
  ExpectStopped();
  // Undoing the failed start must not unregister by name alone, or it would throw out the class
  // that rightfully holds the name.
  EXPECT_EQ(GetClass("TDeprecSlip"), TNameThief::StaticClass());
  EXPECT_NE(SubjectClassList->IndexOf(Intangible), -1);
  EXPECT_NO_THROW(Deprec::Finalize());  // nothing was started
  EXPECT_EQ(GetClass("TDeprecSlip"), TNameThief::StaticClass());
  // Gives the name back, without which the restart below would fail in the same way.
  UnRegisterClass(TNameThief::StaticClass());

  Restart();
  EXPECT_EQ(GetClass("TDeprecSlip"), Slip);
  EXPECT_EQ(DeprecModeStrings[dmUser], "注参照");
}

}  // namespace
