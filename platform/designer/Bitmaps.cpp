// Palette bitmaps: device-independent bitmap files read into pixels, and 16-colour bitmaps written
// from rows of letters, which is how packages draw theirs.
#include <cstring>

#include "platform/designer/Designer.h"

namespace {
// The standard 16 colours in palette order, with the letter that stands for each.
struct TNamedColour {
  char Letter;
  uint32_t Rgb;
};
// A colour's position here is the index MakeBitmap16 stores in its pixels, and the file's palette
// is written from this same array, so the two agree. Case matters: 'r' is 0xFF0000, 'R' is
// 0x800000.
constexpr TNamedColour Standard16[16] = {
    {'k', 0x000000}, {'R', 0x800000}, {'G', 0x008000}, {'o', 0x808000}, {'n', 0x000080}, {'p', 0x800080},
    {'t', 0x008080}, {'s', 0xC0C0C0}, {'g', 0x808080}, {'r', 0xFF0000}, {'l', 0x00FF00}, {'y', 0xFFFF00},
    {'b', 0x0000FF}, {'m', 0xFF00FF}, {'c', 0x00FFFF}, {'w', 0xFFFFFF},
};

// Pictures larger than this are not palette bitmaps; refusing them bounds what a file can make us
// allocate.
constexpr int MaxSide = 1024;

// Little-endian, with no bounds check: the caller must know that At + 1 lies inside B. The uint8_t
// casts keep bytes above 0x7F from being sign-extended into the upper bits.
uint32_t U16(std::string_view B, size_t At) {
  return uint32_t(uint8_t(B[At])) | uint32_t(uint8_t(B[At + 1])) << 8;
}
uint32_t U32(std::string_view B, size_t At) {
  return U16(B, At) | U16(B, At + 2) << 16;
}
void Put16(String& B, uint32_t V) {
  B += char(V & 0xFF);
  B += char((V >> 8) & 0xFF);
}
void Put32(String& B, uint32_t V) {
  Put16(B, V & 0xFFFF);
  Put16(B, V >> 16);
}
}  // namespace

// Every size is checked before the pixel loop, which then indexes B unchecked. Image is assigned
// only on success, so a false return leaves it as it was.
bool ReadBitmap(std::string_view B, TBitmapImage& Image) {
  constexpr size_t FileHeader = 14, InfoHeader = 40;
  if (B.size() < FileHeader + InfoHeader || B[0] != 'B' || B[1] != 'M') return false;
  uint64_t Offset = U32(B, 10);
  uint64_t HeaderSize = U32(B, 14);
  int32_t Width = int32_t(U32(B, 18));
  int32_t RawHeight = int32_t(U32(B, 22));
  uint32_t Bits = U16(B, 28);
  uint32_t Compression = U32(B, 30);
  uint32_t Used = U32(B, 46);
  if (HeaderSize < InfoHeader || U16(B, 26) != 1 || Compression != 0) return false;
  if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 24 && Bits != 32) return false;
  bool TopDown = RawHeight < 0;
  // Widened before negating, since the lowest int32_t has no positive counterpart in 32 bits.
  int64_t Height = TopDown ? -int64_t(RawHeight) : RawHeight;
  if (Width <= 0 || Width > MaxSide || Height <= 0 || Height > MaxSide) return false;

  std::vector<uint32_t> Palette;
  if (Bits <= 8) {
    // A stored count of 0 means the full palette, such as 16 entries at 4 bits.
    uint64_t Colours = Used ? Used : 1u << Bits;
    if (Colours > (1u << Bits)) return false;
    uint64_t At = FileHeader + HeaderSize;
    if (At + Colours * 4 > B.size()) return false;
    for (uint64_t I = 0; I < Colours; ++I) {
      size_t P = size_t(At + I * 4);
      Palette.push_back(0xFF000000u | uint32_t(uint8_t(B[P + 2])) << 16 | uint32_t(uint8_t(B[P + 1])) << 8 |
                        uint8_t(B[P]));
    }
  }
  // Rows are padded to 4 bytes: 9 pixels at 4 bits are 36 bits, (36 + 31) / 32 * 4 = 8 bytes.
  uint64_t RowBytes = (uint64_t(Width) * Bits + 31) / 32 * 4;
  // Offset is compared first so that the subtraction cannot wrap below zero.
  if (Offset > B.size() || RowBytes * uint64_t(Height) > B.size() - Offset) return false;

  TBitmapImage Out;
  Out.Width = Width;
  Out.Height = int(Height);
  Out.BitCount = int(Bits);
  Out.Pixels.resize(size_t(Width) * size_t(Height));
  for (int64_t Y = 0; Y < Height; ++Y) {
    // A positive stored height means bottom-up rows: with Height 3, Y = 0 reads stored row 2.
    size_t Row = size_t(Offset + RowBytes * uint64_t(TopDown ? Y : Height - 1 - Y));
    for (int32_t X = 0; X < Width; ++X) {
      uint32_t Pixel;
      if (Bits <= 8) {
        size_t Bit = size_t(X) * Bits;
        uint32_t Byte = uint8_t(B[Row + Bit / 8]);
        // The leftmost pixel sits in the highest bits: at 1 bit, X = 10 is in byte 1, shifted
        // right by 8 - 1 - 2 = 5.
        uint32_t Index = (Byte >> (8 - Bits - Bit % 8)) & ((1u << Bits) - 1);
        // A palette may hold fewer colours than the bits can index.
        if (Index >= Palette.size()) return false;
        Pixel = Palette[Index];
      } else {
        size_t P = Row + size_t(X) * (Bits / 8);
        // Stored as blue, green, red; the fourth byte of a 32-bit pixel is ignored and alpha set
        // to 255.
        Pixel = 0xFF000000u | uint32_t(uint8_t(B[P + 2])) << 16 | uint32_t(uint8_t(B[P + 1])) << 8 |
                uint8_t(B[P]);
      }
      Out.Pixels[size_t(Y) * size_t(Width) + size_t(X)] = Pixel;
    }
  }
  Image = std::move(Out);
  return true;
}

