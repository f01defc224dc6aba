// The runtime library's strings, exceptions and text conversions.
// String is UTF-8 in memory; CP932 is only spoken at the file boundary (Cp932.h). The conversions
// read and write through one format-settings object, whose defaults are those of a Japanese desktop.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

using String = std::string;
using Extended = long double;  // the widest floating type; streams store it as 80-bit

// --- Exceptions -------------------------------------------------------------------------------
// Every error of the system is an Exception carrying its message.
class Exception : public std::exception {
 public:
  explicit Exception(String Msg) : FMessage(std::move(Msg)) {}
  const String& Message() const { return FMessage; }
  void SetMessage(String Msg) { FMessage = std::move(Msg); }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  String FMessage;
};

#define KIV_EXCEPTION(Name, Base) \
  class Name : public Base {      \
   public:                        \
    using Base::Base;             \
  }

KIV_EXCEPTION(EConvertError, Exception);
KIV_EXCEPTION(EIntError, Exception);
KIV_EXCEPTION(ERangeError, EIntError);
KIV_EXCEPTION(EIntOverflow, EIntError);
KIV_EXCEPTION(EDivByZero, EIntError);
KIV_EXCEPTION(EMathError, Exception);
KIV_EXCEPTION(EInvalidOp, EMathError);
KIV_EXCEPTION(EOverflow, EMathError);
KIV_EXCEPTION(EZeroDivide, EMathError);
KIV_EXCEPTION(EInvalidCast, Exception);
KIV_EXCEPTION(EAbstractError, Exception);
KIV_EXCEPTION(EListError, Exception);
KIV_EXCEPTION(EComponentError, Exception);
KIV_EXCEPTION(EInvalidOperation, Exception);
KIV_EXCEPTION(EStreamError, Exception);
KIV_EXCEPTION(EFileStreamError, EStreamError);
KIV_EXCEPTION(EFCreateError, EFileStreamError);
KIV_EXCEPTION(EFOpenError, EFileStreamError);
KIV_EXCEPTION(EFilerError, EStreamError);
KIV_EXCEPTION(EReadError, EFilerError);
KIV_EXCEPTION(EWriteError, EFilerError);
KIV_EXCEPTION(EClassNotFound, EFilerError);
KIV_EXCEPTION(EParserError, Exception);
KIV_EXCEPTION(EEncodingError, Exception);  // a character CP932 cannot hold, or bytes it cannot decode

// The platform's own messages (format strings take FmtStr arguments).
namespace RtlMsg {
inline constexpr const char* InvalidInteger = "'%s' は整数ではありません";
inline constexpr const char* InvalidFloat = "'%s' は浮動小数点数ではありません";
inline constexpr const char* InvalidDate = "'%s' は正しい日付ではありません";
inline constexpr const char* InvalidDateTime = "'%s' は正しい日付と時刻ではありません";
inline constexpr const char* DateEncodeError = "日付に変換できない値が渡されました";
inline constexpr const char* TimeEncodeError = "時刻に変換できない値が渡されました";
inline constexpr const char* RangeError = "範囲ﾁｪｯｸｴﾗｰ";
inline constexpr const char* IntOverflow = "整数ｵｰﾊﾞｰﾌﾛｰ";
inline constexpr const char* DivByZero = "0 による除算";
inline constexpr const char* Overflow = "浮動小数点ｵｰﾊﾞｰﾌﾛｰ";
inline constexpr const char* InvalidOp = "無効な浮動小数点演算";
inline constexpr const char* InvalidCast = "無効なｸﾗｽ型ｷｬｽﾄ";
inline constexpr const char* AbstractError = "Abstract ｴﾗｰ";
inline constexpr const char* ListIndexError = "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (%d)";
inline constexpr const char* DuplicateName = "ｺﾝﾎﾟｰﾈﾝﾄ名 %s はすでに使われています";
inline constexpr const char* InvalidName = "'%s' は有効なｺﾝﾎﾟｰﾈﾝﾄ名ではありません";
inline constexpr const char* OwnerLoop = "ｺﾝﾎﾟｰﾈﾝﾄ %s を自身の下に置くことはできません";
// A field of a form's class that its stored form leaves empty; then the component that may have
// been meant for it (a misspelt name), or none.
inline constexpr const char* EmptyField = "ｸﾗｽ %s のﾌｨｰﾙﾄﾞ %s に入るｺﾝﾎﾟｰﾈﾝﾄがありません";
inline constexpr const char* StrayComponent = " (%s はどのﾌｨｰﾙﾄﾞの名前でもありません)";
inline constexpr const char* FieldTypeMismatch = "ﾌｨｰﾙﾄﾞ %s にｸﾗｽ %s のｺﾝﾎﾟｰﾈﾝﾄは入りません (%s が必要です)";
inline constexpr const char* ClassNotFound = "ｸﾗｽ %s が見つかりません";
inline constexpr const char* DuplicateClass = "ｸﾗｽ %s はすでに登録されています";
inline constexpr const char* AssignError = "%s を %s に代入できません";
inline constexpr const char* ReadError = "ｽﾄﾘｰﾑからの読み込みｴﾗｰ";
inline constexpr const char* WriteError = "ｽﾄﾘｰﾑへの書き込みｴﾗｰ";
inline constexpr const char* InvalidImage = "不正なｽﾄﾘｰﾑ ﾌｫｰﾏｯﾄ";
inline constexpr const char* UnknownProperty = "ﾌﾟﾛﾊﾟﾃｨが存在しません";
inline constexpr const char* InvalidPropertyValue = "不正なﾌﾟﾛﾊﾟﾃｨの値です";
inline constexpr const char* InvalidString = "文字列定数が不正です";
inline constexpr const char* FCreateError = "ﾌｧｲﾙ %s を作成できません";
inline constexpr const char* FOpenError = "ﾌｧｲﾙ %s を開けません";
inline constexpr const char* CannotEncode = "文字 %s は Shift-JIS で表せません";
inline constexpr const char* CannotDecode = "Shift-JIS として読めないﾊﾞｲﾄ列です (%s)";
inline constexpr const char* InvalidUtf8 = "UTF-8 として読めないﾊﾞｲﾄ列です (%s)";
inline constexpr const char* FormatError = "書式 '%s' が無効か引数と互換性がありません";
}  // namespace RtlMsg

