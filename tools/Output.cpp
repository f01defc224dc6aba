// Output of kivtool: buffered stdout, the error line, amounts and dates in the forms scripts read,
// csv and tsv fields, and readable tables aligned by the columns text takes on a terminal.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/rtl/Csv.h"
#include "tools/KivTool.h"

// Never throws: a short write is only remembered in FFailed, for Flush to raise. The buffer is
// emptied either way, so after a failure further output is dropped rather than retried.
void TOutput::Drain() {
  if (FLength && !FFailed) {
    if (std::fwrite(FData.get(), 1, FLength, FStream) != FLength) FFailed = true;
  }
  FLength = 0;
}

// Leaves an empty buffer that holds at least N bytes. Draining first means the old contents need
// no copying when the buffer is replaced.
void TOutput::MakeRoom(size_t N) {
  Drain();
  if (N > FCapacity) {
    FData.reset(new char[N]);
    FCapacity = N;
  }
}

void TOutput::Flush() {
  Drain();
  if (!FFailed && std::fflush(FStream) != 0) FFailed = true;
  if (FFailed) {
    FFailed = false;  // report once
    // EIO stands in when errno is zero, so that the message does not read as a success.
    throw Exception(String("cannot write the output: ") + std::strerror(errno ? errno : EIO));
  }
}

void PrintError(std::string_view Message) {
  String Line = "kivtool: ";
  // The system's messages may span lines (CR LF), and may carry text from a file: the error stays
  // on one line and cannot drive the terminal.
  AppendSafeText(Line, Message, TBreaks::Spaces);
  Line.push_back('\n');
  // Pushes out what stdio holds for stdout first, so that on a shared terminal the error follows
  // the output that led to it.
  std::fflush(stdout);
  std::fwrite(Line.data(), 1, Line.size(), stderr);
  std::fflush(stderr);
}

// Gives "kivtool: warning: ..." on stderr; it neither throws nor touches the exit code.
void PrintWarning(std::string_view Message) {
  PrintError(String("warning: ").append(Message));
}

// --- Amounts and dates -------------------------------------------------------------------------------

namespace {
// The digits of a scaled amount, put down backwards before End: sign, integer digits (grouped when
// asked), fraction without trailing zeros. Returns where they begin.
char* AmountDigits(char* End, Currency Value, bool Grouped) {
  int64_t Scaled = Value.Scaled();
  // Negates as unsigned, because the lowest int64_t has no positive counterpart and plain negation
  // would overflow.
  uint64_t Mag = Scaled < 0 ? 0 - uint64_t(Scaled) : uint64_t(Scaled);
  uint64_t Units = Mag / uint64_t(Currency::Scale);
  unsigned Frac = unsigned(Mag % uint64_t(Currency::Scale));
  char* P = End;
  if (Frac) {
    // Len counts the decimals left to write, so that inner zeros survive. With a Scale of 10000,
    // 0.05 has Frac 500: stripping zeros leaves Frac 5 and Len 2, and the digits go down as 5,
    // then 0, giving ".05".
    int Len = 4;
    for (; Frac % 10 == 0; Frac /= 10) --Len;
    for (; Len > 0; --Len, Frac /= 10) *--P = char('0' + Frac % 10);
    *--P = '.';
  }
  int N = 0;
  // Runs at least once, so zero and 0.5 get their leading "0". The comma is put down before every
  // third digit but the first, so 1234567 becomes 1,234,567 with no comma in front.
  do {
    if (Grouped && N && N % 3 == 0) *--P = ',';
    *--P = char('0' + Units % 10);
    Units /= 10;
    ++N;
  } while (Units);
  // Tests Scaled rather than Units, so -0.5 keeps its sign.
  if (Scaled < 0) *--P = '-';
  return P;
}

void AppendAmount(String& Out, Currency Value, bool Grouped) {
  // Filled from the end, without a terminator. The longest grouped form,
  // -922,337,203,685,477.5808, takes 25 characters, so AmountRoom must not be less.
  char Buf[AmountRoom];
  const char* P = AmountDigits(Buf + AmountRoom, Value, Grouped);
  Out.append(P, size_t(Buf + AmountRoom - P));
}
}  // namespace

// Writes no terminator and returns the position after the last character, so calls can be chained.
// The caller provides the room, up to AmountRoom bytes.
char* PutPlainAmount(char* P, Currency Value) {
  char Buf[AmountRoom];
  const char* Begin = AmountDigits(Buf + AmountRoom, Value, false);
  size_t Len = size_t(Buf + AmountRoom - Begin);
  std::memcpy(P, Begin, Len);
  return P + Len;
}

