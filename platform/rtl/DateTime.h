// TDateTime: days since 1899-12-30 as a double; the integer part is the date, the fraction the time
// of day. A distinct type, so type information and streams can tell a date from a plain number.
#pragma once

#include <compare>
#include <cstdint>

#include "platform/rtl/SysUtils.h"

struct TDateTime {
  double Value = 0;
  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double V) : Value(V) {}
  constexpr auto operator<=>(const TDateTime&) const = default;
  constexpr explicit operator double() const { return Value; }
};

bool IsLeapYear(int Year);
int DaysInAMonth(int Year, int Month);
// Year 1..9999, month 1..12, day 1..days of the month; else EConvertError DateEncodeError.
TDateTime EncodeDate(int Year, int Month, int Day);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
// A date outside years 1..9999 raises ERangeError RangeError.
void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec);
// Shifts by whole months; the day is clipped to the last day of a shorter month; time kept.
TDateTime IncMonth(TDateTime Date, int NumberOfMonths = 1);
TDateTime Date();  // today, local time, no time of day
TDateTime Now();
// Short date format, then " " and the long time format unless the time of day is zero.
String DateTimeToStr(TDateTime Value);
String DateToStr(TDateTime Value);
String TimeToStr(TDateTime Value);
// The date part of the y/m/d fields in the order of the short date format; a text without a year
// takes the current year. Failure: EConvertError "'%s' は正しい日付ではありません".
TDateTime StrToDate(const String& S);
bool TryStrToDate(const String& S, TDateTime& Value);
// As TryStrToDate, a text without a year taking Year (the current year when 0).
bool TryStrToDate(const String& S, TDateTime& Value, int Year);
// Date fields, then optionally a time of h:n[:s].
TDateTime StrToDateTime(const String& S);
// Formats with yyyy yy mm m dd d hh h nn n ss s, quoted literals and the separators / and :.
String FormatDateTime(const String& Format, TDateTime Value);
