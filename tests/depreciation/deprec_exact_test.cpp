// The calculator's figures for many generated settings and balances, against a separate exact
// computation on rationals: every cut to whole yen, the rounded straight-line base, the unrounded
// 5 % floor and the 32-bit and Currency limits must agree for every input, not only the listed ones.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>

#include "tests/depreciation/DeprecFixture.h"
#include "tests/support/LooseDepreciation.h"

namespace {

using i128 = __int128;
constexpr i128 S = 10000;  // ten-thousandths per yen

// The rate table as printed: life in years, straight-line and declining-balance rates in thousandths.
constexpr struct {
  int32_t Life;
  int Linear, Exp;
} Rows[] = {{2, 500, 684}, {3, 333, 536}, {4, 250, 438},  {5, 200, 369}, {6, 166, 319}, {7, 142, 280},
            {8, 125, 250}, {9, 111, 226}, {10, 100, 206}, {11, 90, 189}, {12, 83, 175}, {13, 76, 162},
            {14, 71, 152}, {15, 66, 142}, {16, 62, 134},  {17, 58, 127}, {18, 55, 120}, {19, 52, 114},
            {20, 50, 109}, {21, 48, 104}, {22, 46, 99},   {23, 44, 95},  {24, 42, 92},  {25, 40, 88},
            {26, 39, 85},  {27, 37, 82},  {28, 36, 79},   {29, 35, 76},  {30, 34, 74},  {31, 33, 72},
            {32, 32, 69},  {33, 31, 67},  {34, 30, 66},   {35, 29, 64},  {36, 28, 62},  {37, 27, 60},
            {38, 27, 59},  {39, 26, 57},  {40, 25, 56},   {42, 24, 53},  {45, 23, 50},  {47, 22, 48},
            {50, 20, 45},  {55, 19, 41},  {60, 17, 38},   {65, 16, 35}};

// An outcome: a scaled amount, or the error that reading it raises.
enum TErr { Ok, Range, Overflow };
struct TOutcome {
  TErr Err = Ok;
  i128 V = 0;  // ten-thousandths
  bool operator==(const TOutcome&) const = default;
};
std::ostream& operator<<(std::ostream& Out, const TOutcome& O) {
  if (O.Err == Range) return Out << "range error";
  if (O.Err == Overflow) return Out << "overflow";
  return Out << CurrToStr(Currency::FromScaled(int64_t(O.V)));
}

TOutcome Amount(i128 V) {
  if (V > std::numeric_limits<int64_t>::max() || V < std::numeric_limits<int64_t>::min()) return {Overflow};
  return {Ok, V};
}
// N / D yen (D > 0) cut toward zero, as a 32-bit count of yen.
TOutcome WholeYen(i128 N, i128 D) {
  i128 Mag = (N < 0 ? -N : N) / D;
  i128 Yen = N < 0 ? -Mag : Mag;
  if (Yen > std::numeric_limits<int32_t>::max() || Yen < std::numeric_limits<int32_t>::min())
    return {Overflow};
  return {Ok, Yen * S};
}
// N / D (D > 0) to the nearest integer, halves to the even one.
i128 NearestEven(i128 N, i128 D) {
  i128 Mag = N < 0 ? -N : N, Q = Mag / D, R2 = 2 * (Mag % D);
  if (R2 > D || (R2 == D && Q % 2 == 1)) ++Q;
  return N < 0 ? -Q : Q;
}

struct TCase {
  bool Invisible;
  TDeprecMode Mode;
  int32_t Durable, Term, OccRatio;
  int64_t AcValue, UserBase, Special;  // scaled
  int64_t Opening, Booked, Other;      // the account: carried value, a depreciation line, an ordinary line
};

std::string Describe(const TCase& C) {
  std::ostringstream Out;
  Out << (C.Invisible ? "intangible" : "tangible") << " mode " << int(C.Mode) << " durable " << C.Durable
      << " term " << C.Term << " occ " << C.OccRatio << " ac " << C.AcValue << " user " << C.UserBase
      << " special " << C.Special << " opening " << C.Opening << " booked " << C.Booked << " other "
      << C.Other;
  return Out.str();
}

struct TExpected {
  TOutcome Rate, Base, Normal, Total, Loss, Carring;
};

// The figures, step by step from their definitions.
TExpected Expect(const TCase& C) {
  TExpected E;
  // The depreciation line is booked on the credit side and added back; the ordinary one on the debit.
  const i128 Before = i128(C.Opening) + C.Other;
  const i128 Ac = C.AcValue;

  int Row = -1;
  for (int I = 0; I < int(std::size(Rows)); ++I)
    if (Rows[I].Life <= C.Durable) Row = I;
  if (Row < 0)
    E.Rate = {Range};
  else
    E.Rate = {Ok, C.Mode == dmLinear ? Rows[Row].Linear * i128(10)
                  : C.Mode == dmExp  ? Rows[Row].Exp * i128(10)
                                     : 0};

  switch (C.Mode) {
    case dmLinear:
      E.Base = {Ok, C.Invisible ? Ac : NearestEven(Ac * 9, 10)};
      break;
    case dmExp:
      E.Base = {Ok, C.Opening == 0 ? Ac : i128(C.Opening)};
      break;
    default:
      E.Base = {Ok, C.UserBase};
      break;
  }

  if (E.Rate.Err)
    E.Normal = E.Rate;
  else if (C.Mode == dmUser)
    E.Normal = {Ok, 0};
  else  // Base/S x Rate/S x Term / 12 yen
    E.Normal = WholeYen(E.Base.V * E.Rate.V * C.Term, 12 * S * S);

  if (E.Normal.Err) {
    E.Total = E.Normal;
  } else {
    TOutcome Total = Amount(E.Normal.V + C.Special);
    TOutcome After = Total.Err ? Total : Amount(Before - Total.V);
    if (After.Err)
      E.Total = After;
    else if (C.Invisible)
      E.Total = After.V < 0 ? TOutcome{Ok, Before} : Total;
    else if (After.V * 20 >= Ac)  // After >= Ac x 0.05
      E.Total = Total;
    else  // (Before - Ac / 20) yen
      E.Total = WholeYen(Before * 20 - Ac, 20 * S);
  }

  E.Loss = E.Total.Err ? E.Total : WholeYen(E.Total.V * C.OccRatio, 100 * S);
  E.Carring = E.Total.Err ? E.Total : Amount(Before - E.Total.V);
  return E;
}

template <class F>
TOutcome Read(F Getter) {
  try {
    return {Ok, Getter().Scaled()};
  } catch (const ERangeError&) {
    return {Range};
  } catch (const EIntOverflow&) {
    return {Overflow};
  }
}

class TGenerator {
 public:
  explicit TGenerator(uint64_t Seed) : FRandom(Seed) {}