// Right-aligns in at least Width columns: 1234.5 with Width 10 gets three spaces before "1,234.5".
// A longer amount is not cut, so the caller needs room for the larger of Width and AmountRoom.
// Bytes equal columns here because the text is ASCII.
char* PutGroupedAmount(char* P, Currency Value, int Width) {
  char Buf[AmountRoom];
  const char* Begin = AmountDigits(Buf + AmountRoom, Value, true);
  size_t Len = size_t(Buf + AmountRoom - Begin);
  if (Width > 0 && Len < size_t(Width)) {
    std::memset(P, ' ', size_t(Width) - Len);
    P += size_t(Width) - Len;
  }
  std::memcpy(P, Begin, Len);
  return P + Len;
}

void AppendPlainAmount(String& Out, Currency Value) {
  AppendAmount(Out, Value, false);
}

String PlainAmount(Currency Value) {
  String S;
  AppendAmount(S, Value, false);
  return S;
}

String GroupedAmount(Currency Value) {
  String S;
  AppendAmount(S, Value, true);
  return S;
}

void AppendIsoDate(String& Out, TDateTime Value) {
  int Y, M, D;
  try {
    DecodeDate(Value, Y, M, D);
  } catch (const Exception&) {
    // A value that DecodeDate refuses is still shown, as its raw number, so one bad date does not
    // end a report.
    Out.append(FloatToStrGeneralInvariant(Value.Value, 15));
    return;
  }
  // Such years may need more than four digits or a sign, which the fixed ten characters below
  // cannot hold.
  if (Y < 1 || Y > 9999) {
    char Wide[32];
    std::snprintf(Wide, sizeof Wide, "%04d-%02d-%02d", Y, M, D);
    Out.append(Wide);
    return;
  }
  // A journal prints millions of dates: the digits are put down without a format.
  char Buf[10] = {char('0' + Y / 1000 % 10),
                  char('0' + Y / 100 % 10),
                  char('0' + Y / 10 % 10),
                  char('0' + Y % 10),
                  '-',
                  char('0' + M / 10),
                  char('0' + M % 10),
                  '-',
                  char('0' + D / 10),
                  char('0' + D % 10)};
  // Buf has no terminator, so its size is passed.
  Out.append(Buf, sizeof Buf);
}

String IsoDate(TDateTime Value) {
  String S;
  AppendIsoDate(S, Value);
  return S;
}

// Line breaks are kept, since a quoted csv field can hold them.
void AppendCsvField(String& Out, std::string_view Field) {
  // Most fields have nothing to escape: quoted (when at all) as they are, without a copy.
  if (IsSafeText(Field))
    AppendCsvValue(Out, Field);
  else
    AppendCsvValue(Out, SafeText(Field, TBreaks::Keep));
}

// Breaks become spaces because tsv has no quoting here: a break inside a field would split the
// record.
void AppendTsvField(String& Out, std::string_view Field) {
  AppendSafeText(Out, Field, TBreaks::Spaces);
}

// --- Display width -------------------------------------------------------------------------------------

namespace {
// Both ends belong to the range. InRanges searches by halving, so a table must stay in ascending
// order without overlaps.
struct TRange {
  char32_t First, Last;
};
// Characters that take no column of their own: combining marks, joiners, variation selectors.
constexpr TRange ZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489},   {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},   {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0x302A, 0x302D},   {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};
// Wide and full-width characters (two columns), in ascending order.
constexpr TRange Wide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

template <size_t N>
bool InRanges(const TRange (&Ranges)[N], char32_t C) {
  // The candidates are [Lo, Hi). A character in a gap, such as 0x303F between 0x303E and 0x3041 in
  // Wide, narrows them to nothing and gives false.
  size_t Lo = 0, Hi = N;
  while (Lo < Hi) {
    size_t Mid = (Lo + Hi) / 2;
    if (C > Ranges[Mid].Last)
      Lo = Mid + 1;
    else if (C < Ranges[Mid].First)
      Hi = Mid;
    else
      return true;
  }
  return false;
}

int CharWidth(char32_t C) {
  // Both tables begin at 0x300 or later, so common Latin text skips the searches.
  if (C < 0x300) return C >= 0x20 && C != 0x7F ? 1 : 0;
  // Must come before the Wide test: 0x3099, a combining mark, also lies inside the wide range
  // 0x3041 to 0x33FF and would otherwise count as two columns.
  if (InRanges(ZeroWidth, C)) return 0;
  return InRanges(Wide, C) ? 2 : 1;
}
}  // namespace

