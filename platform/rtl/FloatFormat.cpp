// Floating-point text: FloatToStrF and StrToFloat. Digits come from the C library's exact decimal
// conversion (printf "%Le" rounds the exact binary value), always under the "C" locale so that a
// process locale set by the toolkit can never change the decimal point; our own settings then apply.
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/SysUtils.h"

namespace {

// Created on first use and kept for the life of the process, so callers must not free it.
locale_t CLocale() {
  static locale_t L = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return L;
}

// printf under the "C" locale, into a std::string.
template <class... A>
String CFormat(const char* Fmt, A... Args) {
  // uselocale affects the calling thread only. The previous locale is put back before returning,
  // so the toolkit's own setting stays in force there.
  locale_t Old = uselocale(CLocale());
  char Buf[128];
  int N = std::snprintf(Buf, sizeof Buf, Fmt, Args...);
  String S;
  if (N >= 0 && size_t(N) < sizeof Buf) {
    S.assign(Buf, size_t(N));
  } else if (N >= 0) {
    // Large values in "%Lf" can run to thousands of digits, so the text is printed again at its
    // full length. The extra byte holds the terminating zero and is dropped afterwards.
    S.resize(size_t(N) + 1);
    std::snprintf(S.data(), S.size(), Fmt, Args...);
    S.resize(size_t(N));
  }
  uselocale(Old);
  return S;
}

// Significant digits (exactly Precision of them) and the decimal exponent of the first one.
struct TDigits {
  bool Negative = false;
  String Digits;
  // For 1234.5 at six digits, Digits is 123450 and Exponent is 3; for 0.05 the exponent is -2.
  int Exponent = 0;
};

// Needs a finite value and a Precision of at least 1, since one digit always stands before the
// point. Rounding can raise the exponent: 9.996 at three digits gives 100 with exponent 1.
TDigits ToDigits(Extended Value, int Precision) {
  TDigits R;
  String S = CFormat("%.*Le", Precision - 1, Value);  // [-]d.ddde[+-]xx
  size_t I = 0;
  if (S[I] == '-') {
    R.Negative = true;
    ++I;
  }
  for (; I < S.size() && S[I] != 'e'; ++I)
    if (S[I] != '.') R.Digits += S[I];
  R.Exponent = std::atoi(S.c_str() + I + 1);
  return R;
}

String NonFinite(Extended Value) {
  if (std::isnan(Value)) return "NAN";
  return Value < 0 ? "-INF" : "INF";
}

void TrimZeros(String& Digits) {
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
}

// MinDigits pads with zeros after the sign: -7 with three digits is "-007".
String Exponent(int E, int MinDigits, bool PlusSign) {
  String S;
  if (E < 0) {
    S += '-';
    E = -E;
  } else if (PlusSign) {
    S += '+';
  }
  String N = std::to_string(E);
  if (int(N.size()) < MinDigits) S.append(size_t(MinDigits) - N.size(), '0');
  return S + N;
}

String General(Extended Value, int Precision, int Digits, char Dec) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  if (Value == 0) return "0";
  if (Precision < 2) Precision = 2;
  if (Precision > 18) Precision = 18;
  if (Digits < 0) Digits = 0;
  if (Digits > 4) Digits = 4;
  TDigits D = ToDigits(Value, Precision);
  TrimZeros(D.Digits);
  String S = D.Negative ? "-" : "";
  int E = D.Exponent;
  // Plain notation covers exponents from -5 to Precision - 1. So 0.00001 stays as it is, while
  // 0.000001 becomes "1E-6" and, at 15 digits, 1e15 becomes "1E15".
  if (E >= -5 && E < Precision) {
    if (E < 0) {
      S += '0';
      S += Dec;
      S.append(size_t(-E - 1), '0');
      S += D.Digits;
    } else {
      size_t IntLen = size_t(E) + 1;
      if (D.Digits.size() <= IntLen) {
        S += D.Digits;
        // Puts back the integer zeros that TrimZeros removed: 1200 arrives as "12" with IntLen 4
        // and needs two zeros.
        S.append(IntLen - D.Digits.size(), '0');
      } else {
        S.append(D.Digits, 0, IntLen);
        S += Dec;
        S.append(D.Digits, IntLen, String::npos);
      }
    }
  } else {
    S += D.Digits[0];
    if (D.Digits.size() > 1) {
      S += Dec;
      S.append(D.Digits, 1, String::npos);
    }
    S += 'E';
    S += Exponent(E, Digits, false);
  }
  return S;
}

// Trailing zeros are kept, unlike in General: 1.5 with Precision 3 and Digits 2 gives "1.50E+00".
String ExponentFormat(Extended Value, int Precision, int Digits, char Dec) {
  if (Digits < 0) Digits = 0;
  if (Digits > 4) Digits = 4;
  TDigits D = ToDigits(Value, Precision);
  String S = D.Negative ? "-" : "";
  S += D.Digits[0];
  if (D.Digits.size() > 1) {
    S += Dec;
    S.append(D.Digits, 1, String::npos);
  }
  S += 'E';
  S += Exponent(Value == 0 ? 0 : D.Exponent, Digits, true);
  return S;
}