  int64_t Uniform(int64_t Lo, int64_t Hi) { return std::uniform_int_distribution<int64_t>(Lo, Hi)(FRandom); }
  bool Chance(int Percent) { return Uniform(0, 99) < Percent; }

  // Any magnitude below 2^Bits, spread evenly over the exponents; often round thousands of yen
  // (whose products land exactly on whole yen, where a float falls just short), whole yen, or a
  // multiple of 5 ten-thousandths (where the straight-line base meets its halves).
  int64_t Amount(int Bits) {
    if (Chance(10)) return 0;
    int E = int(Uniform(0, Bits));
    int64_t V =
        E == 0 ? 0 : Uniform(0, (E == 63 ? std::numeric_limits<int64_t>::max() : (int64_t(1) << E) - 1));
    if (Chance(20))
      V -= V % (1000 * S);
    else if (Chance(30))
      V -= V % S;
    else if (Chance(20))
      V -= V % 5;
    return Chance(25) ? -V : V;
  }

  TCase Next() {
    TCase C;
    C.Invisible = Chance(40);
    C.Mode = TDeprecMode(Uniform(0, 2));
    C.Durable = Chance(95) ? int32_t(Uniform(-2, 70)) : int32_t(Uniform(INT32_MIN, INT32_MAX));
    C.Term = Chance(90) ? int32_t(Uniform(1, 12))
                        : int32_t(Chance(50) ? Uniform(-13, 25) : Uniform(INT32_MIN, INT32_MAX));
    C.OccRatio = Chance(80)   ? int32_t(Uniform(0, 100))
                 : Chance(80) ? int32_t(Uniform(-200, 1000))
                              : int32_t(Uniform(INT32_MIN, INT32_MAX));
    C.AcValue = Amount(Chance(80) ? 48 : 63);
    C.UserBase = Amount(Chance(80) ? 48 : 63);
    C.Special = Chance(50) ? 0 : Amount(Chance(80) ? 44 : 63);
    C.Opening = Chance(20) ? 0 : Amount(46);
    C.Booked = Amount(46);
    C.Other = Amount(46);
    return C;
  }

