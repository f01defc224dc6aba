// Integers, text comparison, Format and the file-name helpers of the runtime library, plus the one
// format-settings object. Case-insensitivity means ASCII letters only, everywhere.
#include "platform/rtl/SysUtils.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>

// Turns values into text and back, and hands out the large memory blocks behind big tables. Each
// strict integer conversion wraps a Try function that reports failure by its result; the strict
// one raises EConvertError with a message built by Format, which lands in FormatArgs and so comes
// back to IntToStr and IntToHex for the digits. The text helpers work on bytes, and the hash must
// fold the same letters as the comparisons or name lookups would miss. AllocateBlock and FreeBlock
// share one locked cache, and must be given the same size for a block, because the size alone
// tells where it came from.
TFormatSettings FormatSettings;

void DefaultMessageSink(TMessageKind Kind, const String& Text) {
  std::fprintf(stderr, "%s: %s\n", Kind == mkWarning ? "warning" : "information", Text.c_str());
}
// A plain replaceable pointer: callers go through it, so assigning another function redirects
// later messages.
TMessageSink MessageSink = DefaultMessageSink;

// --- Integers ---------------------------------------------------------------------------------
String IntToStr(int64_t Value) {
  // The longest result, "-9223372036854775808", has 20 characters, so to_chars cannot run out of
  // room; it writes no terminator, hence the end pointer below.
  char Buf[24];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return String(Buf, R.ptr);
}

// Digits is a minimum, never a cut: IntToHex(255, 4) gives "00FF" and IntToHex(255, 1) gives "FF".
// A negative value shows its full 64-bit two's complement, so -1 gives sixteen F's.
String IntToHex(int64_t Value, int Digits) {
  static const char kHex[] = "0123456789ABCDEF";
  uint64_t U = static_cast<uint64_t>(Value);
  char Buf[16];
  int N = 0;
  // Nibbles come out lowest first and are read back in reverse below. The body runs at least once,
  // so zero yields "0".
  do {
    Buf[N++] = kHex[U & 15];
    U >>= 4;
  } while (U);
  String S;
  if (Digits > 16) Digits = 16;
  if (Digits > N) S.append(size_t(Digits - N), '0');
  while (N) S += Buf[--N];
  return S;
}

// Value is written only on success, so a caller's variable keeps its content after a failure. Only
// spaces are skipped around the number, not tabs. The sign comes before the hexadecimal prefix:
// "-$10" gives -16.
bool TryStrToInt64(const String& S, int64_t& Value) {
  size_t I = 0, N = S.size();
  while (I < N && S[I] == ' ') ++I;
  while (N > I && S[N - 1] == ' ') --N;
  bool Neg = false;
  if (I < N && (S[I] == '+' || S[I] == '-')) Neg = S[I++] == '-';
  int Base = 10;
  if (I < N && S[I] == '$') {
    Base = 16;
    ++I;
  } else if (I + 1 < N && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
    Base = 16;
    I += 2;
  }
  // Catches an empty or blank text, a lone sign and a prefix with no digits after it, such as
  // "0x".
  if (I == N) return false;
  // Accumulate the magnitude; the negative limit is one more than the positive one.
  const uint64_t Limit =
      Neg ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
  uint64_t M = 0;
  for (; I < N; ++I) {
    char C = S[I];
    int D;
    if (C >= '0' && C <= '9')
      D = C - '0';
    else if (Base == 16 && C >= 'a' && C <= 'f')
      D = C - 'a' + 10;
    else if (Base == 16 && C >= 'A' && C <= 'F')
      D = C - 'A' + 10;
    else
      return false;
    // Tests before multiplying, so M never overflows. With the positive limit 9223372036854775807
    // and M at 922337203685477580, a final 7 passes, while 8 lowers the quotient to
    // 922337203685477579 and is refused; the negative limit lets that 8 through.
    if (M > (Limit - uint64_t(D)) / uint64_t(Base)) return false;
    M = M * uint64_t(Base) + uint64_t(D);
  }
  // Negating while still unsigned lets the magnitude 2^63 become the lowest int64_t without signed
  // overflow.
  Value = Neg ? int64_t(0 - M) : int64_t(M);
  return true;
}

// Hexadecimal gets no wrap-around: "$FFFFFFFF" is 4294967295 and fails here, though TryStrToInt64
// accepts it.
bool TryStrToInt(const String& S, int32_t& Value) {
  int64_t V;
  if (!TryStrToInt64(S, V) || V < std::numeric_limits<int32_t>::min() ||
      V > std::numeric_limits<int32_t>::max())
    return false;
  Value = int32_t(V);
  return true;
}

