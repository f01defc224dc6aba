// TDateTime: day numbers from 1899-12-30, their calendar arithmetic and their text. The integer part
// is the date (cut toward zero), the magnitude of the fraction the time of day, so dates before 1899
// keep a positive time.
#include "platform/rtl/DateTime.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>

namespace {
constexpr int kDateDelta = 693594;      // days from 0001-01-01 (day 1) to 1899-12-30
constexpr double kMinDate = -693593.0;  // 0001-01-01
constexpr double kMaxDate = 2958466.0;  // 10000-01-01, exclusive
constexpr int64_t kMSecsPerDay = 86400000;

// The first index is IsLeapYear as 0 or 1. Column 0 is padding, so a month from 1 to 12 indexes
// the table directly.
const int kMonthDays[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// The fraction is cut before the comparison, so the last valid day passes with its whole time of
// day: 2958465.75 is still 9999-12-31.
void CheckRange(TDateTime D) {
  double Day = std::trunc(D.Value);  // NaN fails both tests
  if (!(Day >= kMinDate && Day < kMaxDate)) throw ERangeError(RtlMsg::RangeError);
}

// Milliseconds of the time of day, rounded, never a whole day.
int64_t TimeMSecs(TDateTime D) {
  // The magnitude makes -1.25 read as 6:00, like 1.25. A fraction within half a millisecond of 1
  // rounds to 86400000; the clamp below turns it into 23:59:59.999, because DecodeDate cuts the
  // day on its own and no carry could reach it.
  double F = std::fabs(D.Value - std::trunc(D.Value));
  int64_t Ms = int64_t(std::llround(F * double(kMSecsPerDay)));
  return Ms >= kMSecsPerDay ? kMSecsPerDay - 1 : Ms;
}

int CurrentYear() {
  int Y, M, D;
  DecodeDate(Date(), Y, M, D);
  return Y;
}

struct TLocalNow {
  int Year, Month, Day, Hour, Min, Sec, MSec;
};

// Takes date, time and milliseconds from one clock reading, so the fields belong to the same
// instant. tm counts years from 1900 and months from 0, hence the two offsets.
TLocalNow LocalNow() {
  timeval Tv;
  gettimeofday(&Tv, nullptr);
  time_t T = Tv.tv_sec;
  tm Tm;
  localtime_r(&T, &Tm);
  return {Tm.tm_year + 1900, Tm.tm_mon + 1,         Tm.tm_mday, Tm.tm_hour, Tm.tm_min,
          Tm.tm_sec,         int(Tv.tv_usec / 1000)};
}

// Adds a time of day (a non-negative fraction) to a date, on the side away from zero.
TDateTime WithTime(TDateTime Date, double Time) {
  // For day -2 at 6:00 this gives -2.25, which cuts back to day -2 with fraction 0.25. Plain
  // addition would give -1.75, which reads as day -1 at 18:00.
  return TDateTime(Date.Value >= 0 ? Date.Value + Time : Date.Value - Time);
}

void Pad(String& R, int V, int Width) {
  String S = std::to_string(V);
  if (int(S.size()) < Width) R.append(size_t(Width) - S.size(), '0');
  R += S;
}
}  // namespace

bool IsLeapYear(int Year) {
  return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int DaysInAMonth(int Year, int Month) {
  if (Month < 1 || Month > 12) return 0;
  return kMonthDays[IsLeapYear(Year)][Month];
}

// Refuses impossible dates without raising and leaves Date untouched then.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12) return false;
  const int* Days = kMonthDays[IsLeapYear(Year)];
  if (Day < 1 || Day > Days[Month]) return false;
  // Day becomes the day of the year from here on.
  for (int M = 1; M < Month; ++M) Day += Days[M];
  int I = Year - 1;
  Date = TDateTime(double(I * 365 + I / 4 - I / 100 + I / 400 + Day - kDateDelta));
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime D;
  if (!TryEncodeDate(Year, Month, Day, D)) throw EConvertError(RtlMsg::DateEncodeError);
  return D;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
    throw EConvertError(RtlMsg::TimeEncodeError);
  // The milliseconds are summed as integers and divided once, so rounding happens in a single
  // step: 6:00 is 21600000 / 86400000 = 0.25.
  return TDateTime(double(((int64_t(Hour) * 60 + Min) * 60 + Sec) * 1000 + MSec) / double(kMSecsPerDay));
}

void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day) {
  CheckRange(Date);
  // Day number from 0001-01-01 (0-based), split into 400-, 100-, 4- and 1-year cycles.
  int T = int(std::trunc(Date.Value)) + kDateDelta - 1;
  int Y = 1;
  Y += (T / 146097) * 400;
  T %= 146097;
  int C = T / 36524;
  // A 400-year cycle has one day more than four centuries of 36524, so its last day divides to 4
  // and must stay in the fourth century. For 2000-12-31 the remainder is 146096: C goes from 4 to
  // 3, N below does the same, and T ends as 365, the last day of a leap year.
  if (C == 4) C = 3;  // the last day of a 400-year cycle
  Y += C * 100;
  T -= C * 36524;
  Y += (T / 1461) * 4;
  T %= 1461;
  int N = T / 365;
  if (N == 4) N = 3;  // the leap day of a 4-year cycle
  Y += N;
  T -= N * 365;
  const int* Days = kMonthDays[IsLeapYear(Y)];
  int M = 1;
  while (T >= Days[M]) T -= Days[M++];
  Year = Y;
  Month = M;
  Day = T + 1;
}

