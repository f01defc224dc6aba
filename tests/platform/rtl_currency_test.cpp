// Currency: exact arithmetic with overflow checks, rounding halves to even, and its text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/rtl/Currency.h"

namespace {

// Builds test amounts from decimal text, which StrToCurr reads exactly to four places, so no
// binary rounding enters before the operation under test.
Currency C(const char* S) {
  return StrToCurr(S);
}

// FormatSettings is shared by the tests, so the destructor resets it however the scope ends, by
// early return or exception as well. Separators set in one test then don't reach the next.
struct SettingsGuard {
  ~SettingsGuard() { FormatSettings.Reset(); }
};

// A whole number grouped in thousands, worked out by division rather than by walking digits.
String Grouped(uint64_t Whole, char Sep) {
  if (Whole < 1000) return std::to_string(Whole);
  String Low = std::to_string(Whole % 1000);
  // The last three digits lose their leading zeros in to_string, so they are padded back: 1000005
  // gives Grouped(1000) + "," + "005", which is "1,000,005".
  return Grouped(Whole / 1000, Sep) + Sep + String(3 - Low.size(), '0') + Low;
}

// Whole parts of N digits: ascending digits, a one and zeros, all nines (capped at the largest a
// Currency holds).
std::vector<uint64_t> WholesOfDigits(int N, uint64_t Max) {
  uint64_t Ten = 1;
  // Ten ends as the smallest number of N digits. For N = 3 the result is 123, 100 and 999. N may
  // be at most 18, the length of the digit string below.
  for (int I = 1; I < N; ++I) Ten *= 10;
  uint64_t Ascending = std::stoull(std::string("123456789012345678").substr(0, size_t(N)));
  return {Ascending, Ten, std::min(Ten * 10 - 1, Max)};
}

TEST(RtlCurrency, FormatCurrRoundsHalvesToEven) {
  // Ties go to the even whole number, so 1234.5 drops to 1,234 while 1235.5 rises to 1,236. 999.5
  // carries into a fourth digit, so grouping has to follow rounding. A value that rounds to zero
  // loses its minus sign.
  const std::pair<const char*, const char*> Cases[] = {
      {"1234567.5678", "1,234,568"},
      {"0.5", "0"},
      {"1.5", "2"},
      {"2.5", "2"},
      {"-1234.5", "-1,234"},
      {"-1235.5", "-1,236"},
      {"-0.5", "0"},
      {"0", "0"},
      {"999.5", "1,000"},
      {"96976", "96,976"},
      {"90", "90"},
      {"10000", "10,000"},
      {"-12345678901", "-12,345,678,901"},
      {"-922337203685477.5808", "-922,337,203,685,478"},
  };
  for (const auto& [Value, Text] : Cases) EXPECT_EQ(FormatCurr("0,", C(Value)), Text) << Value;
}

TEST(RtlCurrency, FormatCurrPatterns) {
  // '#' drops a digit that isn't needed and '0' forces one, even past the four stored decimals.
  // The section is chosen after rounding: -0.4 under "0;(0)" becomes 0 and prints without
  // parentheses. Quoted text is copied as it stands.
  struct Case {
    const char* Format;
    const char* Value;
    const char* Text;
  } Cases[] = {
      {"#,##0.00", "1234567.125", "1,234,567.12"},
      {"#,##0.00", "-0.005", "0.00"},  // rounds to zero, so no minus sign
      {"#,##0.00", "-0.015", "-0.02"},
      {"0.####", "1.5", "1.5"},
      {"0.####", "3", "3"},
      {"0.00##", "1.2", "1.20"},
      {"#.##", "0.5", ".5"},
      {"0.000000", "1.5", "1.500000"},
      {"0", "-0.4", "0"},
      {"0;(0)", "-12", "(12)"},
      {"0;(0)", "-0.4", "0"},
      {"0;(0);'nil'", "0", "nil"},
      {"'\\'#,##0", "1000", "\\1,000"},
      {"0' yen'", "7", "7 yen"},
  };
  for (const auto& K : Cases)
    EXPECT_EQ(FormatCurr(K.Format, C(K.Value)), K.Text) << K.Format << " " << K.Value;
}

// Every count of whole digits a Currency can have, both signs, with and without a fraction, under
// each separator.
TEST(RtlCurrency, FormatCurrGroupsEveryCountOfWholeDigits) {
  SettingsGuard G;
  // 9223372036854775807 / 10000 is 922337203685477, a number of 15 digits, which is why the loop
  // below stops at N = 15.
  const uint64_t Max = uint64_t(std::numeric_limits<int64_t>::max() / Currency::Scale);
  const std::pair<char, char> Separators[] = {{',', '.'}, {'.', ','}, {' ', ','}};
  for (const auto& [Thousands, Decimal] : Separators) {
    FormatSettings.ThousandSeparator = Thousands;
    FormatSettings.DecimalSeparator = Decimal;
    for (int N = 1; N <= 15; ++N)
      for (uint64_t Whole : WholesOfDigits(N, Max))
        for (int Sign : {1, -1}) {
          SCOPED_TRACE(testing::Message() << Sign * int64_t(Whole) << " '" << Thousands << "'");
          const String Text = (Sign < 0 ? "-" : "") + Grouped(Whole, Thousands);
          const int64_t Scaled = Sign * int64_t(Whole) * Currency::Scale;
          // The fraction takes the sign of the whole part so that it moves away from zero. It
          // can't overflow: the largest whole part scales to 9223372036854770000, leaving 5807
          // units of room for these 2500.
          const Currency WithFraction = Currency::FromScaled(Scaled + Sign * 2500);  // .25
          EXPECT_EQ(FormatCurr("0,", Currency::FromScaled(Scaled)), Text);
          // A fraction of .25 lies below the half, so rounding to units must leave the whole part
          // unchanged.
          EXPECT_EQ(FormatCurr("0,", WithFraction), Text);
          EXPECT_EQ(FormatCurr("#,##0.00", WithFraction), Text + Decimal + "25");
          EXPECT_EQ(FormatCurr("0", WithFraction), (Sign < 0 ? "-" : "") + std::to_string(Whole));
        }
  }
}

TEST(RtlCurrency, FormatCurrUsesSettingsSeparators) {
  FormatSettings.ThousandSeparator = '.';
  FormatSettings.DecimalSeparator = ',';
  // In the pattern ',' and '.' are fixed symbols for grouping and the decimal point; the
  // characters printed come from the settings. 12345678900 scaled is 1234567.89.
  EXPECT_EQ(FormatCurr("#,##0.00", Currency::FromScaled(12345678900)), "1.234.567,89");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(15000)), "1,5");
  FormatSettings.Reset();
}

