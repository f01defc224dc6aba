// TDateTime: the calendar over the whole range, month steps, and date text in the settings' order.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/DateTime.h"

namespace {

// Puts the shared FormatSettings back when a test's scope ends, so changed formats and separators
// don't leak into later tests.
struct SettingsGuard {
  ~SettingsGuard() { FormatSettings.Reset(); }
};

TEST(RtlDateTime, DayNumbers) {
  // Day 0 is 1899-12-30 and earlier dates are negative. 1900-03-01 is 61 because 1900 has no
  // February 29: 2 for January 1, plus 31 and 28 days. The first and last supported dates are the
  // final two rows.
  const struct {
    int Y, M, D;
    double Day;
  } Cases[] = {
      {1899, 12, 30, 0},   {1899, 12, 29, -1},   {1900, 1, 1, 2},    {1900, 3, 1, 61},
      {2000, 1, 2, 36527}, {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(EncodeDate(C.Y, C.M, C.D).Value, C.Day) << C.Y << "-" << C.M << "-" << C.D;
    int Y, M, D;
    DecodeDate(TDateTime(C.Day), Y, M, D);
    // Packing the date into one number, such as 20000102, compares all three parts at once and
    // keeps a failure readable.
    EXPECT_EQ(Y * 10000 + M * 100 + D, C.Y * 10000 + C.M * 100 + C.D) << C.Day;
  }
}

TEST(RtlDateTime, EveryDayDecodesToItsEncoding) {
  // Counts up by one for each calendar day from 0001-01-01, so a gap or repeat in the encoding
  // shows at the first wrong day. ASSERT stops there, since the following days would fail as well.
  double Expected = -693593;
  for (int Y = 1; Y <= 9999; ++Y)
    for (int M = 1; M <= 12; ++M)
      for (int D = 1; D <= DaysInAMonth(Y, M); ++D) {
        TDateTime T = EncodeDate(Y, M, D);
        ASSERT_EQ(T.Value, Expected);
        int Y2, M2, D2;
        // Before day 0 the time of day is subtracted: the date is the integer part cut toward zero.
        DecodeDate(TDateTime(T.Value >= 0 ? T.Value + 0.75 : T.Value - 0.75), Y2, M2, D2);
        ASSERT_TRUE(Y2 == Y && M2 == M && D2 == D) << Y << "-" << M << "-" << D;
        Expected += 1;
      }
}

TEST(RtlDateTime, ImpossibleDatesAndTimesAreRefused) {
  // 1900 is not a leap year, as a century must be divisible by 400. Years outside 1 to 9999 and a
  // zero month or day are refused, not carried into a neighbouring date.
  const int Bad[][3] = {{2001, 2, 29}, {1900, 2, 29}, {2000, 13, 1}, {2000, 0, 1},
                        {2000, 4, 31}, {0, 1, 1},     {10000, 1, 1}, {2000, 1, 0}};
  for (const auto& B : Bad) {
    try {
      EncodeDate(B[0], B[1], B[2]);
      ADD_FAILURE() << B[0] << "-" << B[1] << "-" << B[2];
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "日付に変換できない値が渡されました");
    }
  }
  int Y, M, D;
  // The first two values lie one day outside the supported range. NaN compares false with every
  // bound, so a check that only looks for "too small" or "too large" would let it through.
  for (double V : {-693594.0, 2958466.0, 1e300, double(NAN)}) {
    try {
      DecodeDate(TDateTime(V), Y, M, D);
      ADD_FAILURE() << V;
    } catch (const ERangeError& E) {
      EXPECT_EQ(E.Message(), "範囲ﾁｪｯｸｴﾗｰ");
    }
  }
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
}

TEST(RtlDateTime, TimeOfDayDecodesWithoutReachingTheNextDay) {
  TDateTime T = EncodeTime(13, 45, 30, 250);
  int H, Mi, S, Ms;
  DecodeTime(TDateTime(36527 + T.Value), H, Mi, S, Ms);
  // Packs the time as HHMMSSmmm, here 13:45:30.250.
  EXPECT_EQ(H * 10000000 + Mi * 100000 + S * 1000 + Ms, 134530250);
  DecodeTime(TDateTime(-1.25), H, Mi, S, Ms);  // before 1899-12-30 the time still counts forward
  EXPECT_EQ(H, 6);
  // This is 86399999.999 milliseconds into the day. Rounding to the nearest would give
  // 24:00:00.000, so the result is held at 23:59:59.999.
  DecodeTime(TDateTime(0.99999999999), H, Mi, S, Ms);  // rounding never reaches the next day
  EXPECT_EQ(H * 10000000 + Mi * 100000 + S * 1000 + Ms, 235959999);
}

TEST(RtlDateTime, IncMonthClipsToTheLastDay) {
  // N is the number of months to add and the E fields are the expected date. The day is kept
  // unless the target month is too short: January 31 plus one month is February 28 or 29. Minus 13
  // months crosses two year boundaries.
  const struct {
    int Y, M, D, N;
    int EY, EM, ED;
  } Cases[] = {
      {2001, 1, 31, 1, 2001, 2, 28}, {2000, 1, 31, 1, 2000, 2, 29},  {2000, 3, 31, -1, 2000, 2, 29},
      {2000, 5, 31, 1, 2000, 6, 30}, {2000, 11, 15, 3, 2001, 2, 15}, {2000, 1, 15, -13, 1998, 12, 15},
      {2000, 1, 15, 0, 2000, 1, 15}, {2000, 2, 29, 12, 2001, 2, 28},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(IncMonth(EncodeDate(C.Y, C.M, C.D), C.N), EncodeDate(C.EY, C.EM, C.ED))
        << C.Y << "-" << C.M << "-" << C.D << " + " << C.N;
  // Without a count IncMonth adds one month: January 2 to February 2 is 31 days.
  EXPECT_EQ(IncMonth(TDateTime(36527.5)).Value, 36558.5);  // time of day kept
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1)), EConvertError);
}