// Only NaN and infinities are refused; the calendar range is not checked, so a value DecodeDate
// rejects can still give a time.
void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec) {
  if (!std::isfinite(Time.Value)) throw ERangeError(RtlMsg::RangeError);
  int64_t Ms = TimeMSecs(Time);
  Hour = int(Ms / 3600000);
  Min = int(Ms / 60000 % 60);
  Sec = int(Ms / 1000 % 60);
  MSec = int(Ms % 1000);
}

TDateTime IncMonth(TDateTime Date, int NumberOfMonths) {
  int Y, M, D;
  DecodeDate(Date, Y, M, D);
  // Months are counted from year 0 in 64 bits, so a large shift cannot overflow. 2024-01-31 plus
  // one month gives 24289, that is year 2024 and month 2, and the day is clipped to 29. Shifting
  // back then yields January 29, not 31.
  int64_t Total = int64_t(Y) * 12 + (M - 1) + NumberOfMonths;
  int64_t NY = Total >= 0 ? Total / 12 : (Total - 11) / 12;
  int NM = int(Total - NY * 12) + 1;
  if (NY < 1 || NY > 9999) throw EConvertError(RtlMsg::DateEncodeError);
  int Last = DaysInAMonth(int(NY), NM);
  if (D > Last) D = Last;
  // The time is carried as a magnitude and WithTime picks the side again, so a shift across day
  // zero works: -1.25 plus one month becomes 30.25.
  double Time = std::fabs(Date.Value - std::trunc(Date.Value));
  return WithTime(EncodeDate(int(NY), NM, D), Time);
}

TDateTime Date() {
  TLocalNow N = LocalNow();
  return EncodeDate(N.Year, N.Month, N.Day);
}

// Both parts come from one LocalNow, so midnight cannot fall between reading the date and reading
// the time.
TDateTime Now() {
  TLocalNow N = LocalNow();
  return WithTime(EncodeDate(N.Year, N.Month, N.Day), EncodeTime(N.Hour, N.Min, N.Sec, N.MSec).Value);
}

