// Integers, Format, ASCII case-insensitive text, identifiers and file names.
#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/rtl/SysUtils.h"

namespace {

// Checks the integer, formatting, text, identifier and file-name routines by tables of inputs with
// their expected results. The tests need no fixture and pass nothing to one another. The hash
// checks have no fixed expected values: they hold HashText to SameText, so the two must fold case
// alike.
TEST(RtlSysUtils, IntegerText) {
  EXPECT_EQ(IntToStr(0), "0");
  // The minimum is spelled as the maximum negated, less one, because 9223372036854775808 itself
  // does not fit a signed 64-bit literal.
  EXPECT_EQ(IntToStr(-9223372036854775807 - 1), "-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The digit count is a minimum, so all sixteen digits of the 64-bit value stay although two were
  // asked for.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFFFFFFFFFF");
  const std::pair<const char*, int32_t> Good[] = {
      {"0", 0},
      {"-2147483648", -2147483647 - 1},
      {"2147483647", 2147483647},
      {" +12 ", 12},
      {"$FF", 255},
      {"0x1a", 26},
      {"-$10", -16},
      {"007", 7},
  };
  for (const auto& [Text, Value] : Good) EXPECT_EQ(StrToInt(Text), Value) << Text;
  for (const char* Bad : {"", " ", "-", "2147483648", "-2147483649", "1.0", "12a", "1 2", "$", "0x", "１",
                          "99999999999999999999"}) {
    // A try block instead of EXPECT_THROW, since the message must also quote the input unchanged,
    // even when it is empty or blank.
    try {
      StrToInt(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "'" + String(Bad) + "' は整数ではありません");
    }
  }
  EXPECT_EQ(StrToInt64("-9223372036854775808"), -9223372036854775807 - 1);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToIntDef("x", -5), -5);
}

TEST(RtlSysUtils, FormatTakesWidthsAndIndexesAndRefusesMismatches) {
  // A precision pads numbers after the sign, so -5 with %.3d gives -005, but cuts strings, so abc
  // with %.2s gives ab. An explicit index moves the position for what follows: after %0:s the
  // plain %s takes argument 1, which is b. The star takes its width, 4, from the arguments.
  const std::pair<String, String> Cases[] = {
      {Format("%d|%5d|%-5d|%.3d", 42, 7, 7, -5), "42|    7|7    |-005"},
      {Format("%s=%s", "a", String("b")), "a=b"},
      {Format("%.2s|%4s", "abc", "x"), "ab|   x"},
      {Format("%x %.4X", 255, 10), "FF 000A"},
      {Format("%.2f %f", 3.14159, 2.0), "3.14 2.00"},
      {Format("%g %g", 1e20, 0.5), "1E20 0.5"},
      {Format("%n", 1234567.891), "1,234,567.89"},
      {Format("%1:s %0:s %s", "a", "b"), "b a b"},
      {Format("%*d", 4, 1), "   1"},
      {Format("100%%"), "100%"},
      {Format(RtlMsg::ListIndexError, 3), "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (3)"},
  };
  for (const auto& [Got, Want] : Cases) EXPECT_EQ(Got, Want);
  String R;
  FmtStr(R, "(%s)", "TUserAttribute");
  EXPECT_EQ(R, "(TUserAttribute)");
  // Mismatches and missing arguments are conversion errors, not undefined behaviour.
  EXPECT_THROW(Format("%d", "x"), EConvertError);
  EXPECT_THROW(Format("%s", 1), EConvertError);
  EXPECT_THROW(Format("%s %s", "a"), EConvertError);
  EXPECT_THROW(Format("%"), EConvertError);
  EXPECT_THROW(Format("%q", 1), EConvertError);
  EXPECT_THROW(Format("%999999999d", 1), EConvertError);
}

TEST(RtlSysUtils, CaseInsensitiveText) {
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  EXPECT_GT(CompareText("_", "a"), 0);  // letters compare as upper case, below "_"
  EXPECT_TRUE(SameText("DataName", "DATANAME"));
  EXPECT_FALSE(SameText("ａ", "Ａ"));  // full-width letters are not folded
  EXPECT_FALSE(SameText("a", "ab"));
  EXPECT_LT(CompareStr("a", "B") * CompareStr("B", "a"), 0);
  EXPECT_GT(CompareStr("\xE3", "a"), 0);  // bytes compare unsigned
  EXPECT_EQ(UpperCase("ab日z"), "AB日Z");
  EXPECT_EQ(LowerCase("AB日Z"), "ab日z");
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
  std::unordered_set<size_t> Hashes;
  for (const char* S : {"N0A1B2", "n0a1b2", "N0a1B2"}) Hashes.insert(HashText(S));
  EXPECT_EQ(Hashes.size(), 1u);
  EXPECT_NE(HashText("AB"), HashText("BA"));
  // Every byte value at every place of a word and of a tail, in texts shorter and longer than a
  // word: the hash folds exactly the bytes SameText folds.
  for (int B = 0; B < 256; ++B)
    for (size_t Length : {1, 2, 3, 4, 5, 7, 8, 13})
      for (size_t Pos = 0; Pos < Length; ++Pos) {
        String S(Length, 'q'), T;
        S[Pos] = char(B);
        T = LowerCase(S);
        // Both sides are truth values, so this asks for equal hashes when the texts match and for
        // different ones when they do not. The second half is no property of hashes in general; it
        // has to hold for these inputs.
        EXPECT_EQ(HashText(S) == HashText(T), SameText(S, T)) << B << " at " << Pos << " of " << Length;
        String U = S;
        // For A (0x41) this gives a (0x61), which folds to the same text; for @ (0x40) it gives a
        // backquote (0x60), which must stay different.
        U[Pos] = char(B ^ 0x20);  // a letter's other case, or another byte
        EXPECT_EQ(HashText(S) == HashText(U), SameText(S, U)) << B << " at " << Pos << " of " << Length;
      }
}

TEST(RtlSysUtils, IsValidIdent) {
  const std::tuple<const char*, bool, bool> Cases[] = {
      {"Slip", false, true},
      {"_a1", false, true},
      {"1a", false, false},
      {"", false, false},
      {"a b", false, false},
      {"a.b", false, false},
      {"Slip.Summary", true, true},
      {"a.1b", true, false},
      {".a", true, false},
      {"a.", true, false},
      {"a..b", true, false},
      {"科目", false, false},
      {"Deprec.AcValue.x_2", true, true},
  };
  // With dots allowed, each part must be an identifier by itself: a.1b fails at 1b, and a..b at
  // the empty part.
  for (const auto& [Ident, Dots, Valid] : Cases) EXPECT_EQ(IsValidIdent(Ident, Dots), Valid) << Ident;
}

TEST(RtlSysUtils, FileNamePartsAndExistence) {
  EXPECT_EQ(ExtractFileExt("/a.b/c.KIV1"), ".KIV1");
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("data.txt"), ".txt");
  EXPECT_EQ(ExtractFilePath("/x/y/z.txt"), "/x/y/");
  EXPECT_EQ(ExtractFilePath("z.txt"), "");
  EXPECT_EQ(ExtractFileName("/x/y/z.txt"), "z.txt");
  EXPECT_TRUE(FileExists("/proc/self/status"));
  EXPECT_FALSE(FileExists("/"));
  EXPECT_FALSE(FileExists("/nonexistent/file"));
  EXPECT_THROW(AbstractErrorProc(), EAbstractError);
}

}  // namespace