TEST(RtlCurrency, StrToCurrIsExactOnTheDecimalText) {
  // The expected numbers count ten-thousandths. "12.34565" is 123456.5 of them, a tie that goes to
  // the even 123456, while one more nonzero digit far to the right breaks the tie and gives
  // 123457.
  const std::pair<const char*, int64_t> Cases[] = {
      {"12.34565", 123456},
      {"12.34575", 123458},
      {"12.345650000000000001", 123457},
      {"-12.34565", -123456},
      {"0.00005", 0},
      {"0.00015", 2},
      {".", 0},
      {"+1", 10000},
      {"1.", 10000},
      {"  2 ", 20000},
      {"1.5e3", 15000000},
      {"25E-5", 2},
      {"0000000000000000000000001", 10000},
      {"922337203685477.5807", std::numeric_limits<int64_t>::max()},
      {"-922337203685477.5808", std::numeric_limits<int64_t>::min()},
  };
  for (const auto& [Text, Scaled] : Cases) EXPECT_EQ(StrToCurr(Text).Scaled(), Scaled) << Text;
}

TEST(RtlCurrency, StrToCurrRejects) {
  // Grouping separators are not accepted on input. 922337203685477.5808 is one unit above the
  // maximum, although its negative is valid, and being out of range raises the same conversion
  // error as malformed text.
  for (const char* Text : {"", "-", "1.2.3", "1,000", "1000-", "abc", "922337203685477.5808", "1e19", "1e"}) {
    try {
      StrToCurr(Text);
      // Reached only when no exception was thrown; without it, wrongly accepted text would pass
      // unnoticed.
      ADD_FAILURE() << Text;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "'" + String(Text) + "' は浮動小数点数ではありません");
    }
  }
}

TEST(RtlCurrency, FromExtendedIsCorrectlyRounded) {
  // The binary value decides: the double nearest 12.34565 lies below the half, 0.00015 above it.
  EXPECT_EQ(Currency::FromDouble(12.34565).Scaled(), 123456);
  EXPECT_EQ(Currency::FromExtended(12.34575L).Scaled(), 123458);
  EXPECT_EQ(Currency::FromDouble(0.00015).Scaled(), 1);  // just below the half
  EXPECT_EQ(Currency::FromDouble(0.00005).Scaled(), 1);  // just above the half
  // Binary fractions whose scaled value is an exact half go to the even neighbour.
  EXPECT_EQ(Currency::FromDouble(0.03125).Scaled(), 312);
  // 0.09375 is exact in binary and scales to 937.5, so the tie goes up to 938, just as 312.5 above
  // goes down to 312.
  EXPECT_EQ(Currency::FromDouble(0.09375).Scaled(), 938);
  EXPECT_EQ(Currency::FromDouble(-0.03125).Scaled(), -312);
  EXPECT_EQ(Currency::FromDouble(1e-30).Scaled(), 0);
  EXPECT_EQ(Currency::FromExtended(-2.5L).Scaled(), -25000);
  // Needs a long double wider than double: near this value doubles are 0.125 apart and could not
  // carry the last four decimals.
  EXPECT_EQ(Currency::FromExtended(922337203685477.5807L).Scaled(), std::numeric_limits<int64_t>::max());
  // 1e16 would scale to 1e20, beyond int64_t. Conversion from floating point reports this as
  // EOverflow, whereas the integer arithmetic tested below raises EIntOverflow.
  EXPECT_THROW(Currency::FromExtended(1e16L), EOverflow);
  EXPECT_THROW(Currency::FromExtended(NAN), EInvalidOp);
  EXPECT_EQ(Currency::FromScaled(-123456).ToExtended(), -12.3456L);
}