int32_t StrToInt(const String& S) {
  int32_t V;
  if (!TryStrToInt(S, V)) throw EConvertError(Format(RtlMsg::InvalidInteger, S));
  return V;
}

int64_t StrToInt64(const String& S) {
  int64_t V;
  if (!TryStrToInt64(S, V)) throw EConvertError(Format(RtlMsg::InvalidInteger, S));
  return V;
}

// The default covers numbers outside 32 bits as well as malformed text.
int32_t StrToIntDef(const String& S, int32_t Default) {
  int32_t V;
  return TryStrToInt(S, V) ? V : Default;
}

// --- Format -----------------------------------------------------------------------------------
namespace {
// Goes through Format again, which ends there because the message holds a single %s and gets one
// string.
[[noreturn]] void FormatFail(const String& Fmt) {
  throw EConvertError(Format(RtlMsg::FormatError, Fmt));
}
}  // namespace

// Parses each specifier strictly left to right: index, "-", width, precision, type letter.
// Arguments are taken in order unless an index moves the position, and any mismatch raises
// EConvertError instead of printing something partial. Arguments left over are ignored.
String FormatArgs(const String& Fmt, const TFormatArg* Args, size_t Count) {
  String R;
  size_t ArgIndex = 0;
  size_t I = 0, N = Fmt.size();
  // Every argument, including those for "*", is drawn here, so this one bound check covers them
  // all.
  auto Next = [&]() -> const TFormatArg& {
    if (ArgIndex >= Count) FormatFail(Fmt);
    return Args[ArgIndex++];
  };
  // A number or "*" (taken from the arguments); -1 when absent.
  auto Number = [&]() -> int64_t {
    if (I < N && Fmt[I] == '*') {
      ++I;
      const TFormatArg& A = Next();
      if (A.K != TFormatArg::kInt) FormatFail(Fmt);
      return A.I;
    }
    if (I >= N || Fmt[I] < '0' || Fmt[I] > '9') return -1;
    int64_t V = 0;
    while (I < N && Fmt[I] >= '0' && Fmt[I] <= '9') {
      V = V * 10 + (Fmt[I++] - '0');
      if (V > 100000) FormatFail(Fmt);  // no unbounded padding from a typed format
    }
    return V;
  };
  while (I < N) {
    char C = Fmt[I++];
    if (C != '%') {
      R += C;
      continue;
    }
    if (I >= N) FormatFail(Fmt);
    if (Fmt[I] == '%') {
      R += '%';
      ++I;
      continue;
    }
    // This first number may be an index or a width; only a following ":" decides. In "%1:-8d" it
    // is 1, becomes the index, and the width is read again after the "-".
    int64_t V = Number();
    if (I < N && Fmt[I] == ':') {  // index
      ++I;
      if (V < 0 || size_t(V) >= Count) FormatFail(Fmt);
      // The position stays moved: after "%0:s" the next plain specifier takes argument 1.
      ArgIndex = size_t(V);
      V = Number();
    }
    bool Left = false;
    // A "-" is looked for only when no number was read, as a width comes after it.
    if (V < 0 && I < N && Fmt[I] == '-') {
      Left = true;
      ++I;
      V = Number();
    }
    int64_t Width = V;
    int64_t Prec = -1;
    if (I < N && Fmt[I] == '.') {
      ++I;
      Prec = Number();
      // A bare "." means precision 0, while -1 stays for no precision at all, which the float
      // cases replace with their own defaults.
      if (Prec < 0) Prec = 0;
    }
    if (I >= N) FormatFail(Fmt);
    char T = Fmt[I++];
    if (T >= 'A' && T <= 'Z') T = char(T - 'A' + 'a');
    // Drawn after any "*" values, so "%*d" takes the width first and the number second.
    const TFormatArg& A = Next();
    String S;
    switch (T) {
      case 'd':
      case 'u': {
        if (A.K != TFormatArg::kInt) FormatFail(Fmt);
        int64_t X = A.I;
        // A negative value is shown as its low 32 bits, so -1 gives 4294967295.
        if (T == 'u' && X < 0) X = int64_t(uint32_t(X));
        bool Neg = X < 0;
        S = IntToStr(X);
        // The sign is set aside so that zeros go between it and the digits: -5 with "%.3d" gives
        // "-005". Stripping it from the text also handles the lowest int64_t, which has no
        // positive counterpart.
        if (Neg) S.erase(0, 1);
        if (Prec > 0 && int64_t(S.size()) < Prec) S.insert(0, size_t(Prec) - S.size(), '0');
        if (Neg) S.insert(0, 1, '-');
        break;
      }
      case 'x':
        if (A.K != TFormatArg::kInt) FormatFail(Fmt);
        S = IntToHex(A.I, Prec > 0 ? int(std::min<int64_t>(Prec, 16)) : 0);
        break;
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        Extended X;
        // Integers are not converted: passing an int to a floating-point specifier raises the
        // error.
        if (A.K == TFormatArg::kFloat)
          X = A.F;
        else
          FormatFail(Fmt);
        int P = Prec < 0 ? -1 : int(std::min<int64_t>(Prec, 18));
        if (T == 'e')
          S = FloatToStrF(X, ffExponent, P < 0 ? 15 : P, 3);
        else if (T == 'f')
          S = FloatToStrF(X, ffFixed, 18, P < 0 ? 2 : P);
        else if (T == 'g')
          S = FloatToStrF(X, ffGeneral, P < 0 ? 15 : P, 0);
        else if (T == 'n')
          S = FloatToStrF(X, ffNumber, 18, P < 0 ? 2 : P);
        else
          S = FloatToStrF(X, ffCurrency, 18, P < 0 ? 0 : P);
        break;
      }
      case 's':
        if (A.K != TFormatArg::kString) FormatFail(Fmt);
        S = A.S;
        // For strings the precision is a maximum length, counted in bytes, as is the width below.
        if (Prec >= 0 && size_t(Prec) < S.size()) S.resize(size_t(Prec));
        break;
      case 'p': {
        if (A.K != TFormatArg::kPointer) FormatFail(Fmt);
        S = IntToHex(int64_t(reinterpret_cast<uintptr_t>(A.P)), int(sizeof(void*) * 2));
        break;
      }
      default:
        FormatFail(Fmt);
    }
    if (Width > 0 && int64_t(S.size()) < Width) {
      if (Left)
        S.append(size_t(Width) - S.size(), ' ');
      else
        S.insert(0, size_t(Width) - S.size(), ' ');
    }
    R += S;
  }
  return R;
}