// --- Text -------------------------------------------------------------------------------------
String FormatDateTime(const String& Fmt, TDateTime Value) {
  int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, S = 0, Ms = 0;
  bool HaveDate = false;
  // The date is decoded at the first field that needs it, and once only. A format of time fields
  // alone therefore works for a value outside the calendar range.
  auto NeedDate = [&] {
    if (!HaveDate) DecodeDate(Value, Y, Mo, D);
    HaveDate = true;
  };
  DecodeTime(Value, H, Mi, S, Ms);
  String R;
  // The flag outlasts separators and literals until an "m" or "n" field clears it: in "h:mm mm"
  // the first run is minutes, the second the month.
  bool AfterHour = false;  // "m" right after an hour means minutes
  size_t I = 0, N = Fmt.size();
  auto Count = [&](char C) {
    size_t J = I;
    while (J < N && (Fmt[J] == C || Fmt[J] == C - 32 || Fmt[J] == C + 32)) ++J;
    size_t K = J - I;
    I = J;
    return int(K);
  };
  while (I < N) {
    char C = Fmt[I];
    char L = (C >= 'A' && C <= 'Z') ? char(C + 32) : C;
    switch (L) {
      case '"':
      case '\'': {
        size_t J = Fmt.find(C, I + 1);
        // An unclosed quote takes the rest of the format as literal text.
        if (J == String::npos) J = N;
        R.append(Fmt, I + 1, J - I - 1);
        I = J < N ? J + 1 : N;
        continue;
      }
      case 'y': {
        NeedDate();
        int K = Count('y');
        if (K <= 2)
          Pad(R, Y % 100, 2);
        else
          Pad(R, Y, 4);
        continue;
      }
      case 'm': {
        int K = Count('m');
        if (AfterHour)
          Pad(R, Mi, K >= 2 ? 2 : 1);
        else {
          NeedDate();
          Pad(R, Mo, K >= 2 ? 2 : 1);
        }
        AfterHour = false;
        continue;
      }
      case 'd': {
        NeedDate();
        int K = Count('d');
        Pad(R, D, K >= 2 ? 2 : 1);
        continue;
      }
      case 'h': {
        int K = Count('h');
        Pad(R, H, K >= 2 ? 2 : 1);
        AfterHour = true;
        continue;
      }
      case 'n': {
        int K = Count('n');
        Pad(R, Mi, K >= 2 ? 2 : 1);
        AfterHour = false;
        continue;
      }
      case 's': {
        int K = Count('s');
        Pad(R, S, K >= 2 ? 2 : 1);
        continue;
      }
      case 'z': {
        int K = Count('z');
        Pad(R, Ms, K >= 3 ? 3 : 1);
        continue;
      }
      // Each "c" expands by itself. DateTimeToStr comes back through this function with the short
      // date and long time formats, so those must hold no unquoted "c".
      case 'c':
        ++I;
        R += DateTimeToStr(Value);
        continue;
      case '/':
        R += FormatSettings.DateSeparator;
        break;
      case ':':
        R += FormatSettings.TimeSeparator;
        break;
      default:
        R += C;
        break;
    }
    ++I;
  }
  return R;
}

String DateToStr(TDateTime Value) {
  return FormatDateTime(FormatSettings.ShortDateFormat, Value);
}
String TimeToStr(TDateTime Value) {
  return FormatDateTime(FormatSettings.LongTimeFormat, Value);
}

String DateTimeToStr(TDateTime Value) {
  String R = DateToStr(Value);
  // The test uses rounded milliseconds, not the displayed text: 0.4 s after midnight still appends
  // "0:00:00", while a fraction under half a millisecond counts as midnight.
  if (TimeMSecs(Value) != 0) R += ' ' + TimeToStr(Value);
  return R;
}

