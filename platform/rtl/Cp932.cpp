// The CP932 codec, table driven (tables generated once from glibc iconv, see Cp932Table.inc), so the
// library needs no iconv at run time. Runs on every string of a data file: runs of ASCII are copied
// eight bytes at a time, everything else goes through one or two table lookups.
#include "platform/rtl/Cp932.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
#include "platform/rtl/Cp932Table.inc"

// Row of kCp932Double for a lead byte, or -1.
inline int LeadRow(unsigned char B) {
  if (B >= 0x81 && B <= 0x9F) return B - 0x81;
  if (B >= 0xE0 && B <= 0xFC) return B - 0xE0 + 31;
  return -1;
}

// Length of the ASCII run at the start of [P, End).
inline size_t AsciiRun(const unsigned char* P, const unsigned char* End) {
  const unsigned char* Start = P;
  while (End - P >= 8) {
    uint64_t W;
    std::memcpy(&W, P, 8);
    if (W & 0x8080808080808080ull) break;
    P += 8;
  }
  while (P < End && *P < 0x80) ++P;
  return size_t(P - Start);
}

// Copies the ASCII run at P to O, moving both past it.
inline void CopyAscii(const unsigned char*& P, const unsigned char* End, char*& O) {
  size_t N = AsciiRun(P, End);
  std::memcpy(O, P, N);
  O += N;
  P += N;
}

String HexBytes(const unsigned char* P, size_t N) {
  static const char kHex[] = "0123456789ABCDEF";
  String S;
  for (size_t I = 0; I < N; ++I) {
    if (I) S += ' ';
    S += kHex[P[I] >> 4];
    S += kHex[P[I] & 15];
  }
  return S;
}

String CodePointName(uint32_t Cp) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "U+%04X", unsigned(Cp));
  return Buf;
}

inline void PutUtf8(char*& Out, uint32_t Cp) {
  if (Cp < 0x80) {
    *Out++ = char(Cp);
  } else if (Cp < 0x800) {
    *Out++ = char(0xC0 | (Cp >> 6));
    *Out++ = char(0x80 | (Cp & 0x3F));
  } else {
    *Out++ = char(0xE0 | (Cp >> 12));
    *Out++ = char(0x80 | ((Cp >> 6) & 0x3F));
    *Out++ = char(0x80 | (Cp & 0x3F));
  }
}

// The character at P, which is not ASCII: answers its length (1 or 2) with its code point in Cp,
// or 0 where the bytes are no character.
inline int NextChar(const unsigned char* P, const unsigned char* End, uint32_t& Cp) {
  int Row = LeadRow(*P);
  if (Row < 0) {
    Cp = kCp932Single[*P] - 1u;
    return kCp932Single[*P] ? 1 : 0;
  }
  unsigned char T = P + 1 < End ? P[1] : 0;
  Cp = T >= 0x40 && T <= 0xFC ? kCp932Double[Row][T - 0x40] : 0;
  return Cp ? 2 : 0;
}

// The bytes a message names for the character that cannot be read at P.
String BadBytes(const unsigned char* P, const unsigned char* End) {
  return HexBytes(P, LeadRow(*P) >= 0 && P + 1 < End ? 2 : 1);
}

// Writes [P, End) at O as UTF-8 (room for three bytes a byte); answers End, or where the first
// bytes that are no character stand.
const unsigned char* PutDecoded(const unsigned char* P, const unsigned char* End, char*& O) {
  while (P < End) {
    if (*P < 0x80) {
      CopyAscii(P, End, O);
      continue;
    }
    uint32_t Cp;
    int N = NextChar(P, End, Cp);
    if (!N) return P;
    PutUtf8(O, Cp);
    P += N;
  }
  return End;
}