// --- Messages to the user ----------------------------------------------------------------------
// Where the units' warnings (a reading error: beep, then a modal box with OK) and information boxes
// go. The default writes to stderr; a window session puts real message boxes in its place.
enum TMessageKind { mkWarning, mkInformation };
using TMessageSink = void (*)(TMessageKind Kind, const String& Text);
extern TMessageSink MessageSink;
void DefaultMessageSink(TMessageKind Kind, const String& Text);

// --- Format settings -------------------------------------------------------------------------
struct TFormatSettings {
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  String ShortDateFormat = "yyyy/mm/dd";
  String LongDateFormat = "yyyy'年'm'月'd'日'";
  String ShortTimeFormat = "h:nn";
  String LongTimeFormat = "h:nn:ss";
  String CurrencyString = "\\";
  // Restores the defaults above (tests that change the settings call it).
  void Reset() { *this = TFormatSettings(); }
};
// The one settings object every conversion uses.
extern TFormatSettings FormatSettings;

// --- Integers ---------------------------------------------------------------------------------
String IntToStr(int64_t Value);
String IntToHex(int64_t Value, int Digits);
// Decimal, optional sign, optional leading "$"/"0x" hexadecimal, surrounding blanks allowed;
// anything else or a value outside 32 bits raises EConvertError "'%s' は整数ではありません".
int32_t StrToInt(const String& S);
int64_t StrToInt64(const String& S);
int32_t StrToIntDef(const String& S, int32_t Default);
bool TryStrToInt(const String& S, int32_t& Value);
bool TryStrToInt64(const String& S, int64_t& Value);

// --- Floating point ---------------------------------------------------------------------------
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
enum TFloatValue { fvExtended, fvCurrency };

// ffGeneral: the shortest text showing Value to Precision significant digits; fixed notation when
// the integer part has at most Precision digits and |Value| >= 0.00001, else scientific with an
// exponent of at least Digits digits and no plus sign (1E20, 1.5E-7).
String FloatToStrF(Extended Value, TFloatFormat Format, int Precision, int Digits);
String FloatToStr(Extended Value);  // ffGeneral, 15 digits
// Like FloatToStrF's general format, but "." whatever the locale says: what the text form writes.
String FloatToStrGeneralInvariant(Extended Value, int Precision);
// Optional sign, digits with the locale's decimal separator, optional exponent; no thousands
// separators; surrounding blanks allowed. Failure: EConvertError "'%s' は浮動小数点数ではありません".
Extended StrToFloat(const String& S);
bool TryStrToFloat(const String& S, Extended& Value);
// The same grammar with "." as decimal separator whatever the locale (text form reading).
bool TryStrToFloatInvariant(const String& S, Extended& Value);

