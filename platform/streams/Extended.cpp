// The 80-bit extended number of the stream format, encoded and decoded with integer arithmetic so
// that the bytes never depend on the machine's long double: 64-bit mantissa with an explicit integer
// bit, 15-bit exponent biased by 16,383, sign. Currency and 64-bit integers go through exact paths.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/streams/Streams.h"

namespace {
using u128 = unsigned __int128;
constexpr int Bias = 16383 + 63;   // value = mantissa * 2^(exponent - Bias)
constexpr int MinExp2 = 1 - Bias;  // the scale of denormals (exponent field 0)
constexpr int MaxField = 0x7FFF;

int BitLength(u128 N) {
  uint64_t Hi = uint64_t(N >> 64);
  if (Hi) return 128 - __builtin_clzll(Hi);
  uint64_t Lo = uint64_t(N);
  return Lo ? 64 - __builtin_clzll(Lo) : 0;
}

void Pack(bool Neg, uint64_t Mantissa, int Field, uint8_t Out[10]) {
  for (int I = 0; I < 8; ++I) Out[I] = uint8_t(Mantissa >> (8 * I));
  uint16_t SE = uint16_t((Neg ? 0x8000 : 0) | (Field & MaxField));
  Out[8] = uint8_t(SE);
  Out[9] = uint8_t(SE >> 8);
}

void Unpack(const uint8_t In[10], bool& Neg, uint64_t& Mantissa, int& Field) {
  Mantissa = 0;
  for (int I = 0; I < 8; ++I) Mantissa |= uint64_t(In[I]) << (8 * I);
  uint16_t SE = uint16_t(In[8] | (In[9] << 8));
  Neg = SE & 0x8000;
  Field = SE & MaxField;
}

// N * 2^Exp2 rounded once, half to even, to the format (denormal or infinite where it must be).
void PackRounded(bool Neg, u128 N, int Exp2, uint8_t Out[10]) {
  if (N == 0) return Pack(Neg, 0, 0, Out);
  int Bits = BitLength(N);
  // Exponent of the mantissa's lowest bit once the top bit sits at position 63.
  int Target = Exp2 + Bits - 64;
  if (Target < MinExp2) Target = MinExp2;
  int Shift = Target - Exp2;
  u128 M;
  if (Shift <= 0) {
    M = N << -Shift;
  } else if (Shift > Bits) {
    M = 0;  // below half of the smallest step
  } else {
    u128 Kept = Shift >= 128 ? 0 : N >> Shift;
    u128 Rest = N - (Shift >= 128 ? 0 : Kept << Shift);
    u128 Half = u128(1) << (Shift - 1);
    M = Kept;
    if (Rest > Half || (Rest == Half && (Kept & 1))) ++M;
  }
  if (M >> 64) {  // rounding carried out of the mantissa
    M >>= 1;
    ++Target;
  }
  uint64_t Mant = uint64_t(M);
  int Field = (Mant >> 63) ? Target + Bias : 0;
  if (Field >= MaxField) return Pack(Neg, uint64_t(1) << 63, MaxField, Out);  // overflow: infinity
  Pack(Neg, Mant, Field, Out);
}

// The integer held by an integral long double (|X| < 2^128).
u128 IntegralToU128(long double X) {
  long double Hi = std::floor(std::ldexp(X, -64));
  long double Lo = X - std::ldexp(Hi, 64);
  return (u128(uint64_t(Hi)) << 64) | u128(uint64_t(Lo));
}
}  // namespace

void EncodeExtended(Extended Value, uint8_t Out[10]) {
  bool Neg = std::signbit(Value);
  if (std::isnan(Value)) return Pack(Neg, uint64_t(3) << 62, MaxField, Out);
  if (std::isinf(Value)) return Pack(Neg, uint64_t(1) << 63, MaxField, Out);
  if (Value == 0) return Pack(Neg, 0, 0, Out);
  int E;
  long double M = std::frexp(std::fabs(Value), &E);  // [0.5, 1)
  // LDBL_MANT_DIG bits make the mantissa an integer exactly (64 here, 113 with quad precision).
  constexpr int Digits = LDBL_MANT_DIG < 120 ? LDBL_MANT_DIG : 120;
  u128 N = IntegralToU128(std::ldexp(M, Digits));
  PackRounded(Neg, N, E - Digits, Out);
}