TEST(RtlCurrency, ArithmeticIsExactAndOverflowRaises) {
  Currency Sum;
  // Each step adds exactly 1000 units, so ten of them make 10000. Adding 0.1 ten times as a double
  // would not reach 1.
  for (int I = 0; I < 10; ++I) Sum += C("0.1");
  EXPECT_EQ(Sum, Currency(1));
  EXPECT_LT(C("-0.0001"), Currency());
  const Currency Max = Currency::FromScaled(std::numeric_limits<int64_t>::max());
  const Currency Min = Currency::FromScaled(std::numeric_limits<int64_t>::min());
  // Catches EIntOverflow alone. Another exception type escapes the lambda and fails the test, and
  // a normal return is recorded as a failure.
  auto ExpectOverflow = [](auto F) {
    try {
      F();
      ADD_FAILURE();
    } catch (const EIntOverflow& E) {
      EXPECT_EQ(E.Message(), "整数ｵｰﾊﾞｰﾌﾛｰ");
    }
  };
  ExpectOverflow([&] { (void)(Max + Currency::FromScaled(1)); });
  ExpectOverflow([&] { (void)(Min - Currency::FromScaled(1)); });
  // The minimum has no positive counterpart in int64_t, so even negation has to be checked.
  ExpectOverflow([&] { (void)-Min; });
  ExpectOverflow([&] { (void)Max.MulInt(2); });
  // 10^15 units scale to 10^19, above the limit of about 9.22 * 10^18.
  ExpectOverflow([&] { (void)Currency::FromUnits(1000000000000000); });
  ExpectOverflow([&] { (void)Max.MulDiv(3, 2); });
  EXPECT_EQ(Currency::FromUnits(-922337203685477).Scaled(), -9223372036854770000);
}

TEST(RtlCurrency, MulDivRounding) {
  // The quotient is rounded in ten-thousandths: 0.0003 / 2 is 1.5 of them and becomes 2 under
  // half-even. The sign comes from all three operands, so -2 * 1 / -3 truncates to a positive
  // 0.6666.
  struct Case {
    const char* Value;
    int64_t Num, Den;
    Currency::TRounding Mode;
    const char* Result;
  } Cases[] = {
      {"1", 1, 3, Currency::RoundHalfEven, "0.3333"},
      {"2", 1, 3, Currency::RoundHalfEven, "0.6667"},
      {"2", 1, 3, Currency::RoundTrunc, "0.6666"},
      {"0.0001", 1, 2, Currency::RoundHalfEven, "0"},
      {"0.0003", 1, 2, Currency::RoundHalfEven, "0.0002"},
      {"0.0001", 1, 2, Currency::RoundHalfAwayFromZero, "0.0001"},
      {"-0.0001", 1, 2, Currency::RoundHalfAwayFromZero, "-0.0001"},
      {"-2", 1, 3, Currency::RoundHalfEven, "-0.6667"},
      {"-2", 1, -3, Currency::RoundTrunc, "0.6666"},
      // The product exceeds 64 bits but the quotient does not.
      {"900000000000000", 1000000, 1000001, Currency::RoundHalfEven, "899999100000899.9991"},
  };
  for (const auto& K : Cases)
    EXPECT_EQ(CurrToStr(C(K.Value).MulDiv(K.Num, K.Den, K.Mode)), K.Result)
        << K.Value << "*" << K.Num << "/" << K.Den;
  EXPECT_THROW(C("1").MulDiv(1, 0), EZeroDivide);
  EXPECT_EQ(C("2.5").RoundUnits(), 2);
  // RoundUnits sends the tie -3.5 to the even -4, while TruncUnits below cuts -3.9 toward zero.
  EXPECT_EQ(C("-3.5").RoundUnits(), -4);
  EXPECT_EQ(C("-3.9").TruncUnits(), -3);
}

TEST(RtlCurrency, CurrToStrIsShortest) {
  EXPECT_EQ(CurrToStr(C("1234.5")), "1234.5");
  EXPECT_EQ(CurrToStr(C("-3")), "-3");
  EXPECT_EQ(CurrToStr(C("0.0001")), "0.0001");
  EXPECT_EQ(CurrToStr(C("-0.0001")), "-0.0001");
  // The magnitude is one more than int64_t can hold, so the digits can't be obtained by negating
  // the scaled value in that type.
  EXPECT_EQ(CurrToStr(Currency::FromScaled(std::numeric_limits<int64_t>::min())), "-922337203685477.5808");
}

}  // namespace
