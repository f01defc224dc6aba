// Amounts as people type them: thousands separators, currency marks and brackets are dropped,
// and what is left is read as a plain decimal number, exactly for Currency. The same reduced
// text is what two amount texts are compared by.
#include <charconv>
#include <cstdint>

#include "accounting/FiscCls.h"

namespace {

// Keeps + - . and digits in their order. Bytes of multi-byte characters all lie at or above 0x80,
// so full-width digits and signs drop out whole.
String ReduceNumberText(const String& S) {
  String R;
  for (char C : S)
    if (C == '+' || C == '-' || C == '.' || (C >= '0' && C <= '9')) R.push_back(C);
  return R;
}

[[noreturn]] void NotANumber(const String& Reduced) {
  throw EConvertError(Format(RtlMsg::InvalidFloat, Reduced));
}

// The shape of a decimal number: optional sign, then at least one character of digits with at
// most one point. Gives the positions of the integer and fraction digits.
struct TDecimalParts {
  bool Negative = false;
  std::string_view IntDigits;
  std::string_view FracDigits;
};

TDecimalParts SplitDecimal(const String& Reduced) {
  TDecimalParts P;
  std::string_view T(Reduced);
  if (!T.empty() && (T[0] == '+' || T[0] == '-')) {
    P.Negative = T[0] == '-';
    T.remove_prefix(1);
  }
  if (T.empty()) NotANumber(Reduced);
  size_t Point = T.find('.');
  P.IntDigits = T.substr(0, Point);
  if (Point != std::string_view::npos) P.FracDigits = T.substr(Point + 1);
  auto AllDigits = [](std::string_view D) {
    for (char C : D)
      if (C < '0' || C > '9') return false;
    return true;
  };
  if (!AllDigits(P.IntDigits) || !AllDigits(P.FracDigits)) NotANumber(Reduced);
  return P;
}

}  // namespace

Currency CommaStrToCurr(const String& S) {
  const String Reduced = ReduceNumberText(S);
  const TDecimalParts P = SplitDecimal(Reduced);
  // Magnitude in ten-thousandths, accumulated with an overflow check; the limit is that of a
  // negative amount, one more than the positive one.
  constexpr uint64_t Limit = uint64_t(INT64_MAX) + 1;
  uint64_t Scaled = 0;
  auto Push = [&](char Digit) {
    if (Scaled > (Limit - unsigned(Digit - '0')) / 10) NotANumber(Reduced);
    Scaled = Scaled * 10 + unsigned(Digit - '0');
  };
  for (char C : P.IntDigits) Push(C);
  for (size_t I = 0; I < 4; ++I) Push(I < P.FracDigits.size() ? P.FracDigits[I] : '0');
  // Round what lies beyond four decimals to the nearest, a half to the even neighbour.
  if (P.FracDigits.size() > 4) {
    const char First = P.FracDigits[4];
    bool RestNonZero = false;
    for (char C : P.FracDigits.substr(5))
      if (C != '0') RestNonZero = true;
    const bool Up = First > '5' || (First == '5' && (RestNonZero || (Scaled & 1u)));
    if (Up) {
      if (Scaled == Limit) NotANumber(Reduced);
      ++Scaled;
    }
  }
  if (!P.Negative && Scaled > uint64_t(INT64_MAX)) NotANumber(Reduced);
  const int64_t Value = P.Negative ? int64_t(0 - Scaled) : int64_t(Scaled);
  return Currency::FromScaled(Value);
}

Extended CommaStrToFloat(const String& S) {
  const String Reduced = ReduceNumberText(S);
  const TDecimalParts P = SplitDecimal(Reduced);
  // A point without digits on one side reads as if a zero stood there.
  String Plain(P.IntDigits.empty() ? "0" : P.IntDigits);
  if (!P.FracDigits.empty()) {
    Plain += '.';
    Plain += P.FracDigits;
  }
  long double Value = 0;
  auto [End, Err] =
      std::from_chars(Plain.data(), Plain.data() + Plain.size(), Value, std::chars_format::fixed);
  if (Err == std::errc::result_out_of_range && P.IntDigits.find_first_not_of('0') == std::string_view::npos)
    Value = 0;  // too small to hold: it reads as zero, only too large is an error
  else if (Err != std::errc() || End != Plain.data() + Plain.size())
    NotANumber(Reduced);
  return P.Negative ? -Value : Value;
}

bool CompareNumStr(const String& S1, const String& S2) {
  return CompareText(ReduceNumberText(S1), ReduceNumberText(S2)) == 0;
}
