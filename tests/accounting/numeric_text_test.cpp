// Typed amounts: the reduction to number characters, exact conversion to Currency with halves to
// even, the error that names the reduced text, and the comparison of two amount texts.
#include <gtest/gtest.h>

#include "accounting/FiscCls.h"

namespace {

// What CommaStrToCurr makes of a text: the amount, or the error message.
String CurrOrError(const String& S) {
  try {
    return CurrToStr(CommaStrToCurr(S));
  } catch (const EConvertError& E) {
    return "error: " + E.Message();
  }
}

TEST(NumericText, CommaStrToCurrTable) {
  const std::pair<const char*, const char*> Cases[] = {
      {"1,234,567", "1234567"},
      {"¥1,000", "1000"},
      {"\\1,000", "1000"},
      {"(1,000)", "1000"},
      {"1,000-", "error: '1000-' は浮動小数点数ではありません"},
      {"", "error: '' は浮動小数点数ではありません"},
      {"abc", "error: '' は浮動小数点数ではありません"},
      {"1.5E3", "1.53"},
      {".", "0"},
      {"12.34565", "12.3456"},
      {"12.34575", "12.3458"},
      {"12.345650001", "12.3457"},  // beyond the half: up, whatever the last kept digit
      {"-12.34565", "-12.3456"},
      {"1.2.3", "error: '1.2.3' は浮動小数点数ではありません"},
      {"-", "error: '-' は浮動小数点数ではありません"},
      {"+-1", "error: '+-1' は浮動小数点数ではありません"},
      {"△1,000", "1000"},  // a double-byte negative mark drops out whole
      {"１，０００円", "error: '' は浮動小数点数ではありません"},  // full-width digits too
      {"- 1 000 .5", "-1000.5"},
      {"5.", "5"},
      {"-.5", "-0.5"},
      {"000000000000000000000000012.5", "12.5"},
      {"922,337,203,685,477.5807", "922337203685477.5807"},
      {"-922337203685477.5808", "-922337203685477.5808"},
      {"922337203685477.5808", "error: '922337203685477.5808' は浮動小数点数ではありません"},
      {"922337203685477.58075", "error: '922337203685477.58075' は浮動小数点数ではありません"},
      {"99999999999999999999", "error: '99999999999999999999' は浮動小数点数ではありません"},
  };
  for (const auto& [Input, Expected] : Cases) EXPECT_EQ(CurrOrError(Input), Expected) << Input;
}

TEST(NumericText, CommaStrToFloatKeepsWhatCurrencyRounds) {
  EXPECT_EQ(CommaStrToFloat("12.34565"), 12.34565L);
  EXPECT_EQ(CommaStrToFloat("¥-1,234.5"), -1234.5L);
  EXPECT_EQ(CommaStrToFloat("."), 0.0L);
  EXPECT_EQ(CommaStrToFloat("1.5E3"), 1.53L);
  EXPECT_EQ(CommaStrToFloat("0." + String(6000, '0') + "1"), 0.0L);  // too small: zero
  for (const char* Bad : {"", "abc", "1.2.3", "1,000-", "+"}) {
    try {
      CommaStrToFloat(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EConvertError& E) {
      EXPECT_NE(E.Message().find("は浮動小数点数ではありません"), String::npos) << Bad;
    }
  }
  EXPECT_THROW(CommaStrToFloat("1" + String(6000, '0')), EConvertError);  // beyond the range
}

TEST(NumericText, CompareNumStrComparesReducedTexts) {
  struct Case {
    const char* S1;
    const char* S2;
    bool Equal;
  } Cases[] = {
      {"1,000", "1000", true},    {"1000", "1000.0", false}, {"+1", "1", false},      {"abc", "", true},
      {"¥1,000", "(1000)", true}, {"01", "1", false},        {"1.5E3", "1.53", true},
  };
  for (const auto& C : Cases) EXPECT_EQ(CompareNumStr(C.S1, C.S2), C.Equal) << C.S1 << " / " << C.S2;
}

}  // namespace
