// Text from a file shown to a person, on a terminal or in a box.
#pragma once

#include <string_view>

#include "platform/rtl/SysUtils.h"

// Text from a file on its way to a terminal: control characters (C0, DEL, and the C1 range
// U+0080 to U+009F, which terminals may obey as well) and bytes that are no UTF-8 are shown as
// escapes, "\x1B", "\u009B", "\x9B", so a hostile file cannot drive the terminal. Tab, CR and LF
// are escaped too ("\t", "\r", "\n"), turned into spaces, or kept, as the output form needs.
enum class TBreaks { Escape, Spaces, Keep };
void AppendSafeText(String& Out, std::string_view Text, TBreaks Breaks);
String SafeText(std::string_view Text, TBreaks Breaks = TBreaks::Spaces);
// Whether Text shows as it is, with nothing to escape (tab and line breaks count as controls).
bool IsSafeText(std::string_view Text);
