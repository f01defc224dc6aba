// Currency arithmetic and text. Everything works on the scaled int64 (or a 128-bit intermediate),
// never through floating point, so amounts stay exact; halves go to the even neighbour throughout.
#include "platform/rtl/Currency.h"

#include <cmath>
#include <limits>

namespace {
using i128 = __int128;
using u128 = unsigned __int128;

[[noreturn]] void IntOverflow() {
  throw EIntOverflow(RtlMsg::IntOverflow);
}

// Q = N / D rounded by Mode (D > 0).
i128 DivRound(i128 N, i128 D, Currency::TRounding Mode) {
  i128 Q = N / D, R = N % D;  // truncated toward zero
  if (R == 0 || Mode == Currency::RoundTrunc) return Q;
  i128 AbsR2 = (R < 0 ? -R : R) * 2;
  bool Up = AbsR2 > D || (AbsR2 == D && (Mode == Currency::RoundHalfAwayFromZero || (Q & 1) != 0));
  if (Up) Q += (N < 0) ? -1 : 1;
  return Q;
}

int64_t ToInt64(i128 V) {
  if (V > std::numeric_limits<int64_t>::max() || V < std::numeric_limits<int64_t>::min()) IntOverflow();
  return int64_t(V);
}
}  // namespace

Currency Currency::FromExtended(Extended Value) {
  if (std::isnan(Value)) throw EInvalidOp(RtlMsg::InvalidOp);
  if (std::isinf(Value)) throw EOverflow(RtlMsg::Overflow);
  if (Value == 0) return Currency();
  // Value = M * 2^E exactly, M a 64-bit integer; then Value * 10000 rounded without any error.
  int E2;
  Extended F = std::frexp(std::fabs(Value), &E2);  // F in [0.5, 1)
  u128 M = u128(std::ldexp(F, 64));                // exact: long double has at most 64 bits
  int E = E2 - 64;
  u128 P = M * u128(Scale);  // < 2^78
  u128 Q;
  if (E >= 0) {
    if (E > 50) throw EOverflow(RtlMsg::Overflow);
    if (P > (u128(1) << 64) >> E) throw EOverflow(RtlMsg::Overflow);
    Q = P << E;
  } else if (E <= -80) {
    Q = 0;  // far below half a ten-thousandth
  } else {
    int S = -E;
    Q = P >> S;
    u128 Rem = P - (Q << S), Half = u128(1) << (S - 1);
    if (Rem > Half || (Rem == Half && (Q & 1))) ++Q;
  }
  const u128 Max = u128(std::numeric_limits<int64_t>::max());
  if (Value < 0 ? Q > Max + 1 : Q > Max) throw EOverflow(RtlMsg::Overflow);
  return FromScaled(Value < 0 ? int64_t(0 - uint64_t(Q)) : int64_t(Q));
}

Currency Currency::FromUnits(int64_t Units) {
  int64_t R;
  if (__builtin_mul_overflow(Units, Scale, &R)) IntOverflow();
  return FromScaled(R);
}

Currency Currency::operator+(Currency B) const {
  int64_t R;
  if (__builtin_add_overflow(FValue, B.FValue, &R)) IntOverflow();
  return FromScaled(R);
}

Currency Currency::operator-(Currency B) const {
  int64_t R;
  if (__builtin_sub_overflow(FValue, B.FValue, &R)) IntOverflow();
  return FromScaled(R);
}

Currency Currency::operator-() const {
  if (FValue == std::numeric_limits<int64_t>::min()) IntOverflow();
  return FromScaled(-FValue);
}

Currency Currency::MulInt(int64_t N) const {
  int64_t R;
  if (__builtin_mul_overflow(FValue, N, &R)) IntOverflow();
  return FromScaled(R);
}

Currency Currency::MulDiv(int64_t Num, int64_t Den, TRounding Mode) const {
  if (Den == 0) throw EZeroDivide(RtlMsg::DivByZero);
  i128 N = i128(FValue) * Num, D = Den;
  if (D < 0) {
    N = -N;
    D = -D;
  }
  return FromScaled(ToInt64(DivRound(N, D, Mode)));
}

int64_t Currency::RoundUnits() const {
  return int64_t(DivRound(FValue, Scale, RoundHalfEven));
}