// Reads one UTF-8 sequence starting at P (P[0] >= 0x80). Returns its length, 0 for invalid UTF-8.
inline int GetUtf8(const unsigned char* P, const unsigned char* End, uint32_t& Cp) {
  unsigned char B = P[0];
  auto Cont = [&](int I) { return P + I < End && (P[I] & 0xC0) == 0x80; };
  if (B >= 0xC2 && B <= 0xDF) {
    if (!Cont(1)) return 0;
    Cp = (uint32_t(B & 0x1F) << 6) | (P[1] & 0x3F);
    return 2;
  }
  if (B >= 0xE0 && B <= 0xEF) {
    if (!Cont(1) || !Cont(2)) return 0;
    Cp = (uint32_t(B & 0x0F) << 12) | (uint32_t(P[1] & 0x3F) << 6) | (P[2] & 0x3F);
    if (Cp < 0x800 || (Cp >= 0xD800 && Cp <= 0xDFFF)) return 0;
    return 3;
  }
  if (B >= 0xF0 && B <= 0xF4) {
    if (!Cont(1) || !Cont(2) || !Cont(3)) return 0;
    Cp = (uint32_t(B & 0x07) << 18) | (uint32_t(P[1] & 0x3F) << 12) | (uint32_t(P[2] & 0x3F) << 6) |
         (P[3] & 0x3F);
    if (Cp < 0x10000 || Cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

inline uint16_t EncodeUnit(uint32_t Cp) {
  if (Cp > 0xFFFF) return 0;
  int Page = kCp932EncPage[Cp >> 8];
  return Page ? kCp932Enc[Page - 1][Cp & 0xFF] : 0;
}

// Shared by the raising and the non-raising encoder: false with Err set on the first failure.
bool EncodeImpl(std::string_view Utf8, std::string& Out, String* Err) {
  const auto* P = reinterpret_cast<const unsigned char*>(Utf8.data());
  const auto* End = P + Utf8.size();
  size_t Run = AsciiRun(P, End);
  if (Run == Utf8.size()) {
    Out.assign(Utf8);
    return true;
  }
  // CP932 never needs more bytes than UTF-8 for the same character.
  Out.resize(Utf8.size());
  char* O = Out.data();
  while (P < End) {
    if (*P < 0x80) {
      CopyAscii(P, End, O);
      continue;
    }
    uint32_t Cp = 0;
    int Len = GetUtf8(P, End, Cp);
    if (Len == 0) {
      if (Err) *Err = Format(RtlMsg::InvalidUtf8, HexBytes(P, size_t(std::min<ptrdiff_t>(End - P, 4))));
      return false;
    }
    uint16_t Code = EncodeUnit(Cp);
    if (Code == 0) {
      if (Err) *Err = Format(RtlMsg::CannotEncode, CodePointName(Cp));
      return false;
    }
    if (Code < 0x100) {
      *O++ = char(Code);
    } else {
      *O++ = char(Code >> 8);
      *O++ = char(Code & 0xFF);
    }
    P += Len;
  }
  Out.resize(size_t(O - Out.data()));
  return true;
}
}  // namespace

bool Cp932IsLeadByte(unsigned char B) {
  return LeadRow(B) >= 0;
}

std::string Cp932Encode(std::string_view Utf8) {
  const auto* P = reinterpret_cast<const unsigned char*>(Utf8.data());
  if (AsciiRun(P, P + Utf8.size()) == Utf8.size()) return std::string(Utf8);
  std::string Out;
  String Err;
  if (!EncodeImpl(Utf8, Out, &Err)) throw EEncodingError(Err);
  return Out;
}

bool TryCp932Encode(std::string_view Utf8, std::string& Out) {
  std::string R;
  if (!EncodeImpl(Utf8, R, nullptr)) return false;
  Out = std::move(R);
  return true;
}

bool IsCp932(std::string_view Bytes) {
  const auto* Q = reinterpret_cast<const unsigned char*>(Bytes.data());
  const auto* End = Q + Bytes.size();
  for (Q += AsciiRun(Q, End); Q < End;) {
    uint32_t Cp;
    int N = *Q < 0x80 ? 1 : NextChar(Q, End, Cp);
    if (!N) return false;
    Q += N;
  }
  return true;
}

String Cp932Decode(std::string_view Bytes) {
  const auto* P = reinterpret_cast<const unsigned char*>(Bytes.data());
  const auto* End = P + Bytes.size();
  size_t Run = AsciiRun(P, End);
  if (Run == Bytes.size()) return String(Bytes);
  // Exact size first, so the result holds no slack (decoded strings live in every data object).
  size_t Size = Run;
  for (const unsigned char* Q = P + Run; Q < End;) {
    uint32_t Cp = *Q;
    int N = *Q < 0x80 ? 1 : NextChar(Q, End, Cp);
    if (!N) throw EEncodingError(Format(RtlMsg::CannotDecode, BadBytes(Q, End)));
    Size += Cp < 0x80 ? 1 : Cp < 0x800 ? 2 : 3;
    Q += N;
  }
  String Out(Size, '\0');
  char* O = Out.data();
  PutDecoded(P, End, O);
  return Out;
}

void AppendCp932Decoded(String& Out, std::string_view Bytes) {
  const auto* P = reinterpret_cast<const unsigned char*>(Bytes.data());
  const auto* End = P + Bytes.size();
  size_t Run = AsciiRun(P, End);
  if (Run == Bytes.size()) {
    Out.append(Bytes);
    return;
  }
  // No character takes more than three bytes for each of its own.
  const size_t Was = Out.size();
  Out.resize(Was + Run + (Bytes.size() - Run) * 3);
  char* O = Out.data() + Was;
  const unsigned char* Bad = PutDecoded(P, End, O);
  if (Bad != End) {
    Out.resize(Was);
    throw EEncodingError(Format(RtlMsg::CannotDecode, BadBytes(Bad, End)));
  }
  Out.resize(size_t(O - Out.data()));
}

std::string StoredTextAsCp932(std::string_view Text) {
  std::string Out;
  if (TryCp932Encode(Text, Out)) return Out;
  if (IsCp932(Text)) return std::string(Text);
  return Cp932Encode(Text);  // raises, naming what it cannot take
}