  // Moves the value before depreciation next to the edge that decides the total: the 5 % floor,
  // or 0 for an intangible asset.
  void OnTheEdge(TCase& C) {
    TExpected E = Expect(C);
    if (E.Normal.Err) return;
    i128 Floor = C.Invisible ? 0 : i128(C.AcValue) / 20;
    i128 Before = E.Normal.V + C.Special + Floor + Uniform(-2, 2);
    i128 Other = Before - C.Opening;
    if (Other > (i128(1) << 50) || Other < -(i128(1) << 50)) return;
    C.Other = int64_t(Other);
  }

 private:
  std::mt19937_64 FRandom;
};

TEST_F(DeprecTest, FiguresAgreeWithTheExactComputationForGeneratedInputs) {
  TDeprecProperty* Assets[2] = {NewAsset(), NewAsset<TInvisibleProperty>()};
  TAllotNote* Booked[2];
  TAllotNote* Other[2];
  for (int I = 0; I < 2; ++I) {
    Booked[I] = Post(Assets[I], NewSlip<TDeprecSlip>(), dcCreditor, {});
    Other[I] = Post(Assets[I], NewSlip(), dcDebtor, {});
  }
  auto* Source = new TLooseDepreciation(nullptr);

  TGenerator Gen(20031231);
  int Failures = 0;
  for (int N = 0; N < 20000 && Failures < 10; ++N) {
    TCase C = Gen.Next();
    if (N % 4 == 0) Gen.OnTheEdge(C);
    const int K = C.Invisible;
    Assets[K]->SetCarriedValue(Scaled(C.Opening));
    Booked[K]->SetV(Scaled(C.Booked));
    Other[K]->SetV(Scaled(C.Other));
    Source->SetMode(C.Mode);
    Source->SetDurable(C.Durable);
    Source->ForceTerm(C.Term);
    Source->SetOccRatio(C.OccRatio);
    Source->SetAcValue(Scaled(C.AcValue));
    Source->SetUserBaseValue(Scaled(C.UserBase));
    Source->SetSpecialDeprecValue(Scaled(C.Special));
    Assets[K]->SetDeprec(Source);
    TDepreciation* D = Assets[K]->Deprec();

    const TExpected E = Expect(C);
    const std::pair<const char*, std::pair<TOutcome, TOutcome>> Figures[] = {
        {"DeprecRate", {Read([&] { return D->GetDeprecRate(); }), E.Rate}},
        {"BaseValue", {Read([&] { return D->GetBaseValue(); }), E.Base}},
        {"NormalDeprecValue", {Read([&] { return D->GetNormalDeprecValue(); }), E.Normal}},
        {"TotalDeprecValue", {Read([&] { return D->GetTotalDeprecValue(); }), E.Total}},
        {"LossDeprecValue", {Read([&] { return D->GetLossDeprecValue(); }), E.Loss}},
        {"CarringValue", {Read([&] { return D->GetCarringValue(); }), E.Carring}},
    };
    for (const auto& [Name, Pair] : Figures)
      if (Pair.first != Pair.second) {
        ADD_FAILURE() << Name << " is " << Pair.first << ", expected " << Pair.second << "\n  "
                      << Describe(C);
        ++Failures;
      }
  }
  Source->Destroy();
}

}  // namespace