// --- Text -------------------------------------------------------------------------------------
namespace {
// The magnitude of a scaled value as integer digits and four decimals.
void SplitDigits(int64_t Scaled, String& Int, String& Frac) {
  u128 U = Scaled < 0 ? u128(0 - uint64_t(Scaled)) : u128(uint64_t(Scaled));
  uint64_t Whole = uint64_t(U / 10000), Part = uint64_t(U % 10000);
  Int = std::to_string(Whole);
  Frac = std::to_string(Part);
  Frac.insert(0, 4 - Frac.size(), '0');
}

struct TSection {
  String Prefix, Suffix;
  int IntZeros = 0;   // "0" placeholders before the point
  int FracZeros = 0;  // "0" after the point: decimals always shown
  int FracAll = 0;    // "0" and "#" after the point: decimals at most
  bool Grouping = false;
  bool HasDigits = false;
};

// Splits a format section into literal prefix, digit pattern and literal suffix.
TSection ParseSection(const String& F) {
  TSection S;
  bool InNumber = false, Done = false, AfterPoint = false;
  for (size_t I = 0; I < F.size(); ++I) {
    char C = F[I];
    String& Lit = (InNumber || Done) ? S.Suffix : S.Prefix;
    if (C == '"' || C == '\'') {
      size_t J = F.find(C, I + 1);
      if (J == String::npos) J = F.size();
      if (InNumber) {
        InNumber = false;
        Done = true;
      }
      (Done ? S.Suffix : S.Prefix) += F.substr(I + 1, J - I - 1);
      I = J;
      continue;
    }
    bool Pattern = C == '0' || C == '#' || ((C == ',' || C == '.') && (InNumber || (!Done && (C == '.'))));
    if (Pattern && !Done) {
      InNumber = true;
      S.HasDigits = S.HasDigits || C == '0' || C == '#';
      if (C == '.') {
        AfterPoint = true;
      } else if (C == ',') {
        if (!AfterPoint) S.Grouping = true;
      } else if (AfterPoint) {
        ++S.FracAll;
        if (C == '0') S.FracZeros = S.FracAll;
      } else if (C == '0') {
        ++S.IntZeros;
      }
      continue;
    }
    if (InNumber) {
      InNumber = false;
      Done = true;
    }
    (Done ? S.Suffix : Lit) += C;
  }
  return S;
}

String FormatSection(const TSection& S, Currency Value, bool WithSign) {
  int Decimals = S.FracAll > 4 ? 4 : S.FracAll;
  int64_t Step = 1;
  for (int I = Decimals; I < 4; ++I) Step *= 10;
  int64_t Rounded = int64_t(DivRound(Value.Scaled(), Step, Currency::RoundHalfEven));
  // Rounded counts units of 10^-Decimals; widen back to ten-thousandths for the digits.
  i128 Back = i128(Rounded) * Step;
  String Int, Frac;
  u128 U = Back < 0 ? u128(-Back) : u128(Back);
  Int = std::to_string(uint64_t(U / 10000));
  Frac = std::to_string(uint64_t(U % 10000));
  Frac.insert(0, 4 - Frac.size(), '0');
  Frac.resize(size_t(Decimals));
  if (S.FracAll > 4) Frac.append(size_t(S.FracAll - 4), '0');
  while (int(Frac.size()) > S.FracZeros && !Frac.empty() && Frac.back() == '0') Frac.pop_back();
  if (Int == "0" && S.IntZeros == 0) Int.clear();
  if (int(Int.size()) < S.IntZeros) Int.insert(0, size_t(S.IntZeros) - Int.size(), '0');
  if (S.Grouping) Int = GroupDigits(Int, FormatSettings.ThousandSeparator);
  String R = S.Prefix;
  if (WithSign && Back < 0) R += '-';
  R += Int;
  if (!Frac.empty()) {
    R += FormatSettings.DecimalSeparator;
    R += Frac;
  }
  return R + S.Suffix;
}

[[noreturn]] void InvalidCurr(const String& S) {
  throw EConvertError(Format(RtlMsg::InvalidFloat, S));
}
}  // namespace