// --- Text -------------------------------------------------------------------------------------
namespace {
inline unsigned char Lower(unsigned char C) {
  return (C >= 'A' && C <= 'Z') ? C + 32 : C;
}
inline unsigned char Upper(unsigned char C) {
  return (C >= 'a' && C <= 'z') ? C - 32 : C;
}
inline bool IsAlpha(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}
inline bool IsAlnum(unsigned char C) {
  return IsAlpha(C) || (C >= '0' && C <= '9');
}
}  // namespace

// The result is a byte difference at the first mismatch, so callers may rely on its sign only.
// Folding to upper case places "_" after the letters. When one text is a prefix of the other, the
// shorter sorts first.
int CompareText(std::string_view S1, std::string_view S2) {
  size_t N = std::min(S1.size(), S2.size());
  for (size_t I = 0; I < N; ++I) {
    int D = int(Upper(static_cast<unsigned char>(S1[I]))) - int(Upper(static_cast<unsigned char>(S2[I])));
    if (D) return D;
  }
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

// S2 is indexed up to S1's size, so the sizes must already be equal; SameText checks that before
// calling.
bool SameTextFolded(std::string_view S1, std::string_view S2) {
  for (size_t I = 0; I < S1.size(); ++I)
    if (Lower(static_cast<unsigned char>(S1[I])) != Lower(static_cast<unsigned char>(S2[I]))) return false;
  return true;
}

int CompareStr(std::string_view S1, std::string_view S2) {
  int C = S1.compare(S2);  // char_traits<char> compares as unsigned char
  return C < 0 ? -1 : C > 0 ? 1 : 0;
}

String UpperCase(std::string_view S) {
  String R(S);
  for (char& C : R) C = char(Upper(static_cast<unsigned char>(C)));
  return R;
}

String LowerCase(std::string_view S) {
  String R(S);
  for (char& C : R) C = char(Lower(static_cast<unsigned char>(C)));
  return R;
}

// Expects digits only: a sign would be counted as a digit and could get a separator after it.
String GroupDigits(std::string_view Digits, char Separator) {
  String R;
  R.reserve(Digits.size() + Digits.size() / 3);
  for (size_t I = 0; I < Digits.size(); ++I) {
    // A separator goes before each digit that has a multiple of three digits after it.
    if (I > 0 && (Digits.size() - I) % 3 == 0) R += Separator;
    R += Digits[I];
  }
  return R;
}

// Drops control characters such as tabs and line ends along with spaces; a text of nothing else
// becomes empty.
String Trim(std::string_view S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return String(S.substr(B, E - B));
}

// With AllowDots each part between dots must be an identifier itself: "A.B1" passes, while ".A",
// "A..B" and "A." fail. "_" counts as a letter.
bool IsValidIdent(std::string_view Ident, bool AllowDots) {
  if (Ident.empty()) return false;
  bool SegmentStart = true;
  for (unsigned char C : Ident) {
    if (C == '.' && AllowDots) {
      if (SegmentStart) return false;
      SegmentStart = true;
    } else if (SegmentStart) {
      if (!IsAlpha(C)) return false;
      SegmentStart = false;
    } else if (!IsAlnum(C)) {
      return false;
    }
  }
  return !SegmentStart;
}

namespace {
// The last 1..7 bytes of a text as one word, high bytes zero, in whole loads: copying them byte by
// byte into a word on the stack and loading that stalls on the stores, and most names are short.
uint64_t LoadTail(const char* P, size_t N, bool WordBefore) {
  auto Load = [](const char* At, auto Word) {
    std::memcpy(&Word, At, sizeof Word);
    return uint64_t(Word);
  };
  // Reads back over bytes already hashed and shifts them out, which needs at least 8 bytes before
  // the end of the text and little-endian order.
  if (WordBefore) return Load(P + N - 8, uint64_t()) >> (8 * (8 - N));  // the word ending here
  // The two loads overlap for 5 to 7 bytes, but shared bytes land in the same positions, so the OR
  // leaves them unchanged.
  if (N >= 4) return Load(P, uint32_t()) | Load(P + N - 4, uint32_t()) << (8 * (N - 4));
  // For one byte all three terms are the same byte at shift 0; for two, the last two terms
  // coincide.
  return uint64_t(uint8_t(P[0])) | uint64_t(uint8_t(P[N / 2])) << (8 * (N / 2)) |
         uint64_t(uint8_t(P[N - 1])) << (8 * (N - 1));
}
}  // namespace

// Eight bytes at a time, ASCII letters folded to lower case with word arithmetic; each word is
// mixed in multiplicatively and the result finished so that every input bit reaches the high bits
// that open-addressing tables use.
size_t HashText(std::string_view S) {
  constexpr uint64_t Ones = 0x0101010101010101ull, High = 0x8080808080808080ull;
  auto Fold = [](uint64_t X) {
    // With the top bit cleared, the additions below stay within each byte: at most 0x7F + 0x3F =
    // 0xBE, so nothing carries into a neighbour.
    uint64_t Low7 = X & ~High;
    uint64_t AboveZ = Low7 + Ones * (0x80 - 'Z' - 1);  // high bit set where the byte is above 'Z'
    uint64_t FromA = Low7 + Ones * (0x80 - 'A');       // high bit set where the byte is 'A' or above
    uint64_t Upper = (FromA ^ AboveZ) & ~X & High;     // 'A'..'Z', and not a byte of 0x80 or more
    // 0x80 shifted right by 2 is 0x20, the bit that separates "A" from "a".
    return X | (Upper >> 2);
  };
  // The length seeds the hash, so texts whose zero-padded tails look alike still start
  // differently.
  uint64_t H = 0x9E3779B97F4A7C15ull ^ S.size();
  const char* P = S.data();
  size_t N = S.size();
  for (; N >= 8; P += 8, N -= 8) {
    uint64_t W;
    std::memcpy(&W, P, 8);
    H = (H ^ Fold(W)) * 0xFF51AFD7ED558CCDull;
    H ^= H >> 32;
  }
  if (N) H = (H ^ Fold(LoadTail(P, N, S.size() >= 8))) * 0xFF51AFD7ED558CCDull;
  H ^= H >> 33;
  H *= 0xC4CEB9FE1A85EC53ull;
  H ^= H >> 33;
  return size_t(H);
}

// --- Memory -----------------------------------------------------------------------------------
void AdviseHugePages(void* Data, size_t Size) {
  constexpr uintptr_t Huge = uintptr_t(2) << 20;
  // Start rounds up and end rounds down, so memory outside the block is never touched: 6 MiB
  // starting at 3 MiB gives the range 4 to 8 MiB. A block holding no whole 2 MiB page gives none.
  uintptr_t From = (uintptr_t(Data) + Huge - 1) & ~(Huge - 1);
  uintptr_t To = (uintptr_t(Data) + Size) & ~(Huge - 1);
  if (To > From) ::madvise(reinterpret_cast<void*>(From), To - From, MADV_HUGEPAGE);
}

// AddressSanitizer watches only the heap: under it, every block comes from operator new.
#if defined(__SANITIZE_ADDRESS__)
#define KIV_MAP_LARGE_BLOCKS false
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_MAP_LARGE_BLOCKS false
#endif
#endif
#ifndef KIV_MAP_LARGE_BLOCKS
#define KIV_MAP_LARGE_BLOCKS true
#endif
// Allocation, release and discarding all test this same constant, which keeps a block from being
// freed by the wrong system.
constexpr bool MapLargeBlocks = KIV_MAP_LARGE_BLOCKS;

namespace {
// A freed mapped block waits for its next use, one for each power-of-two size, so that a book read
// after another finds its tables' pages already in place instead of faulting them in afresh.
// Trivially destructible, so that blocks freed at exit still find it.
struct TBlockCache {
  static constexpr size_t Limit = size_t(64) << 20;  // bytes waiting at most
  std::mutex Lock;
  // Indexed by the power of two, one block each; Bytes is the sum of the mapped sizes waiting
  // here, and both change only under Lock.
  void* Waiting[64] = {};
  size_t Bytes = 0;
};
static_assert(std::is_trivially_destructible_v<TBlockCache>);
// Constant initialization makes the cache usable by allocations in other static constructors.
constinit TBlockCache BlockCache;

// The exponent of the smallest power of two holding Size: 65536 gives 16, 65537 gives 17. Size
// must not be zero, which the callers' size test ensures.
int BlockClass(size_t Size) {
  return int(std::bit_width(Size - 1));
}
}  // namespace

// A reused block still holds its former contents, whereas a new mapping is zeroed, so callers must
// not count on zeros.
void* AllocateBlock(size_t Size) {
  if (MapLargeBlocks && Size >= LargeBlockSize) {
    if (Size > size_t(PTRDIFF_MAX)) throw std::bad_alloc();  // no power of two above it fits a size
    const int Class = BlockClass(Size);
    const size_t Mapped = size_t(1) << Class;
    {
      std::lock_guard<std::mutex> Guard(BlockCache.Lock);
      if (void* Block = std::exchange(BlockCache.Waiting[Class], nullptr)) {
        BlockCache.Bytes -= Mapped;
        return Block;
      }
    }
    void* Block = ::mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Block == MAP_FAILED) throw std::bad_alloc();
    return Block;
  }
  return ::operator new(Size);
}