Extended DecodeExtended(const uint8_t In[10]) {
  bool Neg;
  uint64_t M;
  int Field;
  Unpack(In, Neg, M, Field);
  Extended V;
  if (Field == MaxField)
    V = (M << 1) == 0 ? HUGE_VALL : std::nanl("");
  else if (M == 0)
    V = 0;
  else
    V = std::ldexp(static_cast<long double>(M), (Field ? Field : 1) - Bias);
  return Neg ? -V : V;
}

void EncodeCurrency(Currency Value, uint8_t Out[10]) {
  int64_t S = Value.Scaled();
  bool Neg = S < 0;
  u128 A = Neg ? u128(-(S + 1)) + 1 : u128(S);
  if (A == 0) return Pack(false, 0, 0, Out);
  // A / 10000 with enough quotient bits, the remainder kept as a sticky bit below them.
  int K = 127 - BitLength(A);
  u128 Num = A << K;
  u128 Q = Num / 10000;
  bool Sticky = Num % 10000 != 0;
  PackRounded(Neg, (Q << 1) | u128(Sticky), -K - 1, Out);
}

bool DecodeCurrency(const uint8_t In[10], Currency& Value) {
  bool Neg;
  uint64_t M;
  int Field;
  Unpack(In, Neg, M, Field);
  if (Field == MaxField) return false;
  if (M == 0) {
    Value = Currency();
    return true;
  }
  int Exp2 = (Field ? Field : 1) - Bias;
  u128 N = u128(M) * 10000;  // below 2^78
  u128 Q;
  if (Exp2 >= 0) {
    if (BitLength(N) + Exp2 > 64) return false;
    Q = N << Exp2;
  } else {
    int Sh = -Exp2;
    if (Sh >= 128) {
      Q = 0;
    } else {
      Q = N >> Sh;
      u128 Rest = N - (Q << Sh);
      u128 Half = u128(1) << (Sh - 1);
      if (Rest > Half || (Rest == Half && (Q & 1))) ++Q;
    }
  }
  u128 Limit = u128(1) << 63;
  if (Q > Limit || (!Neg && Q == Limit)) return false;
  int64_t S = Q == Limit ? INT64_MIN : (Neg ? -int64_t(Q) : int64_t(Q));
  Value = Currency::FromScaled(S);
  return true;
}

void EncodeInt64(int64_t Value, uint8_t Out[10]) {
  bool Neg = Value < 0;
  u128 A = Neg ? u128(-(Value + 1)) + 1 : u128(Value);
  PackRounded(Neg && A != 0, A, 0, Out);
}

bool DecodeInt64(const uint8_t In[10], int64_t& Value) {
  bool Neg;
  uint64_t M;
  int Field;
  Unpack(In, Neg, M, Field);
  if (Field == MaxField) return false;
  if (M == 0) {
    Value = 0;
    return true;
  }
  int Exp2 = (Field ? Field : 1) - Bias;
  u128 Q;
  if (Exp2 >= 0) {
    if (BitLength(M) + Exp2 > 64) return false;
    Q = u128(M) << Exp2;
  } else {
    int Sh = -Exp2;
    if (Sh >= 64) return false;  // a non-zero fraction
    if (M & ((uint64_t(1) << Sh) - 1)) return false;
    Q = M >> Sh;
  }
  u128 Limit = u128(1) << 63;
  if (Q > Limit || (!Neg && Q == Limit)) return false;
  Value = Q == Limit ? INT64_MIN : (Neg ? -int64_t(Q) : int64_t(Q));
  return true;
}