String FormatCurr(const String& Fmt, Currency Value) {
  // Up to three sections: positive;negative;zero.
  String Sections[3];
  int Count = 0;
  char Quote = 0;
  for (char C : Fmt) {
    if (Quote) {
      if (C == Quote) Quote = 0;
    } else if (C == '"' || C == '\'') {
      Quote = C;
    } else if (C == ';' && Count < 2) {
      ++Count;
      continue;
    }
    Sections[Count] += C;
  }
  ++Count;
  TSection S = ParseSection(Sections[0]);
  // The section is chosen by the value as the first section shows it: -0.4 under "0;(0)" is "0".
  int64_t Step = 1;
  for (int I = S.FracAll; I < 4; ++I) Step *= 10;
  i128 Shown = DivRound(Value.Scaled(), Step, Currency::RoundHalfEven);
  if (Shown == 0 && Count == 3 && !Sections[2].empty())
    return FormatSection(ParseSection(Sections[2]), Value, false);
  if (Shown < 0 && Count >= 2 && !Sections[1].empty())
    return FormatSection(ParseSection(Sections[1]), Value, false);
  if (!S.HasDigits) return S.Prefix + S.Suffix;
  return FormatSection(S, Shown == 0 ? Currency() : Value, true);
}

String CurrToStr(Currency Value) {
  String Int, Frac;
  SplitDigits(Value.Scaled(), Int, Frac);
  while (!Frac.empty() && Frac.back() == '0') Frac.pop_back();
  String R = Value.Scaled() < 0 ? "-" : "";
  R += Int;
  if (!Frac.empty()) {
    R += FormatSettings.DecimalSeparator;
    R += Frac;
  }
  return R;
}

bool TryStrToCurr(const String& S, Currency& Value) {
  // Decimal text read straight into the scaled integer: digits collected exactly, then one rounding.
  size_t I = 0, N = S.size();
  while (I < N && S[I] == ' ') ++I;
  while (N > I && S[N - 1] == ' ') --N;
  bool Neg = false;
  if (I < N && (S[I] == '+' || S[I] == '-')) Neg = S[I++] == '-';
  String Digits;        // significant digits, leading zeros dropped, at most kKeep of them
  bool Sticky = false;  // a nonzero digit beyond those kept
  int64_t Point = 0;    // position of the decimal point relative to the start of Digits
  bool Any = false, HasPoint = false;
  constexpr size_t kKeep = 40;  // more than any scaled int64 needs, plus its rounding digit
  const char Dec = FormatSettings.DecimalSeparator;
  for (; I < N; ++I) {
    char C = S[I];
    if (C >= '0' && C <= '9') {
      Any = true;
      if (Digits.empty() && C == '0') {
        if (HasPoint) --Point;
      } else if (Digits.size() < kKeep) {
        Digits += C;
        if (!HasPoint) ++Point;
      } else {
        Sticky = Sticky || C != '0';
        if (!HasPoint) ++Point;
      }
    } else if (C == Dec && !HasPoint) {
      HasPoint = true;
    } else {
      break;
    }
  }
  if (!Any && !HasPoint) return false;
  if (I < N && (S[I] == 'e' || S[I] == 'E')) {
    ++I;
    bool ENeg = false;
    if (I < N && (S[I] == '+' || S[I] == '-')) ENeg = S[I++] == '-';
    if (I == N || S[I] < '0' || S[I] > '9') return false;
    int64_t Exp = 0;
    for (; I < N && S[I] >= '0' && S[I] <= '9'; ++I)
      if (Exp < 100000) Exp = Exp * 10 + (S[I] - '0');
    Point += ENeg ? -Exp : Exp;
  }
  if (I != N) return false;
  if (Digits.empty()) {
    Value = Currency();
    return true;
  }
  // Value = 0.Digits * 10^Point, so the scaled integer takes the first Point + 4 digits.
  int64_t Whole = Point + 4;
  if (Whole > 19) return false;
  u128 Q = 0;
  for (int64_t K = 0; K < Whole; ++K)
    Q = Q * 10 + u128(K < int64_t(Digits.size()) ? Digits[size_t(K)] - '0' : 0);
  if (Whole >= 0 && Whole < int64_t(Digits.size())) {
    int First = Digits[size_t(Whole)] - '0';
    bool Rest = Sticky;
    for (size_t K = size_t(Whole) + 1; K < Digits.size(); ++K) Rest = Rest || Digits[K] != '0';
    if (First > 5 || (First == 5 && (Rest || (Q & 1)))) ++Q;
  }  // Whole < 0: below a twentieth of a ten-thousandth, rounds to zero
  const u128 Max = u128(std::numeric_limits<int64_t>::max());
  if (Neg ? Q > Max + 1 : Q > Max) return false;
  Value = Currency::FromScaled(Neg ? int64_t(0 - uint64_t(Q)) : int64_t(Q));
  return true;
}

Currency StrToCurr(const String& S) {
  Currency C;
  if (!TryStrToCurr(S, C)) InvalidCurr(S);
  return C;
}
