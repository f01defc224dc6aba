// Currency: a signed 64-bit count of ten-thousandths. Addition, subtraction and comparison are exact;
// overflow raises EIntOverflow rather than wrapping, so a wrong amount never goes unnoticed.
#pragma once

#include <compare>
#include <cstdint>

#include "platform/rtl/SysUtils.h"

class Currency {
 public:
  static constexpr int64_t Scale = 10000;

  constexpr Currency() = default;
  // A whole number of units (yen): Currency(5) is 5.0000.
  constexpr Currency(int Units) : FValue(int64_t(Units) * Scale) {}
  static constexpr Currency FromScaled(int64_t Scaled) {
    Currency C;
    C.FValue = Scaled;
    return C;
  }
  // Rounds to the nearest ten-thousandth, halves to even; out of range raises EOverflow.
  static Currency FromExtended(Extended Value);
  static Currency FromDouble(double Value) { return FromExtended(Value); }
  // Units given as int64 (range-checked).
  static Currency FromUnits(int64_t Units);

  constexpr int64_t Scaled() const { return FValue; }
  Extended ToExtended() const { return static_cast<Extended>(FValue) / Scale; }
  double ToDouble() const { return static_cast<double>(ToExtended()); }

  Currency operator+(Currency B) const;
  Currency operator-(Currency B) const;
  Currency operator-() const;
  Currency& operator+=(Currency B) { return *this = *this + B; }
  Currency& operator-=(Currency B) { return *this = *this - B; }
  constexpr auto operator<=>(const Currency&) const = default;

  // Exact product with an integer count.
  Currency MulInt(int64_t N) const;
  // Value * Num / Den computed exactly on the scaled value, then rounded to a ten-thousandth:
  // RoundHalfEven, or cut toward zero (Trunc). Den 0 raises EZeroDivide.
  enum TRounding { RoundHalfEven, RoundTrunc, RoundHalfAwayFromZero };
  Currency MulDiv(int64_t Num, int64_t Den, TRounding Mode = RoundHalfEven) const;
  // Cut toward zero to whole units (yen), as an int64 count of units.
  int64_t TruncUnits() const { return FValue / Scale; }
  // Rounded to whole units with halves to even (what "0," shows).
  int64_t RoundUnits() const;

 private:
  int64_t FValue = 0;
};

// FormatCurr: "0," (grouped, no fraction), "0", "#,##0", "#,##0.00", "0.####" and the like:
// digit placeholders 0 and #, one "." and "," anywhere before it meaning grouping.
String FormatCurr(const String& Format, Currency Value);
String CurrToStr(Currency Value);  // shortest decimal: 1234.5, -3, 0.0001
// Plain decimal (optional sign, digits, optional "." fraction; the locale's decimal separator);
// more than four decimals round half to even. Failure: EConvertError InvalidFloat.
Currency StrToCurr(const String& S);
bool TryStrToCurr(const String& S, Currency& Value);
