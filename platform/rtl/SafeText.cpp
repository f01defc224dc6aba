// Text made safe to show: control characters and bytes that are no UTF-8 as escapes.
#include "platform/rtl/SafeText.h"

namespace {
// The length of the valid UTF-8 sequence at Text[I], or 0.
size_t Utf8Length(std::string_view Text, size_t I) {
  auto B = static_cast<unsigned char>(Text[I]);
  size_t Len = B >= 0xC2 && B <= 0xDF ? 2 : B >= 0xE0 && B <= 0xEF ? 3 : B >= 0xF0 && B <= 0xF4 ? 4 : 0;
  if (Len == 0 || I + Len > Text.size()) return 0;
  for (size_t K = 1; K < Len; ++K)
    if ((static_cast<unsigned char>(Text[I + K]) & 0xC0) != 0x80) return 0;
  return Len;
}
}  // namespace

void AppendSafeText(String& Out, std::string_view Text, TBreaks Breaks) {
  static const char Hex[] = "0123456789ABCDEF";
  auto Escape = [&](const char* Prefix, unsigned char B) {
    Out += Prefix;
    Out += Hex[B >> 4];
    Out += Hex[B & 15];
  };
  for (size_t I = 0; I < Text.size();) {
    auto B = static_cast<unsigned char>(Text[I]);
    if (B >= 0x80) {
      size_t Len = Utf8Length(Text, I);
      if (Len == 2 && B == 0xC2 && static_cast<unsigned char>(Text[I + 1]) <= 0x9F) {
        Escape("\\u00", static_cast<unsigned char>(Text[I + 1]));  // a C1 control
      } else if (Len > 0) {
        Out.append(Text.substr(I, Len));
      } else {
        Escape("\\x", B);  // a byte that is no UTF-8: an 8-bit terminal could take it for C1
        Len = 1;
      }
      I += Len;
      continue;
    }
    ++I;
    if (B >= 0x20 && B != 0x7F) {
      // Where escapes are shown, a backslash of the text is escaped too, so "\\n" is not a break.
      if (B == '\\' && Breaks == TBreaks::Escape) Out += '\\';
      Out += char(B);
      continue;
    }
    bool Break = B == '\t' || B == '\r' || B == '\n';
    if (Break && Breaks == TBreaks::Keep)
      Out += char(B);
    else if (Break && Breaks == TBreaks::Spaces)
      Out += ' ';
    else if (Break)
      Out += B == '\t' ? "\\t" : B == '\r' ? "\\r" : "\\n";
    else
      Escape("\\x", B);
  }
}

bool IsSafeText(std::string_view Text) {
  for (size_t I = 0; I < Text.size();) {
    auto B = static_cast<unsigned char>(Text[I]);
    if (B < 0x80) {
      if (B < 0x20 || B == 0x7F) return false;
      ++I;
      continue;
    }
    size_t Len = Utf8Length(Text, I);
    if (Len == 0 || (Len == 2 && B == 0xC2 && static_cast<unsigned char>(Text[I + 1]) <= 0x9F)) return false;
    I += Len;
  }
  return true;
}

String SafeText(std::string_view Text, TBreaks Breaks) {
  String S;
  AppendSafeText(S, Text, Breaks);
  return S;
}
