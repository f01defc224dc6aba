// Floating-point text: the general format as property text shows numbers, and the number parser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace {

struct SettingsGuard {
  ~SettingsGuard() { FormatSettings.Reset(); }
};

struct GeneralCase {
  Extended Value;
  int Precision;
  const char* Text;
};

TEST(RtlFloat, GeneralFormatAtEachPrecision) {
  // Values come in as doubles, the way double properties hold them.
  const GeneralCase Cases[] = {
      {0.1, 15, "0.1"},
      {0.1, 7, "0.1"},
      {0.1, 18, "0.100000000000000006"},
      {1e20, 15, "1E20"},
      {1e20, 7, "1E20"},
      {1e20, 18, "1E20"},
      {0.00001, 15, "0.00001"},
      {0.00001, 7, "0.00001"},
      {0.00001, 18, "0.0000100000000000000008"},
      {0.000001, 15, "1E-6"},
      {0.000001, 7, "1E-6"},
      {0.000001, 18, "9.99999999999999955E-7"},
      {123456789012345.0, 15, "123456789012345"},
      {123456789012345.0, 7, "1.234568E14"},
      {123456789012345.0, 18, "123456789012345"},
      {1234567890123456.0, 15, "1.23456789012346E15"},
      {1234567890123456.0, 7, "1.234568E15"},
      {1234567890123456.0, 18, "1234567890123456"},
      {1.5e-7, 15, "1.5E-7"},
      {-2.5, 15, "-2.5"},
      {0.0, 15, "0"},
      {-0.0, 15, "0"},
      {100.0, 15, "100"},
      // Rounding to the precision can carry into a new digit, which then decides the notation.
      {99999.96, 5, "1E5"},
      {9.9999996, 7, "10"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(FloatToStrF(C.Value, ffGeneral, C.Precision, 0), C.Text)
        << double(C.Value) << " @" << C.Precision;
}

TEST(RtlFloat, GeneralFormatDetails) {
  SettingsGuard G;
  EXPECT_EQ(FloatToStrF(1e20, ffGeneral, 15, 3), "1E020");  // Digits is a minimum of exponent digits
  EXPECT_EQ(FloatToStrF(0.1, ffGeneral, 1, 0), "0.1");      // precision clamped to 2..18
  EXPECT_EQ(FloatToStrF(0.1, ffGeneral, 40, 0), "0.100000000000000006");
  EXPECT_EQ(FloatToStrF(1.0L / 3, ffGeneral, 18, 0), "0.333333333333333333");  // long double digits
  EXPECT_EQ(FloatToStrF(NAN, ffGeneral, 15, 0), "NAN");
  EXPECT_EQ(FloatToStrF(-INFINITY, ffGeneral, 15, 0), "-INF");
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(1.25), "1,25");
  EXPECT_EQ(FloatToStrGeneralInvariant(1.25, 15), "1.25");
}

TEST(RtlFloat, OtherFormats) {
  EXPECT_EQ(FloatToStrF(1234.5, ffFixed, 15, 2), "1234.50");
  EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 15, 2), "0.00");
  EXPECT_EQ(FloatToStrF(1234567.891, ffNumber, 15, 2), "1,234,567.89");
  EXPECT_EQ(FloatToStrF(1234.56, ffExponent, 4, 2), "1.235E+03");
  EXPECT_EQ(FloatToStrF(0.125, ffGeneral, 2, 0), "0.12");  // an exact binary tie goes to even
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 0), "-\\1,234");
}

// A whole number grouped in thousands, worked out by division rather than by walking digits.
String Grouped(uint64_t Whole, char Sep) {
  if (Whole < 1000) return std::to_string(Whole);
  String Low = std::to_string(Whole % 1000);
  return Grouped(Whole / 1000, Sep) + Sep + String(3 - Low.size(), '0') + Low;
}

// Every count of whole digits the fixed notation shows at 18 significant digits, both signs, with
// and without decimals, under each separator.
TEST(RtlFloat, NumberFormatGroupsEveryCountOfWholeDigits) {
  SettingsGuard G;
  const std::pair<char, char> Separators[] = {{',', '.'}, {'.', ','}, {' ', ','}};
  for (const auto& [Thousands, Decimal] : Separators) {
    FormatSettings.ThousandSeparator = Thousands;
    FormatSettings.DecimalSeparator = Decimal;
    uint64_t Ten = 1;
    for (int N = 1; N <= 18; ++N, Ten *= 10) {
      uint64_t Ascending = std::stoull(std::string("123456789012345678").substr(0, size_t(N)));
      for (uint64_t Whole : {Ascending, Ten, Ten * 10 - 1})
        for (int Sign : {1, -1}) {
          SCOPED_TRACE(testing::Message() << Sign * int64_t(Whole) << " '" << Thousands << "'");
          const String Text = (Sign < 0 ? "-" : "") + Grouped(Whole, Thousands);
          const Extended Value = Sign * Extended(Whole);  // exact: at most 60 bits
          EXPECT_EQ(FloatToStrF(Value, ffNumber, 18, 0), Text);
          if (N <= 16) {  // two decimals still within the 18 digits
            EXPECT_EQ(FloatToStrF(Value + Sign * 0.25L, ffNumber, 18, 2), Text + Decimal + "25");
          }
        }
    }
  }
}

TEST(RtlFloat, StrToFloatAccepts) {
  const std::pair<const char*, Extended> Cases[] = {
      {"1.5", 1.5L}, {"  -2 ", -2}, {"+.5", 0.5L},      {"3.", 3},
      {".", 0},      {"1e3", 1000}, {"1.5E-2", 0.015L}, {"007", 7},
  };
  for (const auto& [Text, Value] : Cases) EXPECT_EQ(StrToFloat(Text), Value) << Text;
  // Parsed exactly as long double, not through double.
  EXPECT_EQ(StrToFloat("0.1"), 0.1L);
}

TEST(RtlFloat, StrToFloatRejectsWithMessage) {
  for (const char* Text : {"", "-", "abc", "1,000", "1.2.3", "1e", "1e+", "1 2", "0x10", "1e99999", "１"}) {
    try {
      StrToFloat(Text);
      ADD_FAILURE() << Text;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "'" + String(Text) + "' は浮動小数点数ではありません");
    }
  }
}

TEST(RtlFloat, DecimalSeparatorFollowsSettings) {
  SettingsGuard G;
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(StrToFloat("1,5"), 1.5L);
  EXPECT_THROW(StrToFloat("1.5"), EConvertError);
  Extended V;
  EXPECT_TRUE(TryStrToFloatInvariant("1.5", V));
  EXPECT_EQ(V, 1.5L);
  EXPECT_FALSE(TryStrToFloatInvariant("1,5", V));
}

TEST(RtlFloat, GeneralTextReadsBackToTheSameValue) {
  for (double D : {0.1, 1e20, 1e-300, 123456.789, -5e-324, 1.7976931348623157e308}) {
    Extended V;
    ASSERT_TRUE(TryStrToFloatInvariant(FloatToStrGeneralInvariant(D, 17), V)) << D;
    EXPECT_EQ(double(V), D);
  }
}

}  // namespace
