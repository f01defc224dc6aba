// Dates as a user types them on the command line (what `get` prints, ISO 8601, today and
// yesterday), the period of --begin and --end, and the form a report is asked in.
#include <cstdlib>

#include "tools/KivTool.h"

namespace {
// The digits of Text[From, To) as a number, or -1 when there are none or anything else.
int Number(std::string_view Text) {
  if (Text.empty() || Text.size() > 4) return -1;
  int V = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return -1;
    V = V * 10 + (C - '0');
  }
  return V;
}
}  // namespace

bool TryParseDate(const String& Text, TDateTime& Date) {
  if (Text == "today" || Text == "yesterday") {
    Date = TDateTime(::Date().Value - (Text == "yesterday" ? 1 : 0));
    return true;
  }
  std::string_view T = Text;
  int Y = -1, M = -1, D = -1;
  if (T.size() == 8 && T.find_first_not_of("0123456789") == std::string_view::npos) {  // 20240108
    Y = Number(T.substr(0, 4));
    M = Number(T.substr(4, 2));
    D = Number(T.substr(6, 2));
  } else {
    // yyyy/mm/dd or yyyy-mm-dd, one separator throughout; months and days of one or two digits.
    size_t A = T.find_first_of("/-");
    if (A == std::string_view::npos) return false;
    char Sep = T[A];
    size_t B = T.find(Sep, A + 1);
    if (B == std::string_view::npos || T.find_first_of("/-", B + 1) != std::string_view::npos) return false;
    std::string_view YT = T.substr(0, A), MT = T.substr(A + 1, B - A - 1), DT = T.substr(B + 1);
    if (YT.size() != 4 || MT.size() > 2 || DT.size() > 2) return false;
    Y = Number(YT);
    M = Number(MT);
    D = Number(DT);
  }
  if (Y < 1 || M < 1 || D < 1) return false;
  return TryEncodeDate(Y, M, D, Date);
}

TDateTime ParseDate(const String& Text, const String& What) {
  TDateTime Date;
  if (!TryParseDate(Text, Date))
    throw Exception(What + ": '" + Text + "' is no date (yyyy/mm/dd, yyyy-mm-dd, today or yesterday)");
  return Date;
}

bool TPeriod::Contains(TDateTime Date) const {
  return Date.Value >= Begin.Value && Date.Value <= End.Value;
}

TPeriod PeriodOf(const TArgs& Args) {
  TPeriod P;
  P.Given = Args.Has("--begin") || Args.Has("--end");
  static const String None;
  try {
    if (Args.Has("--begin")) P.Begin = ParseDate(Args.Value("--begin", None), "--begin");
    if (Args.Has("--end")) P.End = ParseDate(Args.Value("--end", None), "--end");
  } catch (const Exception& E) {
    throw EUsageError(E.Message());
  }
  if (P.Begin.Value > P.End.Value)
    throw EUsageError("--begin " + IsoDate(P.Begin) + " is after --end " + IsoDate(P.End));
  return P;
}

TReport::TForm ReportFormOf(const TArgs& Args) {
  if (Args.Has("--csv") && Args.Has("--tsv")) throw EUsageError("--csv and --tsv: one form at a time");
  return Args.Has("--csv") ? TReport::rfCsv : Args.Has("--tsv") ? TReport::rfTsv : TReport::rfTable;
}

std::vector<TOptionSpec> WithReportOptions(std::vector<TOptionSpec> Options, bool Period) {
  if (Period) {
    Options.push_back({"--begin", "DATE", "only from DATE on (yyyy/mm/dd, yyyy-mm-dd, today, yesterday)"});
    Options.push_back({"--end", "DATE", "only up to DATE, that day included"});
  }
  Options.push_back({"--csv", nullptr, "comma-separated values with a header row"});
  Options.push_back({"--tsv", nullptr, "tab-separated values with a header row"});
  return Options;
}