// Counts terminal columns of UTF-8 text, not bytes or characters: 資産:現金 is 13 bytes but 9 columns,
// two for each of the four wide characters and one for the colon.
int DisplayWidth(std::string_view Text) {
  int Width = 0;
  size_t I = 0, N = Text.size();
  while (I < N) {
    unsigned char B = static_cast<unsigned char>(Text[I]);
    if (B < 0x80) {
      Width += B >= 0x20 && B != 0x7F ? 1 : 0;
      ++I;
      continue;
    }
    // Zero marks a byte that cannot begin a sequence: a continuation byte, or 0xC0 and 0xC1, which
    // would only encode ASCII in two bytes.
    int Len = B >= 0xF0 && B < 0xF5 ? 4 : B >= 0xE0 ? 3 : B >= 0xC2 && B < 0xE0 ? 2 : 0;
    // Keeps the lead byte's payload bits; each following byte adds six more. E8 B3 87 gives 8,
    // then 0x233, then 0x8CC7, which is 資.
    char32_t C = Len == 4 ? B & 0x07u : Len == 3 ? B & 0x0Fu : B & 0x1Fu;
    // The length is checked before the loop reads on, so a sequence cut off at the end of Text is
    // not read past it.
    bool Valid = Len > 0 && I + size_t(Len) <= N;
    for (int K = 1; Valid && K < Len; ++K) {
      unsigned char T = static_cast<unsigned char>(Text[I + size_t(K)]);
      if ((T & 0xC0) != 0x80) Valid = false;
      C = (C << 6) | (T & 0x3Fu);
    }
    if (!Valid) {  // a stray byte shows as one replacement character
      Width += 1;
      // Skips just the one byte, so a good character right after a broken sequence is still read:
      // E8 B3 41 counts as two stray bytes and an "A", three columns.
      ++I;
      continue;
    }
    Width += CharWidth(C);
    I += size_t(Len);
  }
  return Width;
}

// Pads by display columns, so Japanese and Latin text line up. Text wider than Width is appended
// whole.
void AppendPadded(String& Out, std::string_view Text, int Width, TTextTable::TAlign Align) {
  int Pad = std::max(0, Width - DisplayWidth(Text));
  if (Align == TTextTable::alRight) Out.append(size_t(Pad), ' ');
  Out.append(Text);
  if (Align == TTextTable::alLeft) Out.append(size_t(Pad), ' ');
}

void TTextTable::AddRow(std::vector<String> Cells) {
  // Cleaned before storing, so that Print measures exactly the text it writes.
  for (String& Cell : Cells) Cell = SafeText(Cell);
  FRows.push_back(std::move(Cells));
}

// Column widths depend on every row, so nothing can be printed until all rows are in, and the
// table holds them in memory until then.
void TTextTable::Print(TOutput& Out) const {
  size_t NCols = FColumns.size();
  std::vector<int> Widths(NCols, 0);
  for (size_t C = 0; C < NCols; ++C) Widths[C] = DisplayWidth(FColumns[C].Title);
  for (const auto& Row : FRows)
    for (size_t C = 0; C < NCols && C < Row.size(); ++C)
      Widths[C] = std::max(Widths[C], DisplayWidth(Row[C]));
  // CellOf maps a column index to its text, which lets the titles, the rules and the rows share
  // one layout. Trailing spaces are trimmed, so a left-aligned last column leaves none.
  auto PrintRow = [&](auto CellOf) {
    String Line;
    for (size_t C = 0; C < NCols; ++C) {
      if (C) Line.append("  ");
      AppendPadded(Line, CellOf(C), Widths[C], FColumns[C].Align);
    }
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    Line.push_back('\n');
    Out << Line;
  };
  PrintRow([&](size_t C) -> std::string_view { return FColumns[C].Title; });
  std::vector<String> Rules;
  for (size_t C = 0; C < NCols; ++C) Rules.emplace_back(size_t(Widths[C]), '-');
  PrintRow([&](size_t C) -> std::string_view { return Rules[C]; });
  // A short row is filled with blanks; cells beyond the last column are ignored.
  for (const auto& Row : FRows)
    PrintRow([&](size_t C) -> std::string_view { return C < Row.size() ? std::string_view(Row[C]) : ""; });
}

// --- Reports -------------------------------------------------------------------------------------------

TReport::TCell TReport::TCell::Amount(Currency Value) {
  TCell C;
  C.FIsAmount = true;
  C.FValue = Value;
  return C;
}