// --- Formatting -------------------------------------------------------------------------------
// Format strings of the %s %d %u %x %f %g %e %n %m %p %% kind, with [index:][-][width][.prec].
// Arguments are passed as TVarRec-like values; use the variadic Format below.
struct TFormatArg {
  enum Kind { kInt, kFloat, kString, kPointer } K;
  int64_t I = 0;
  Extended F = 0;
  String S;
  const void* P = nullptr;
  TFormatArg(int V) : K(kInt), I(V) {}
  TFormatArg(long V) : K(kInt), I(V) {}
  TFormatArg(long long V) : K(kInt), I(V) {}
  TFormatArg(unsigned V) : K(kInt), I(V) {}
  TFormatArg(unsigned long V) : K(kInt), I(static_cast<int64_t>(V)) {}
  TFormatArg(double V) : K(kFloat), F(V) {}
  TFormatArg(long double V) : K(kFloat), F(V) {}
  TFormatArg(const char* V) : K(kString), S(V ? V : "") {}
  TFormatArg(const String& V) : K(kString), S(V) {}
  TFormatArg(std::string_view V) : K(kString), S(V) {}
  TFormatArg(const void* V) : K(kPointer), P(V) {}
};
String FormatArgs(const String& Fmt, const TFormatArg* Args, size_t Count);
template <class... A>
String Format(const String& Fmt, const A&... Args) {
  const TFormatArg List[] = {TFormatArg(Args)..., TFormatArg(0)};
  return FormatArgs(Fmt, List, sizeof...(A));
}
template <class... A>
void FmtStr(String& Result, const String& Fmt, const A&... Args) {
  Result = Format(Fmt, Args...);
}
// A run of digits grouped in threes from the right: "1234567" with ',' gives "1,234,567".
String GroupDigits(std::string_view Digits, char Separator);

// --- Text -------------------------------------------------------------------------------------
// ASCII letters compared without regard to case; other bytes compared as they are.
int CompareText(std::string_view S1, std::string_view S2);
bool SameTextFolded(std::string_view S1, std::string_view S2);  // equal sizes
// Inline, as name lookups call it for every probe; equal bytes, the usual match, are the fast path.
inline bool SameText(std::string_view S1, std::string_view S2) {
  if (S1.size() != S2.size()) return false;
  if (S1.empty() || std::memcmp(S1.data(), S2.data(), S1.size()) == 0) return true;
  return SameTextFolded(S1, S2);
}
int CompareStr(std::string_view S1, std::string_view S2);
String UpperCase(std::string_view S);  // ASCII letters only
String LowerCase(std::string_view S);
String Trim(std::string_view S);
bool IsValidIdent(std::string_view Ident, bool AllowDots = false);
// A hash that agrees with SameText (for name indexes).
size_t HashText(std::string_view S);

// --- Files ------------------------------------------------------------------------------------
bool FileExists(const String& FileName);
String ExtractFileExt(const String& FileName);   // the extension with its ".", or empty
String ExtractFilePath(const String& FileName);  // the folder with its trailing "/"
String ExtractFileName(const String& FileName);

// --- Memory -----------------------------------------------------------------------------------
// Asks for huge pages under the 2 MiB-aligned part of a large block (the bytes of a big stream):
// filling 100 MB of fresh 4 KiB pages costs tens of thousands of page faults, each dear inside a
// virtual machine. Only how the pages are mapped changes; a kernel that declines leaves it as it was.
void AdviseHugePages(void* Data, size_t Size);

// Blocks of at least LargeBlockSize bytes (the slots of a big name index, the list of a folder of
// many thousands) are mapped from the system, not taken from the C heap. Freeing a heap block
// that makes 64 KiB with its free neighbours while the heap holds many small free blocks (the
// objects of a tree being freed) makes the allocator merge them all there and then, a pass over
// the whole tree's memory. A mapped block goes back alone, or waits for the next block of its size
// (64 MiB of them at most). Smaller blocks, and all blocks under AddressSanitizer (which watches
// only the heap), come from operator new. Both raise std::bad_alloc when out of memory.
constexpr size_t LargeBlockSize = size_t(64) << 10;
void* AllocateBlock(size_t Size);
void FreeBlock(void* Block, size_t Size);  // the size it was allocated with
// Gives the whole pages among Count bytes from Offset of a block of Size bytes back to the system,
// for a list that is done with its front before it goes: they read as zeros if used again.
// Nothing for a block from operator new.
void DiscardBlockPages(void* Block, size_t Size, size_t Offset, size_t Count);

// A standard allocator over AllocateBlock, for the vectors behind the large tables.
template <class T>
struct TBlockAllocator {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "operator new's alignment suffices");
  using value_type = T;
  TBlockAllocator() = default;
  template <class U>
  TBlockAllocator(const TBlockAllocator<U>&) {}
  T* allocate(size_t N) {
    if (N > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateBlock(N * sizeof(T)));
  }
  void deallocate(T* Block, size_t N) { FreeBlock(Block, N * sizeof(T)); }
  template <class U>
  bool operator==(const TBlockAllocator<U>&) const {
    return true;
  }
};

// Raises the platform's abstract-method error.
[[noreturn]] void AbstractErrorProc();