// Fixed notation with Digits decimals, rounded to at most Precision significant digits; thousands
// grouped when Thousands is set.
String FixedFormat(Extended Value, int Precision, int Digits, char Dec, char Thousands) {
  if (Digits < 0) Digits = 0;
  if (Digits > 18) Digits = 18;
  int Decimals = Digits;
  if (Value != 0) {
    int E = ToDigits(Value, Precision).Exponent;
    // A number with more integer digits than Precision cannot be shown in fixed form without
    // inventing digits, so it switches to exponent notation.
    if (E >= Precision) return ExponentFormat(Value, Precision, 3, Dec);
    // With Precision 6 and Digits 4, 1234.5678 has E = 3, so only two decimals are significant. It
    // prints as 1234.57 and is padded below to 1234.5700.
    Decimals = std::min(Digits, Precision - E - 1);
    if (Decimals < 0) Decimals = 0;
  }
  String S = CFormat("%.*Lf", Decimals, Value);
  bool Negative = !S.empty() && S[0] == '-';
  if (Negative) S.erase(0, 1);
  size_t Point = S.find('.');
  String Int = S.substr(0, Point);
  String Frac = Point == String::npos ? String() : S.substr(Point + 1);
  // Decimals never exceeds Digits, so this subtraction cannot wrap.
  Frac.append(size_t(Digits) - Frac.size(), '0');
  // A negative value that rounds to zero loses its sign: -0.001 with two decimals shows as 0.00.
  if (Negative && Int.find_first_not_of('0') == String::npos && Frac.find_first_not_of('0') == String::npos)
    Negative = false;
  String R = Negative ? "-" : "";
  R += Thousands ? GroupDigits(Int, Thousands) : Int;
  if (Digits > 0) {
    R += Dec;
    R += Frac;
  }
  return R;
}

// Text-to-number grammar: blanks, sign, digits with Dec as decimal point (a lone point counts),
// optional exponent, blanks. Builds the "C" text for strtold.
bool ParseFloat(const String& S, char Dec, Extended& Value) {
  size_t I = 0, N = S.size();
  while (I < N && S[I] == ' ') ++I;
  while (N > I && S[N - 1] == ' ') --N;
  String C;
  if (I < N && (S[I] == '+' || S[I] == '-')) C += S[I++];
  bool Any = false, Point = false;
  for (; I < N; ++I) {
    char Ch = S[I];
    if (Ch >= '0' && Ch <= '9') {
      C += Ch;
      Any = true;
    } else if (Ch == Dec && !Point) {
      C += '.';
      Point = true;
    } else {
      break;
    }
  }
  if (!Any && !Point) return false;
  // A lone point becomes ".0" and reads as zero. A sign with neither digit nor point was refused
  // above.
  if (!Any) C += '0';
  if (I < N && (S[I] == 'e' || S[I] == 'E')) {
    C += 'e';
    ++I;
    if (I < N && (S[I] == '+' || S[I] == '-')) C += S[I++];
    bool ExpDigits = false;
    for (; I < N && S[I] >= '0' && S[I] <= '9'; ++I) {
      C += S[I];
      ExpDigits = true;
    }
    if (!ExpDigits) return false;
  }
  if (I != N) return false;
  errno = 0;
  char* End = nullptr;
  // Only digits, a sign, a point and an exponent reach this call, so words such as "inf" or
  // hexadecimal text are never accepted.
  Extended V = strtold_l(C.c_str(), &End, CLocale());
  if (End != C.c_str() + C.size()) return false;
  // Overflow is a failure, but a value too small to represent also sets ERANGE and is accepted as
  // the tiny or zero result.
  if (errno == ERANGE && std::isinf(V)) return false;
  Value = V;
  return true;
}

}  // namespace

String FloatToStrF(Extended Value, TFloatFormat Format, int Precision, int Digits) {
  char Dec = FormatSettings.DecimalSeparator;
  // General goes first because it handles non-finite values itself and has its own lower limit of
  // two digits.
  if (Format == ffGeneral) return General(Value, Precision, Digits, Dec);
  if (!std::isfinite(Value)) return NonFinite(Value);
  if (Precision < 1) Precision = 1;
  if (Precision > 18) Precision = 18;
  switch (Format) {
    case ffExponent:
      return ExponentFormat(Value, Precision, Digits, Dec);
    case ffFixed:
      return FixedFormat(Value, Precision, Digits, Dec, 0);
    case ffNumber:
      return FixedFormat(Value, Precision, Digits, Dec, FormatSettings.ThousandSeparator);
    case ffCurrency: {
      String S = FixedFormat(Value, Precision, Digits, Dec, FormatSettings.ThousandSeparator);
      // The minus sign goes in front of the currency string, not between it and the digits.
      if (!S.empty() && S[0] == '-') return "-" + FormatSettings.CurrencyString + S.substr(1);
      return FormatSettings.CurrencyString + S;
    }
    default:
      return General(Value, Precision, Digits, Dec);
  }
}

String FloatToStr(Extended Value) {
  // Fifteen digits hide binary noise: the double sum of 0.1 and 0.2 shows as 0.3.
  return FloatToStrF(Value, ffGeneral, 15, 0);
}

// Ignores the format settings, so TryStrToFloatInvariant can read finite results back whatever
// separator is configured.
String FloatToStrGeneralInvariant(Extended Value, int Precision) {
  return General(Value, Precision, 0, '.');
}

bool TryStrToFloat(const String& S, Extended& Value) {
  return ParseFloat(S, FormatSettings.DecimalSeparator, Value);
}

bool TryStrToFloatInvariant(const String& S, Extended& Value) {
  return ParseFloat(S, '.', Value);
}

Extended StrToFloat(const String& S) {
  Extended V;
  if (!TryStrToFloat(S, V)) throw EConvertError(Format(RtlMsg::InvalidFloat, S));
  return V;
}