TEST(RtlDateTime, DatesAndTimesFormatByTheSettings) {
  SettingsGuard G;
  // A zero time of day is left out of the text, so midnight shows the date alone.
  EXPECT_EQ(DateTimeToStr(TDateTime(36527)), "2000/01/02");
  EXPECT_EQ(DateTimeToStr(TDateTime(36527.75)), "2000/01/02 18:00:00");
  EXPECT_EQ(DateTimeToStr(TDateTime(36527 + EncodeTime(9, 5, 7, 0).Value)), "2000/01/02 9:05:07");
  EXPECT_EQ(DateTimeToStr(TDateTime(0)), "1899/12/30");
  // Before day 0 the time of day still counts forward from midnight.
  EXPECT_EQ(DateTimeToStr(TDateTime(-1.25)), "1899/12/29 6:00:00");
  // Years of every count of digits: "yyyy" pads to four, "yy" keeps the last two.
  const std::pair<int, const char*> Years[] = {
      {1, "0001/03/04 01"}, {42, "0042/03/04 42"}, {999, "0999/03/04 99"}, {9999, "9999/03/04 99"}};
  for (const auto& [Year, Text] : Years)
    EXPECT_EQ(DateTimeToStr(EncodeDate(Year, 3, 4)) + " " + FormatDateTime("yy", EncodeDate(Year, 3, 4)),
              Text);
  EXPECT_EQ(TimeToStr(TDateTime(0.5)), "12:00:00");
  EXPECT_EQ(FormatDateTime(FormatSettings.LongDateFormat, TDateTime(36527)), "2000年1月2日");
  // 'm' means the month after a date part but minutes after an hour; "nn" is always minutes. Text
  // in double quotes is copied.
  EXPECT_EQ(FormatDateTime("yy-m-d hh:nn \"at\" h:mm", TDateTime(36527.75)), "00-1-2 18:00 at 18:00");
  FormatSettings.DateSeparator = '-';
  FormatSettings.ShortDateFormat = "dd/mm/yyyy";
  // The '/' in a format stands for DateSeparator, so "dd/mm/yyyy" prints with '-' here.
  EXPECT_EQ(DateToStr(TDateTime(36527)), "02-01-2000");
}

TEST(RtlDateTime, StrToDate) {
  SettingsGuard G;
  EXPECT_EQ(StrToDate("2000/1/2").Value, 36527);
  EXPECT_EQ(StrToDate(" 2000/01/02 ").Value, 36527);
  int Y, M, D;
  DecodeDate(Date(), Y, M, D);
  EXPECT_EQ(StrToDate("3/4"), EncodeDate(Y, 3, 4));  // no year: this year
  // "2000-1-2" fails because the separator is '/' at this point, and a time after the date is
  // refused here though StrToDateTime takes it.
  for (const char* Bad :
       {"", "2000", "2000/2/30", "2000-1-2", "2000/1/2/3", "x", "2000/1/2 3:00", "99999/1/1"}) {
    try {
      StrToDate(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "'" + String(Bad) + "' は正しい日付ではありません");
    }
  }
  FormatSettings.ShortDateFormat = "dd/mm/yyyy";
  // The order of the fields comes from ShortDateFormat, so this is January 2. The same order
  // applies when the year is left out.
  EXPECT_EQ(StrToDate("2/1/2000").Value, 36527);
  EXPECT_EQ(StrToDate("2/1"), EncodeDate(Y, 1, 2));
  FormatSettings.ShortDateFormat = "m/d/yyyy";
  EXPECT_EQ(StrToDate("1/2/2000").Value, 36527);
}

TEST(RtlDateTime, StrToDateTime) {
  EXPECT_EQ(StrToDateTime("2000/1/2 18:00").Value, 36527.75);
  EXPECT_EQ(StrToDateTime("2000/1/2 6:00:00").Value, 36527.25);
  EXPECT_EQ(StrToDateTime("2000/1/2").Value, 36527);
  // A time alone falls on day 0, leaving just the fraction. The fractions used here are exact in
  // binary, so they can be compared for equality.
  EXPECT_EQ(StrToDateTime("12:00").Value, 0.5);
  EXPECT_THROW(StrToDateTime("2000/1/2 25:00"), EConvertError);
  EXPECT_THROW(StrToDateTime("2000/1/2 x"), EConvertError);
}

TEST(RtlDateTime, NowIsToday) {
  TDateTime N = Now(), D = Date();
  EXPECT_GE(N.Value, D.Value);
  // Date() carries no time of day, so the difference is less than one day; 0.0001 of a day allows
  // about nine seconds more.
  EXPECT_LT(N.Value, D.Value + 1.0001);
}

}  // namespace
