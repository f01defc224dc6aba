// The CP932 (Shift-JIS) codec of the file boundary: data files and stored forms hold CP932 bytes,
// memory holds UTF-8. Every CP932 character decodes and encodes back, half-width katakana included.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"

// UTF-8 to CP932. A character CP932 cannot hold raises EEncodingError (RtlMsg::CannotEncode),
// naming it as U+XXXX; invalid UTF-8 raises the same class.
std::string Cp932Encode(std::string_view Utf8);
bool TryCp932Encode(std::string_view Utf8, std::string& Out);
// A stored form's text as CP932, whichever it is kept in: UTF-8 (ASCII too) is encoded, text that
// is no UTF-8 but CP932 is taken as it is. Raises as Cp932Encode for anything else.
std::string StoredTextAsCp932(std::string_view Text);
// CP932 to UTF-8. A lead byte without its trail byte, or a code with no character, raises
// EEncodingError (RtlMsg::CannotDecode).
String Cp932Decode(std::string_view Bytes);
// Cp932Decode appended to Out, for text decoded by the million into one buffer; raises as it does,
// leaving Out as it was.
void AppendCp932Decoded(String& Out, std::string_view Bytes);
// Whether Cp932Decode takes Bytes, found without decoding them.
bool IsCp932(std::string_view Bytes);
// Whether the byte starts a double-byte character.
bool Cp932IsLeadByte(unsigned char B);
