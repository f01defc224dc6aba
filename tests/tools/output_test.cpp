// The output forms of kivtool, tested in-process: plain and grouped amounts from the scaled value,
// ISO dates, csv and tsv fields, and the display width that aligns readable tables.
#include "tools/Output.cpp"  // the helpers alone, without the program around them

#include <gtest/gtest.h>

#include <climits>

namespace {
TEST(KivtoolOutput, AmountsAreExactDecimals) {
  struct TCase {
    int64_t Scaled;
    const char* Plain;
    const char* Grouped;
  };
  const TCase Cases[] = {
      {0, "0", "0"},
      {10000, "1", "1"},
      {-1, "-0.0001", "-0.0001"},
      {12345, "1.2345", "1.2345"},
      {15000, "1.5", "1.5"},
      {-15000, "-1.5", "-1.5"},
      {9990000, "999", "999"},
      {10000000, "1000", "1,000"},
      {-12345678905000, "-1234567890.5", "-1,234,567,890.5"},
      {1000100, "100.01", "100.01"},
      {INT64_MAX, "922337203685477.5807", "922,337,203,685,477.5807"},
      {INT64_MIN, "-922337203685477.5808", "-922,337,203,685,477.5808"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(PlainAmount(Currency::FromScaled(C.Scaled)), C.Plain) << C.Scaled;
    EXPECT_EQ(GroupedAmount(Currency::FromScaled(C.Scaled)), C.Grouped) << C.Scaled;
    // Put down in place, the grouped form right-aligned: padded to the width, never cut.
    char Buf[AmountRoom + 40];
    EXPECT_EQ(std::string_view(Buf, size_t(PutPlainAmount(Buf, Currency::FromScaled(C.Scaled)) - Buf)),
              C.Plain);
    for (int Width : {0, 15, 30}) {
      std::string_view Put(Buf, size_t(PutGroupedAmount(Buf, Currency::FromScaled(C.Scaled), Width) - Buf));
      size_t Pad = std::max<size_t>(size_t(Width), std::strlen(C.Grouped)) - std::strlen(C.Grouped);
      EXPECT_EQ(Put, std::string(Pad, ' ') + C.Grouped) << C.Scaled << " in " << Width;
    }
  }
  // Every count of whole digits an amount can have, both signs, with and without a fraction.
  uint64_t Whole = 0;
  for (int N = 1; N <= 15; ++N) {
    Whole = Whole * 10 + uint64_t(N % 10);  // 1, 12, 123 ... 123456789012345
    String Digits = std::to_string(Whole), Grouped;
    for (size_t I = 0; I < Digits.size(); ++I) {
      if (I > 0 && (Digits.size() - I) % 3 == 0) Grouped += ',';
      Grouped += Digits[I];
    }
    for (int Sign : {1, -1})
      for (int64_t Frac : {0, 5000}) {
        Currency V = Currency::FromScaled(Sign * (int64_t(Whole) * 10000 + Frac));
        String Tail = Frac ? ".5" : "";
        String Minus = Sign < 0 ? "-" : "";
        EXPECT_EQ(PlainAmount(V), Minus + Digits + Tail);
        EXPECT_EQ(GroupedAmount(V), Minus + Grouped + Tail);
      }
  }
}

TEST(KivtoolOutput, DatesAreIsoDays) {
  EXPECT_EQ(IsoDate(EncodeDate(2024, 2, 29)), "2024-02-29");
  EXPECT_EQ(IsoDate(TDateTime(0)), "1899-12-30");
  EXPECT_EQ(IsoDate(TDateTime(45000.75)), "2023-03-15");  // the time of day is not shown
  EXPECT_EQ(IsoDate(EncodeDate(1, 1, 1)), "0001-01-01");
  EXPECT_EQ(IsoDate(TDateTime(1e9)), "1000000000");  // beyond year 9999: the day count
}

TEST(KivtoolOutput, CsvAndTsvFields) {
  struct TCase {
    const char* Field;
    const char* Csv;
    const char* Tsv;
  };
  const TCase Cases[] = {
      {"", "", ""},
      {"現金", "現金", "現金"},
      {"a,b", "\"a,b\"", "a,b"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"two\r\nlines", "\"two\r\nlines\"", "two  lines"},
      {"tab\there", "tab\there", "tab here"},
  };
  for (const TCase& C : Cases) {
    String Csv, Tsv;
    AppendCsvField(Csv, C.Field);
    AppendTsvField(Tsv, C.Field);
    EXPECT_EQ(Csv, C.Csv) << C.Field;
    EXPECT_EQ(Tsv, C.Tsv) << C.Field;
  }
}

TEST(KivtoolOutput, ControlCharactersAreEscaped) {
  struct TCase {
    const char* Text;
    const char* Escaped;  // TBreaks::Escape
    const char* Spaced;   // TBreaks::Spaces
  };
  const TCase Cases[] = {
      {"現金 ok", "現金 ok", "現金 ok"},
      {"\x1B[2J", "\\x1B[2J", "\\x1B[2J"},
      {"a\tb\r\nc", "a\\tb\\r\\nc", "a b  c"},
      {"\x07\x08\x7F", "\\x07\\x08\\x7F", "\\x07\\x08\\x7F"},
      {"\xC2\x9B"
       "31m",
       "\\u009B31m", "\\u009B31m"},                            // C1 control, encoded
      {"\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},                    // no control: a no-break space
      {"\x9B\xE7\x8F", "\\x9B\\xE7\\x8F", "\\x9B\\xE7\\x8F"},  // bytes that are no UTF-8
      {"\xF0\x9F\x92\xB4", "\xF0\x9F\x92\xB4", "\xF0\x9F\x92\xB4"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(SafeText(C.Text, TBreaks::Escape), C.Escaped) << C.Text;
    EXPECT_EQ(SafeText(C.Text, TBreaks::Spaces), C.Spaced) << C.Text;
  }
  EXPECT_EQ(SafeText("a\r\n\x1B", TBreaks::Keep), "a\r\n\\x1B");
  String Csv, Tsv;
  AppendCsvField(Csv, "x\r\n\x1B,");
  AppendTsvField(Tsv, "x\t\x1B");
  EXPECT_EQ(Csv, "\"x\r\n\\x1B,\"");
  EXPECT_EQ(Tsv, "x \\x1B");
}

// One report in its three forms: each form shows its own columns, an amount grouped in the table
// and plain in tsv and csv, a cell's readable text in the table only, and an empty cell as empty.
TEST(KivtoolOutput, OneReportInEachForm) {
  auto Render = [](TReport::TForm Form) {
    char* Buffer = nullptr;
    size_t Size = 0;
    std::FILE* F = open_memstream(&Buffer, &Size);
    {
      TOutput Out(F);
      TReport Report(Out, Form);
      Report.AddColumn("Account", "", TTextTable::alLeft);
      Report.AddColumn("", "OID", TTextTable::alLeft);
      Report.AddColumn("Side", "DrCr", TTextTable::alLeft);
      Report.AddColumn("Balance", "Value", TTextTable::alRight);
      Report.AddRow(
          {"  現金", "N1", {"dcDebtor", "Dr"}, TReport::TCell::Amount(Currency::FromScaled(-12345675000))});
      Report.AddRow({"売上, \"特売\"", "N2", {"dcCreditor", "Cr"}, {}});
      Report.Finish();
      Out.Flush();
    }
    std::fclose(F);
    std::string Text(Buffer, Size);
    std::free(Buffer);
    return Text;
  };
  EXPECT_EQ(Render(TReport::rfTable),
            "Account       Side       Balance\n"
            "------------  ----  ------------\n"
            "  現金        Dr    -1,234,567.5\n"
            "売上, \"特売\"  Cr\n");
  EXPECT_EQ(Render(TReport::rfTsv), "OID\tDrCr\tValue\nN1\tdcDebtor\t-1234567.5\nN2\tdcCreditor\t\n");
  EXPECT_EQ(Render(TReport::rfCsv), "OID,DrCr,Value\nN1,dcDebtor,-1234567.5\nN2,dcCreditor,\n");
}

TEST(KivtoolOutput, DisplayWidthCountsTerminalColumns) {
  struct TCase {
    const char* Text;
    int Width;
  };
  const TCase Cases[] = {
      {"", 0},
      {"Cash 100", 8},
      {"現金", 4},
      {"ｽﾄﾘｰﾑ", 5},   // half-width katakana: one column each
      {"ＡＢ１", 6},  // full-width forms
      {"「資産」の部", 12},
      {"\u3000", 2},      // the ideographic space
      {"e\u0301", 1},     // a combining accent takes no column
      {"\xff\xfe", 2},    // stray bytes: one each
      {"\xe7\x8f", 2},    // a cut character: its bytes one each
      {"\U0001F4B4", 2},  // an emoji of the wide kind
      {"±×÷", 3},         // ambiguous width: one column
  };
  for (const TCase& C : Cases) EXPECT_EQ(DisplayWidth(C.Text), C.Width) << C.Text;
  String S;
  AppendPadded(S, "現金", 6, TTextTable::alRight);
  EXPECT_EQ(S, "  現金");
}
}  // namespace