namespace {
// Parses up to Max digits at I; false when there is none.
bool ScanNumber(const String& S, size_t& I, int& V, int& Digits) {
  V = 0;
  Digits = 0;
  while (I < S.size() && S[I] >= '0' && S[I] <= '9') {
    // A fifth digit fails the whole number instead of ending it, so "20240115" is refused, and V
    // stays at most 9999.
    if (Digits >= 4) return false;
    V = V * 10 + (S[I++] - '0');
    ++Digits;
  }
  return Digits > 0;
}

void SkipBlanks(const String& S, size_t& I) {
  while (I < S.size() && S[I] == ' ') ++I;
}

// The y/m/d order of the short date format.
enum TDateOrder { doMDY, doDMY, doYMD };
// The first y, m or d in the format decides alone; a format with none of them reads as year first.
TDateOrder DateOrder() {
  for (char C : FormatSettings.ShortDateFormat) {
    char L = (C >= 'A' && C <= 'Z') ? char(C + 32) : C;
    if (L == 'y') return doYMD;
    if (L == 'm') return doMDY;
    if (L == 'd') return doDMY;
  }
  return doYMD;
}

bool ScanDate(const String& S, size_t& I, TDateTime& Date, int NoYear = 0) {
  int N[3], Len[3], Count = 0;
  SkipBlanks(S, I);
  for (;;) {
    if (!ScanNumber(S, I, N[Count], Len[Count])) return false;
    ++Count;
    // A separator commits to another number, so "2024/1/" fails.
    if (Count == 3 || I >= S.size() || S[I] != FormatSettings.DateSeparator) break;
    ++I;
  }
  if (Count < 2) return false;
  int Y, M, D, YLen = 4;
  TDateOrder O = DateOrder();
  if (Count == 2) {
    Y = NoYear ? NoYear : CurrentYear();
    if (O == doDMY)
      D = N[0], M = N[1];
    else
      M = N[0], D = N[1];
  } else {
    // YLen keeps how many digits the year was typed with, so "0024" stays year 24 while "24" is
    // given a century.
    switch (O) {
      case doMDY:
        M = N[0], D = N[1], Y = N[2], YLen = Len[2];
        break;
      case doDMY:
        D = N[0], M = N[1], Y = N[2], YLen = Len[2];
        break;
      default:
        Y = N[0], M = N[1], D = N[2], YLen = Len[0];
        break;
    }
    if (YLen <= 2) {  // two-digit year: the nearest one within fifty years back
      int Cur = CurrentYear();
      Y += Cur / 100 * 100;
      if (Y < Cur - 50) Y += 100;
    }
  }
  return TryEncodeDate(Y, M, D, Date);
}

bool ScanTime(const String& S, size_t& I, double& Time) {
  int V[3] = {0, 0, 0}, Len, Count = 0;
  SkipBlanks(S, I);
  for (;;) {
    if (!ScanNumber(S, I, V[Count], Len)) return false;
    ++Count;
    if (Count == 3 || I >= S.size() || S[I] != FormatSettings.TimeSeparator) break;
    ++I;
  }
  // Hours and minutes are required, seconds default to 0. Checking the ranges here keeps
  // EncodeTime from raising, so bad text is reported as false.
  if (Count < 2 || V[0] > 23 || V[1] > 59 || V[2] > 59) return false;
  Time = EncodeTime(V[0], V[1], V[2], 0).Value;
  return true;
}
}  // namespace

bool TryStrToDate(const String& S, TDateTime& Value) {
  return TryStrToDate(S, Value, 0);
}

bool TryStrToDate(const String& S, TDateTime& Value, int Year) {
  size_t I = 0;
  TDateTime D;
  if (!ScanDate(S, I, D, Year)) return false;
  SkipBlanks(S, I);
  // Anything left after the date and its trailing blanks is a failure, and Value is written only
  // on success.
  if (I != S.size()) return false;
  Value = D;
  return true;
}

TDateTime StrToDate(const String& S) {
  TDateTime D;
  if (!TryStrToDate(S, D)) throw EConvertError(Format(RtlMsg::InvalidDate, S));
  return D;
}

// Tries a date first. "12:30" stops after one number, since ":" is not the default date separator,
// and is then read again from the start as a time on day 0.
TDateTime StrToDateTime(const String& S) {
  size_t I = 0;
  TDateTime D;
  double T = 0;
  bool Ok = ScanDate(S, I, D);
  if (Ok) {
    SkipBlanks(S, I);
    if (I < S.size()) Ok = ScanTime(S, I, T);
  } else {
    I = 0;  // a time alone
    D = TDateTime(0);
    Ok = ScanTime(S, I, T);
  }
  if (Ok) SkipBlanks(S, I);
  if (!Ok || I != S.size()) throw EConvertError(Format(RtlMsg::InvalidDateTime, S));
  return WithTime(D, T);
}
