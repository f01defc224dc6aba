// Comma-separated values as RFC 4180 writes them: the one place that quotes a field, for the
// command-line tools' reports and the grids' exports alike.
#pragma once

#include <string_view>
#include <vector>

#include "platform/rtl/SysUtils.h"

// Appends Field, in double quotes when it holds a comma, a quote, CR or LF, its quotes doubled.
void AppendCsvValue(String& Out, std::string_view Field);
// Appends the fields of one record separated by commas, then CR LF.
void AppendCsvRecord(String& Out, const std::vector<String>& Fields);