// Grouping commas and the FShown text are for tables only; the other forms get the plain amount
// and FText, which scripts can read back.
String TReport::TCell::In(TForm Form) const {
  if (FIsAmount) return Form == rfTable ? GroupedAmount(FValue) : PlainAmount(FValue);
  return Form == rfTable && FHasShown ? FShown : FText;
}

void TReport::TCell::AppendField(String& Out, TForm Form) const {
  if (FIsAmount)
    AppendPlainAmount(Out, FValue);  // digits, a sign and a point: nothing to quote or escape
  else if (Form == rfTsv)
    AppendTsvField(Out, FText);
  else
    AppendCsvField(Out, FText);
}

// An empty Title keeps the column out of the table, and an empty Field keeps it out of csv and
// tsv. FColumns records it in both cases, so a row's cells keep the same indexes in every form.
void TReport::AddColumn(String Title, String Field, TTextTable::TAlign Align) {
  // Has to run before the next line, which moves Title away.
  if (FForm == rfTable && !Title.empty()) FTable.AddColumn(Title, Align);
  FColumns.push_back({std::move(Title), std::move(Field), Align});
}

void TReport::WriteHeader() {
  FHeaderWritten = true;
  // A table prints its own titles in Print; only the flag is needed here.
  if (FForm == rfTable) return;
  String Text;
  for (const TColumn& C : FColumns) {
    if (C.Field.empty()) continue;
    if (!Text.empty()) Text += FForm == rfTsv ? '\t' : ',';
    Text += C.Field;
  }
  Text += '\n';
  FOut << Text;
}

void TReport::AddRow(const std::vector<TCell>& Cells) {
  // The header goes out with the first row, so all columns must be added before it.
  if (!FHeaderWritten) WriteHeader();
  static const TCell Empty;
  auto CellAt = [&](size_t I) -> const TCell& { return I < Cells.size() ? Cells[I] : Empty; };
  if (FForm == rfTable) {
    std::vector<String> Shown;
    for (size_t I = 0; I < FColumns.size(); ++I)
      if (!FColumns[I].Title.empty()) Shown.push_back(CellAt(I).In(rfTable));
    FTable.AddRow(std::move(Shown));
    return;
  }
  // A member rather than a local, so its storage is reused from row to row.
  FLine.clear();
  // An empty FLine cannot stand for "first field", since the first field may itself be empty: ""
  // and 5 must give ",5".
  bool First = true;
  for (size_t I = 0; I < FColumns.size(); ++I) {
    if (FColumns[I].Field.empty()) continue;
    if (!First) FLine += FForm == rfTsv ? '\t' : ',';
    First = false;
    CellAt(I).AppendField(FLine, FForm);
  }
  FLine += '\n';
  FOut << FLine;
}

// A report without rows still gets its header here. Csv and tsv rows have already gone to FOut,
// but a table is written only now, so leaving out this call would lose it.
void TReport::Finish() {
  if (!FHeaderWritten) WriteHeader();
  if (FForm == rfTable) FTable.Print(FOut);
}

// --- Progress ------------------------------------------------------------------------------------------

TProgress::TProgress(String Label, int64_t Total)
    : FLabel(std::move(Label)), FTotal(Total), FActive(Total > 0 && isatty(STDERR_FILENO)) {}

void TProgress::Show(int64_t Current) {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point Last;
  // A thousandth of the total, but at least 1: a total of 50000 moves FNext on by 50, and one of
  // 200 by 1.
  int64_t Step = std::max<int64_t>(1, FTotal / 1000);
  FNext = Current + Step;
  Clock::time_point Now = Clock::now();
  // Limits redraws to one per 100 ms, except that the final count is always shown. Last is static,
  // so all progress lines share the limit.
  if (Current < FTotal && Now - Last < std::chrono::milliseconds(100)) return;
  Last = Now;
  // The carriage return redraws the same line. The division needs a total above zero, which the
  // constructor requires before it sets FActive.
  std::fprintf(stderr, "\r%s %lld/%lld (%d%%)", FLabel.c_str(), static_cast<long long>(Current),
               static_cast<long long>(FTotal), int(Current * 100 / FTotal));
  std::fflush(stderr);
}

void TProgress::Done() {
  if (!FActive) return;
  // Cleared first, so a second call prints nothing. The closing line shows the full total whatever
  // count was shown last.
  FActive = false;
  std::fprintf(stderr, "\r%s %lld/%lld (100%%)\n", FLabel.c_str(), static_cast<long long>(FTotal),
               static_cast<long long>(FTotal));
  std::fflush(stderr);
}