void FreeBlock(void* Block, size_t Size) {
  if (MapLargeBlocks && Size >= LargeBlockSize) {
    const int Class = BlockClass(Size);
    const size_t Mapped = size_t(1) << Class;
    {
      std::lock_guard<std::mutex> Guard(BlockCache.Lock);
      // Keeps the block only if its slot is free and the total stays within the limit; a 128 MiB
      // mapping is therefore always unmapped.
      if (!BlockCache.Waiting[Class] && BlockCache.Bytes + Mapped <= TBlockCache::Limit) {
        BlockCache.Waiting[Class] = Block;
        BlockCache.Bytes += Mapped;
        return;
      }
    }
    ::munmap(Block, Mapped);
    return;
  }
  ::operator delete(Block);
}

void DiscardBlockPages(void* Block, size_t Size, size_t Offset, size_t Count) {
  if (!MapLargeBlocks || Size < LargeBlockSize || Offset >= Size) return;
  const size_t Page = size_t(::sysconf(_SC_PAGESIZE));
  // Rounds inward so that bytes still in use on a shared page survive: with 4096-byte pages,
  // offset 5000 and count 10000 release only 8192 to 12288.
  size_t From = (Offset + Page - 1) / Page * Page;
  size_t To = std::min(Offset + Count, Size) / Page * Page;
  if (To > From) ::madvise(static_cast<char*>(Block) + From, To - From, MADV_DONTNEED);
}

// --- Files ------------------------------------------------------------------------------------
bool FileExists(const String& FileName) {
  struct stat St;
  return ::stat(FileName.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

String ExtractFileExt(const String& FileName) {
  size_t Slash = FileName.rfind('/');
  size_t Dot = FileName.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/c" has no extension.
  if (Dot == String::npos || (Slash != String::npos && Dot < Slash)) return String();
  return FileName.substr(Dot);
}

// Keeps the slash, so this and ExtractFileName joined give back the original name.
String ExtractFilePath(const String& FileName) {
  size_t Slash = FileName.rfind('/');
  return Slash == String::npos ? String() : FileName.substr(0, Slash + 1);
}

String ExtractFileName(const String& FileName) {
  size_t Slash = FileName.rfind('/');
  return Slash == String::npos ? FileName : FileName.substr(Slash + 1);
}

void AbstractErrorProc() {
  throw EAbstractError(RtlMsg::AbstractError);
}