String MakeBitmap16(std::span<const char* const> Rows) {
  size_t Width = Rows.empty() ? 0 : std::strlen(Rows[0]);
  if (Width == 0 || Width > MaxSide || Rows.size() > MaxSide)
    throw EDesignError(Format(DesignMsg::BadBitmapRow, String()));
  std::vector<uint8_t> Indices;
  Indices.reserve(Width * Rows.size());
  for (const char* Row : Rows) {
    // Equal lengths are what make Indices[Y * Width + X] below the right pixel.
    if (std::strlen(Row) != Width) throw EDesignError(Format(DesignMsg::BadBitmapRow, String(Row)));
    for (const char* C = Row; *C; ++C) {
      int Index = -1;
      for (int I = 0; I < 16; ++I)
        if (Standard16[I].Letter == *C) Index = I;
      if (Index < 0) throw EDesignError(Format(DesignMsg::BadBitmapRow, String(Row)));
      Indices.push_back(uint8_t(Index));
    }
  }
  uint32_t RowBytes = uint32_t((Width * 4 + 31) / 32 * 4);
  uint32_t Height = uint32_t(Rows.size());
  // File header, info header and 16 palette entries of 4 bytes: the pixels start at byte 118.
  uint32_t Offset = 14 + 40 + 16 * 4;
  String B;
  B.reserve(Offset + RowBytes * Height);
  B += "BM";
  Put32(B, Offset + RowBytes * Height);
  Put32(B, 0);
  Put32(B, Offset);
  Put32(B, 40);
  Put32(B, uint32_t(Width));
  Put32(B, Height);  // positive: the last row first
  Put16(B, 1);
  Put16(B, 4);
  Put32(B, 0);
  Put32(B, RowBytes * Height);
  Put32(B, 0);
  Put32(B, 0);
  Put32(B, 16);
  Put32(B, 0);
  for (const TNamedColour& C : Standard16) {
    B += char(C.Rgb & 0xFF);
    B += char((C.Rgb >> 8) & 0xFF);
    B += char((C.Rgb >> 16) & 0xFF);
    B += char(0);
  }
  // Last row first, as the positive height declares; testing before decrementing ends the unsigned
  // loop at 0.
  for (uint32_t Y = Height; Y-- > 0;) {
    String Row(RowBytes, '\0');
    for (size_t X = 0; X < Width; ++X) {
      uint8_t I = Indices[Y * Width + X];
      // Two pixels a byte, the left one in the high half: "rk" has indices 9 and 0 and gives 0x90.
      // The padding keeps its zeros.
      Row[X / 2] = char(uint8_t(Row[X / 2]) | (X % 2 ? I : I << 4));
    }
    B += Row;
  }
  return B;
}

bool FindPaletteBitmap(const TPaletteItem& Item, TBitmapImage& Image) {
  // The designer's own items have no package, hence no bitmap to look up.
  if (!Item.Package || !Item.Class) return false;
  std::string_view Bytes = Item.Package->FindResource(UpperCase(Item.Class->ClassName));
  return !Bytes.empty() && ReadBitmap(Bytes, Image);
}
