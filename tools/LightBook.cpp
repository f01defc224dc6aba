// The light read of a book for the reports (see LightBook.h): one walk of the binary stream that
// keeps the journal lines and slips as rows and copies every other record into a small stream,
// which the reader then builds into real objects. Every check below stands for a way the whole
// tree could come out otherwise; where one fails, the light read gives up.
#include "tools/LightBook.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <unordered_set>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "depreciation/Deprec.h"
#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"

namespace {

// Why the light read gave up (told only when KIVTOOL_READ=light asks for the light read).
struct TNotLight {
  const char* Why;
};
[[noreturn]] void NotLight(const char* Why) {
  throw TNotLight{Why};
}

// A slip's name as the lines' references hold it: "N" and 32 hexadecimal digits, letter case
// ignored as the reader's name lookup ignores it, packed into 128 bits.
struct TOidKey {
  uint64_t Hi = 0, Lo = 0;
  bool operator==(const TOidKey&) const = default;
};

#if !defined(__SSE2__)
// The value of each hexadecimal digit, either case; 0xFF for any other byte.
struct THexDigits {
  uint8_t Value[256];
  constexpr THexDigits() : Value() {
    for (int C = 0; C < 256; ++C) Value[C] = 0xFF;
    for (int C = '0'; C <= '9'; ++C) Value[C] = uint8_t(C - '0');
    for (int C = 'A'; C <= 'F'; ++C) Value[C] = Value[C + 32] = uint8_t(C - 'A' + 10);
  }
};
constexpr THexDigits HexDigits;
#endif

#if defined(__SSE2__)
// Sixteen hexadecimal digits at D as 64 bits, taken in one go: false if any byte is no digit.
bool PackHex16(const uint8_t* D, uint64_t& Value) {
  __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D));
  // Signed compares: bytes of 0x80 and more are below '0' and so no digit.
  __m128i Lower = _mm_or_si128(B, _mm_set1_epi8(0x20));
  __m128i IsDigit =
      _mm_and_si128(_mm_cmpgt_epi8(B, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(B, _mm_set1_epi8('9' + 1)));
  __m128i IsLetter = _mm_and_si128(_mm_cmpgt_epi8(Lower, _mm_set1_epi8('a' - 1)),
                                   _mm_cmplt_epi8(Lower, _mm_set1_epi8('f' + 1)));
  if (_mm_movemask_epi8(_mm_or_si128(IsDigit, IsLetter)) != 0xFFFF) return false;
  __m128i Digits = _mm_and_si128(IsDigit, _mm_sub_epi8(B, _mm_set1_epi8('0')));
  __m128i Letters = _mm_andnot_si128(IsDigit, _mm_sub_epi8(Lower, _mm_set1_epi8('a' - 10)));
  __m128i Nibbles = _mm_or_si128(Digits, Letters);
  // Each pair of digits (first in the low byte of a 16-bit lane) to one byte, first digit high.
  __m128i Pairs = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(Nibbles, 4), _mm_set1_epi16(0xF0)),
                               _mm_srli_epi16(Nibbles, 8));
  uint64_t Bytes = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(Pairs, Pairs)));
  Value = __builtin_bswap64(Bytes);
  return true;
}
#endif

bool PackOid(std::string_view Name, TOidKey& Key) {
  if (Name.size() != 33 || (Name[0] != 'N' && Name[0] != 'n')) return false;
  const auto* D = reinterpret_cast<const uint8_t*>(Name.data()) + 1;
#if defined(__SSE2__)
  uint64_t Hi, Lo;
  if (!PackHex16(D, Hi) || !PackHex16(D + 16, Lo)) return false;
  Key = {Hi, Lo};
  return true;
#else
  uint64_t Part[2] = {0, 0};
  uint8_t Bad = 0;
  for (int H = 0; H < 2; ++H)
    for (int I = 0; I < 16; ++I) {
      uint8_t V = HexDigits.Value[D[H * 16 + I]];
      Bad |= V;
      Part[H] = (Part[H] << 4) | (V & 0x0F);
    }
  if (Bad & 0xF0) return false;
  Key = {Part[0], Part[1]};
  return true;
#endif
}

// Slips by key, made once every slip is known: open addressing in a table sized for them, each slot
// the key with the slip's index and date, so that a lookup mostly misses the cache once. The slots
// are filled and looked up in long runs, each fetched some steps ahead. (On huge pages the lookups
// gained a little, and the kernel's making of the pages lost more, often a tenth of a second.)
class TOidTable {
 public:
  struct TSlot {
    TOidKey Key;
    uint32_t Index1;  // the slip's index + 1; 0: an empty slot
    double Date;      // the slip's, which the balances want of every line
  };
  TOidTable() = default;
  TOidTable(const TOidTable&) = delete;
  TOidTable& operator=(const TOidTable&) = delete;
  ~TOidTable() { Release(); }
  // The slips' keys in slip order; false when two are the same (letter case ignored).
  template <class TDateOf>
  bool Build(const std::vector<TOidKey>& Keys, TDateOf DateOf) {
    Release();
    FSize = 1024;
    while (FSize < Keys.size() * 2) FSize *= 2;
    FSlots = static_cast<TSlot*>(AllocateBlock(FSize * sizeof(TSlot)));
    std::memset(static_cast<void*>(FSlots), 0, FSize * sizeof(TSlot));
    for (size_t I = 0, N = Keys.size(); I < N; ++I) {
      if (I + Ahead < N) Prefetch(Keys[I + Ahead]);
      TSlot* S = Probe(Keys[I]);
      if (S->Index1) return false;
      *S = {Keys[I], uint32_t(I + 1), DateOf(I)};
    }
    return true;
  }
  // The slip of K: its index, or Empty when no slip has that key.
  uint32_t Find(const TOidKey& K) const { return FSlots ? Probe(K)->Index1 - 1 : Empty; }
  // Find, with the slip's date.
  uint32_t Find(const TOidKey& K, double& Date) const {
    if (!FSlots) return Empty;
    const TSlot* S = Probe(K);
    Date = S->Date;
    return S->Index1 - 1;
  }
  // Starts fetching the slot where a lookup of K begins.
  void Prefetch(const TOidKey& K) const {
    if (!FSlots) return;
    const TSlot* Slot = &FSlots[Hash(K) & (FSize - 1)];
#if defined(__x86_64__) || defined(__i386__)
    // The compiler drops a __builtin_prefetch of this address as dead code.
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(Slot)));
#else
    __builtin_prefetch(Slot);
#endif
  }
  // Lets the slots go.
  void Clear() {
    Release();
  }
  static constexpr uint32_t Empty = UINT32_MAX;
  static constexpr size_t Ahead = 24;  // how far ahead a run fetches

 private:
  // The keys come from the file: mixed with a seed of the run, so that no file can make them
  // collide on purpose.
  size_t Hash(const TOidKey& K) const {
    uint64_t H = (K.Lo ^ FSeed) * 0x9E3779B97F4A7C15ull;
    H ^= K.Hi + (H >> 29);
    // Every bit of the key moves the low bits that pick the slot.
    H ^= H >> 32;
    H *= 0xBF58476D1CE4E5B9ull;
    return size_t(H ^ (H >> 29));
  }
  TSlot* Probe(const TOidKey& K) const {
    size_t Mask = FSize - 1;
    for (size_t S = Hash(K) & Mask;; S = (S + 1) & Mask) {
      TSlot& Slot = FSlots[S];
      if (!Slot.Index1 || Slot.Key == K) return &Slot;
    }
  }
  void Release() {
    if (FSlots) FreeBlock(FSlots, FSize * sizeof(TSlot));
    FSlots = nullptr;
    FSize = 0;
  }
  TSlot* FSlots = nullptr;
  size_t FSize = 0;
  uint64_t FSeed = [] {
    std::random_device Random;
    return (uint64_t(Random()) << 32) ^ Random();
  }();
};

String UpperAscii(std::string_view S) {
  String U(S);
  for (char& C : U)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  return U;
}

}  // namespace

// --- The summary of an account's lines --------------------------------------------------------
namespace {
// An account's journal lines as one child: the balance operations of a line, summed over the lines,
// by day. Its side is its account's, so every amount is already signed as the account adds it.
class TLineSummary final : public TAllotNote {
 public:
  struct TDay {
    TDateTime Date;
    int64_t Signed = 0, Dr = 0, Cr = 0;  // the day's own sums, then made running totals
  };
  TLineSummary(TFiscSubject* Account, TDrCr Side, std::vector<TDay> Days)
      : TAllotNote(Account), FSide(Side), FDays(std::move(Days)) {
    for (size_t I = 1; I < FDays.size(); ++I) {
      FDays[I].Signed += FDays[I - 1].Signed;
      FDays[I].Dr += FDays[I - 1].Dr;
      FDays[I].Cr += FDays[I - 1].Cr;
    }
  }
  TDrCr GetDrCr() const override { return FSide; }
  Currency GetValue() const override { return Sum(&TDay::Signed, FDays.size()); }
  Currency GetDrValue() const override { return Sum(&TDay::Dr, FDays.size()); }
  Currency GetCrValue() const override { return Sum(&TDay::Cr, FDays.size()); }
  // The first line's day: an account that passes over a child dated after a day passes over the
  // summary only when every line is after it.
  TDateTime GetDate() const override { return FDays.front().Date; }
  Currency GetInitialCarryover() const override { return Currency(); }
  Currency DailyCarry(TDateTime Date) const override { return Sum(&TDay::Signed, UpTo(Date)); }
  Currency PeriodicalIncValue(TDateTime Start, TDateTime End) const override {
    return Window(&TDay::Signed, Start, End);
  }
  Currency PeriodicalDrValue(TDateTime Start, TDateTime End) const override {
    return Window(&TDay::Dr, Start, End);
  }
  Currency PeriodicalCrValue(TDateTime Start, TDateTime End) const override {
    return Window(&TDay::Cr, Start, End);
  }

 protected:
  ~TLineSummary() override = default;

 private:
  // How many days are on or before Date.
  size_t UpTo(TDateTime Date) const {
    return size_t(std::upper_bound(FDays.begin(), FDays.end(), Date,
                                   [](TDateTime D, const TDay& Day) { return D < Day.Date; }) -
                  FDays.begin());
  }
  size_t Before(TDateTime Date) const {
    return size_t(std::lower_bound(FDays.begin(), FDays.end(), Date,
                                   [](const TDay& Day, TDateTime D) { return Day.Date < D; }) -
                  FDays.begin());
  }
  Currency Sum(int64_t TDay::*Field, size_t Days) const {
    return Currency::FromScaled(Days ? FDays[Days - 1].*Field : 0);
  }
  // A line counts when it is dated neither before Start nor after End.
  Currency Window(int64_t TDay::*Field, TDateTime Start, TDateTime End) const {
    if (Start > End) return Currency();
    size_t From = Before(Start), To = UpTo(End);
    if (To <= From) return Currency();
    return Currency::FromScaled(FDays[To - 1].*Field - (From ? FDays[From - 1].*Field : 0));
  }
  TDrCr FSide;
  std::vector<TDay> FDays;
};
}  // namespace

bool TReportBook::IsLineSummary(const TComponent* C) {
  return dynamic_cast<const TLineSummary*>(C) != nullptr;
}

// --- The light read ---------------------------------------------------------------------------
class TLightBook {
 public:
  ~TLightBook();
  TAccountBook* Book() const { return FBook; }

  // The rows.
  struct TSlipRow {
    uint32_t Begin = 0, End = 0;             // the record's bytes in the stream
    uint32_t SummaryAt = 0, SummaryLen = 0;  // the summary's bytes, in the stream or apart
    uint32_t NameAt = 0;                     // the name's bytes in the stream
    bool SummaryApart = false;
    int32_t SlipNo = 0;
    double Date = 0;
    uint16_t Class = 0;
    bool Kept = false;  // also read into the light tree: a line of it is
  };
  std::vector<TSlipRow> Slips;
  std::vector<String> SlipClasses;
  // Lines, in stream order.
  std::vector<int64_t> LineAmount;
  std::vector<uint32_t> LineSlip, LineAccount;
  std::vector<double> LineDate;  // the slip's
  std::vector<uint8_t> LineCredit;
  // Each slip's lines: the line indices of slip S are SlipLines[SlipFirst[S] .. SlipFirst[S + 1]),
  // in stream order, the order in which reading appends them to the slip. Made when first asked.
  // Each line is copied there whole, so that a slip's lines are read one after the other.
  // Mapped blocks: the slip table's pages, let go once the lines' slips are known, come back here.
  std::vector<uint32_t> SlipFirst;
  std::vector<TLightSlipLine, TBlockAllocator<TLightSlipLine>> SlipLines;
  void IndexSlipLines() {
    if (!SlipFirst.empty()) return;
    size_t NSlips = Slips.size(), NLines = LineSlip.size();
    SlipFirst.assign(NSlips + 1, 0);
    for (uint32_t S : LineSlip) ++SlipFirst[S + 1];
    for (size_t S = 0; S < NSlips; ++S) SlipFirst[S + 1] += SlipFirst[S];
    SlipLines.resize(NLines);
    std::vector<uint32_t> Next(SlipFirst.begin(), SlipFirst.end() - 1);
    for (size_t I = 0; I < NLines; ++I)
      SlipLines[Next[LineSlip[I]]++] = {LineAmount[I], LineAccount[I], LineCredit[I] != 0};
  }
  // Each slip's debit lines less its credit lines (the amounts are far from overflowing in any
  // order), made when first asked.
  std::vector<int64_t> SlipSums;
  void SumSlips() {
    if (!SlipSums.empty() || Slips.empty()) return;
    SlipSums.assign(Slips.size(), 0);
    for (size_t I = 0, N = LineSlip.size(); I < N; ++I)
      SlipSums[LineSlip[I]] += LineCredit[I] ? -LineAmount[I] : LineAmount[I];
  }
  // The accounts in stream order, as objects of the light tree.
  std::vector<TFiscSubject*> Accounts;

  std::string_view Bytes() const { return FBytes; }
  std::string_view SummaryOf(const TSlipRow& R) const {
    return std::string_view(R.SummaryApart ? FApart : FBytes).substr(R.SummaryAt, R.SummaryLen);
  }
  // Whether FileName is read from its text form directly (else from its binary form).
  // Balances: whether the accounts answer the balance operations for their lines.
  TLightBook(const String& FileName, bool DirectText, bool Balances);

 private:
  void Scan();
  void ScanText();
  void AddLine(uint32_t Account, bool Credit, int64_t Amount, const TOidKey& Key) {
    FSumLines += Amount < 0 ? -(Amount / 2) : Amount / 2;
    if (FSumLines > (int64_t(1) << 60)) NotLight("amounts near the limit of Currency");
    LineAmount.push_back(Amount);
    LineAccount.push_back(Account);
    LineCredit.push_back(Credit);
    FLineKeys.push_back(Key);
  }
  uint32_t AddAccount(std::string_view ClassName, bool Keeps) {
    FAccountClasses.emplace_back(ClassName);
    FAccountKeeps.push_back(Keeps);
    FAccountUnnamedOther.push_back(false);
    return uint32_t(FAccountClasses.size() - 1);
  }
  void AddSlip(const TSlipRow& Row, const TOidKey& Key) {
    Slips.push_back(Row);
    FSlipKeys.push_back(Key);
  }
  // The text form's tokens, as its converter reads them.
  enum TToken : uint8_t { toEOF, toSymbol, toString, toInteger, toFloat, toChar };
  void Next();
  bool IsWord(const char* Word) const { return FToken == toSymbol && FTok == Word; }
  bool IsChar(char C) const { return FToken == toChar && FTok[0] == C; }
  void TextRecord(int Depth, uint32_t Parent);
  void TextValue(int Depth);
  std::string TextString();  // the string of the current token and those joined to it by '+'
  TToken FToken = toEOF;
  std::string_view FTok;  // the token's text
  std::string FStr;       // a string token's bytes
  bool FText = false;
  std::string FApart;  // summaries that the text form does not hold as they are
  void ReadRecord(int Depth, uint32_t Parent);
  void CopyValue(int Depth);
  void ReadLine(uint32_t Account);
  bool PlainLine(uint32_t Account);
  bool FLineClassKnown = false;  // a line's class was read once, and is the model's
  TSlipRow ReadSlip();
  uint8_t FDateBytes[10] = {};  // the last date read as an extended number, and its value
  bool FDateBytesSeen = false;
  double FDate = 0;
  std::string_view ShortStr() {
    Need(1);
    size_t N = *P++;
    Need(N);
    std::string_view S(reinterpret_cast<const char*>(P), N);
    P += N;
    return S;
  }
  void Need(size_t N) {
    if (size_t(E - P) < N) NotLight("the stream ends early");
  }
  uint32_t Le32() {
    Need(4);
    uint32_t V = uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
    P += 4;
    return V;
  }
  bool ReadInt(uint8_t Type, int32_t& V);
  void Forget();
  void Build();

  // What the class of a record makes it.
  enum TKind : uint8_t { kOther, kAccount, kAssetAccount, kLine, kSlip, kFolder };
  struct TClassKind {
    TKind Kind;
    uint16_t SlipClass;
  };
  TClassKind KindOf(std::string_view ClassName);
  std::vector<std::pair<String, TClassKind>> FKinds;
  size_t FLastKind = SIZE_MAX;

  String FFileName;
  bool FBalances;
  TMemoryStream FFile, FBinary;  // the file; the binary form of a text form
  TMemoryStream* FSource = &FFile;
  std::string_view FBytes;
  const uint8_t *S0 = nullptr, *P = nullptr, *E = nullptr;
  const uint8_t* FForgetAt = nullptr;
  size_t FForgotten = 0;
  int64_t FStreamStart = 0;

  std::string FOut;                   // the stream of the light tree
  size_t FFolderChildren = SIZE_MAX;  // where the folder's children go in it
  bool FFolderSeen = false;
  std::string_view FFolderName;
  std::string_view FLineHead;  // the folder name every line's reference starts with
  bool FAnyLine = false;
  // A line's slip named FOLDER.SLIP, the same folder for every line, in either form.
  void TakeSlipName(std::string_view Ref, TOidKey& Key) {
    size_t Dot = Ref.find('.');
    if (Dot == std::string_view::npos || Ref.find('.', Dot + 1) != std::string_view::npos)
      NotLight("a line's slip named otherwise than through the folder");
    std::string_view Head = Ref.substr(0, Dot);
    if (!FAnyLine) FLineHead = Head;
    if (Head != FLineHead) NotLight("lines naming their slips through different objects");
    FAnyLine = true;
    if (!PackOid(Ref.substr(Dot + 1), Key)) NotLight("a slip reference that is no identifier");
  }
  std::vector<TOidKey> FLineKeys, FSlipKeys;
  TOidTable FSlipTable;
  // Accounts by the order of their records, and whether each keeps its lines as objects.
  std::vector<String> FAccountClasses;
  std::vector<bool> FAccountKeeps;
  std::vector<bool> FAccountUnnamedOther;  // owns an unnamed record other than a line
  std::vector<std::string_view> FNames;    // the names of the records read into the tree
  std::vector<std::string_view> FIdents;   // identifier values of those records
  int64_t FSumLines = 0;                   // the size of every amount together, for overflow
  TAccountBook* FBook = nullptr;
};

TLightBook::TClassKind TLightBook::KindOf(std::string_view ClassName) {
  // Records of one class mostly follow one another.
  if (FLastKind < FKinds.size() && FKinds[FLastKind].first == ClassName) return FKinds[FLastKind].second;
  for (size_t I = 0; I < FKinds.size(); ++I)
    if (FKinds[I].first == ClassName) {
      FLastKind = I;
      return FKinds[I].second;
    }
  TClass C = GetClass(ClassName);
  if (!C || C->ClassName != ClassName || !C->CreateComponent)
    NotLight("a class it does not know by that name");
  TClassKind K{kOther, 0};
  if (C == TAllotNote::StaticClass()) {
    K.Kind = kLine;
  } else if (C->InheritsFrom(TAllotNote::StaticClass())) {
    NotLight("a kind of journal line");
  } else if (C->InheritsFrom(TSlip::StaticClass())) {
    if (C->Props.size() != TSlip::StaticClass()->Props.size())
      NotLight("a kind of slip with properties of its own");
    K.Kind = kSlip;
    K.SlipClass = uint16_t(SlipClasses.size());
    SlipClasses.push_back(C->ClassName);
  } else if (C == TSlipFolder::StaticClass()) {
    K.Kind = kFolder;
  } else if (C->InheritsFrom(TSlipFolder::StaticClass())) {
    NotLight("a kind of slip folder");
  } else if (C->InheritsFrom(TFiscSubject::StaticClass())) {
    // A depreciable asset reads its own lines and their slips: those stay objects.
    K.Kind = C->InheritsFrom(TDeprecProperty::StaticClass()) ? kAssetAccount : kAccount;
  }
  FKinds.emplace_back(String(ClassName), K);
  return K;
}

void TLightBook::Forget() {
  // The file's pages behind the walk go back to the file cache, as the reader does.
  constexpr size_t Step = size_t(4) << 20, Margin = size_t(256) << 10;
  size_t Offset = size_t(P - S0);
  if (Offset > FForgotten + Margin) {
    FSource->Forget(FStreamStart + int64_t(FForgotten), int64_t(Offset - Margin - FForgotten));
    FForgotten = Offset - Margin;
  }
  FForgetAt = P + std::min(Step, size_t(E - P));
}

bool TLightBook::ReadInt(uint8_t Type, int32_t& V) {
  switch (Type) {
    case vaInt8:
      Need(1);
      V = int8_t(*P++);
      return true;
    case vaInt16:
      Need(2);
      V = int16_t(uint16_t(P[0] | (P[1] << 8)));
      P += 2;
      return true;
    case vaInt32:
      V = int32_t(Le32());
      return true;
    default:
      return false;
  }
}

// A value of a record read into the tree, copied as it is; its identifiers are kept to be looked
// at once the slips are known.
void TLightBook::CopyValue(int Depth) {
  if (Depth > MaxStreamNesting - 8) NotLight("deep nesting");
  Need(1);
  switch (*P++) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
      return;
    case vaList:
      for (;;) {
        Need(1);
        if (*P == vaNull) break;
        CopyValue(Depth + 1);
      }
      ++P;
      return;
    case vaInt8:
      Need(1);
      P += 1;
      return;
    case vaInt16:
      Need(2);
      P += 2;
      return;
    case vaInt32:
      Need(4);
      P += 4;
      return;
    case vaExtended:
      Need(10);
      P += 10;
      return;
    case vaString:
      ShortStr();
      return;
    case vaIdent:
      FIdents.push_back(ShortStr());
      return;
    case vaBinary:
    case vaLString: {
      uint32_t N = Le32();
      Need(N);
      P += N;
      return;
    }
    case vaSet:
      while (!ShortStr().empty()) {
      }
      return;
    case vaCollection:
      for (;;) {
        Need(1);
        if (*P == vaNull) break;
        if (*P == vaInt8 || *P == vaInt16 || *P == vaInt32) {
          int32_t Order;
          uint8_t T = *P++;
          ReadInt(T, Order);
        }
        Need(1);
        if (*P++ != vaList) NotLight("a collection it cannot read");
        for (;;) {
          Need(1);
          if (*P == vaNull) break;
          ShortStr();
          CopyValue(Depth + 1);
        }
        ++P;
      }
      ++P;
      return;
    default:
      NotLight("a value it cannot read");
  }
}

void TLightBook::ReadLine(uint32_t Account) {
  bool Credit = false, HasSlip = false, HasSide = false, HasV = false;
  int64_t Amount = 0;
  TOidKey Key;
  for (;;) {
    Need(1);
    if (*P == vaNull) break;
    std::string_view Name = ShortStr();
    Need(1);
    uint8_t T = *P++;
    if (Name == "DrCr" && !HasSide && T == vaIdent) {
      std::string_view V = ShortStr();
      if (V == "dcDebtor")
        Credit = false;
      else if (V == "dcCreditor")
        Credit = true;
      else
        NotLight("a line's side");
      HasSide = true;
    } else if (Name == "V" && !HasV) {
      int32_t I;
      if (ReadInt(T, I)) {
        Amount = int64_t(I) * Currency::Scale;
      } else if (T == vaExtended) {
        Need(10);
        Currency C;
        if (!DecodeCurrency(P, C)) NotLight("a line's amount");
        P += 10;
        Amount = C.Scaled();
      } else {
        NotLight("a line's amount");
      }
      HasV = true;
    } else if (Name == "Slip" && !HasSlip && T == vaIdent) {
      std::string_view Ref = ShortStr();
      // Mostly the folder's name as the line before had it, ".", and a slip's name.
      if (FAnyLine && Ref.size() == FLineHead.size() + 34 && Ref[FLineHead.size()] == '.' &&
          Ref.substr(0, FLineHead.size()) == FLineHead) {
        if (!PackOid(Ref.substr(FLineHead.size() + 1), Key))
          NotLight("a slip reference that is no identifier");
        HasSlip = true;
        continue;
      }
      TakeSlipName(Ref, Key);
      HasSlip = true;
    } else {
      NotLight("a line property it does not read");
    }
  }
  ++P;
  Need(1);
  if (*P++ != vaNull) NotLight("a line that owns objects");
  if (!HasSlip) NotLight("a line without a slip");
  AddLine(Account, Credit, Amount, Key);
}

// A line record exactly as the writer writes it: the side, the amount and the slip in that order,
// the slip named through the folder as the lines before named it. Read at a glance, as ReadLine
// would read it; anything else is left to ReadLine (false, nothing read).
bool TLightBook::PlainLine(uint32_t Account) {
  // The class and the empty name, then the side's name and type.
  static constexpr std::string_view Head{"\x0ATAllotNote\x00\x04\x44rCr\x07", 18};
  static constexpr std::string_view Debtor{"\x08\x64\x63\x44\x65\x62tor\x01V", 11};
  static constexpr std::string_view Creditor{"\x0A\x64\x63\x43reditor\x01V", 13};
  static constexpr std::string_view SlipName{"\x04Slip\x07", 6};
  // The longest such record, so that nothing below reads past the end.
  constexpr size_t Longest = Head.size() + Creditor.size() + 11 + SlipName.size() + 256 + 2;
  if (!FLineClassKnown || !FAnyLine || size_t(E - P) < Longest) return false;
  auto At = [](const uint8_t* Q, std::string_view Text) {
    return std::memcmp(Q, Text.data(), Text.size()) == 0;
  };
  const uint8_t* Q = P;
  if (!At(Q, Head)) return false;
  Q += Head.size();
  bool Credit = Q[0] == Creditor[0];
  if (Credit ? !At(Q, Creditor) : !At(Q, Debtor)) return false;
  Q += Credit ? Creditor.size() : Debtor.size();
  int64_t Amount;
  switch (*Q++) {
    case vaExtended: {
      Currency C;
      if (!DecodeCurrency(Q, C)) return false;
      Amount = C.Scaled();
      Q += 10;
      break;
    }
    case vaInt8:
      Amount = int64_t(int8_t(Q[0])) * Currency::Scale;
      Q += 1;
      break;
    case vaInt16:
      Amount = int64_t(int16_t(uint16_t(Q[0] | (Q[1] << 8)))) * Currency::Scale;
      Q += 2;
      break;
    case vaInt32:
      Amount = int64_t(int32_t(uint32_t(Q[0]) | (uint32_t(Q[1]) << 8) | (uint32_t(Q[2]) << 16) |
                               (uint32_t(Q[3]) << 24))) *
               Currency::Scale;
      Q += 4;
      break;
    default:
      return false;
  }
  if (!At(Q, SlipName)) return false;
  Q += SlipName.size();
  size_t Len = *Q++, HeadLen = FLineHead.size();
  std::string_view Ref(reinterpret_cast<const char*>(Q), Len);
  if (Len != HeadLen + 34 || Ref[HeadLen] != '.' || Ref.substr(0, HeadLen) != FLineHead) return false;
  TOidKey Key;
  if (!PackOid(Ref.substr(HeadLen + 1), Key)) return false;
  Q += Len;
  if (Q[0] != vaNull || Q[1] != vaNull) return false;
  P = Q + 2;
  AddLine(Account, Credit, Amount, Key);
  return true;
}

TLightBook::TSlipRow TLightBook::ReadSlip() {
  TSlipRow Row;
  bool HasSummary = false, HasDate = false, HasNo = false;
  for (;;) {
    Need(1);
    if (*P == vaNull) break;
    std::string_view Name = ShortStr();
    Need(1);
    uint8_t T = *P++;
    if (Name == "Summary" && !HasSummary && (T == vaString || T == vaLString)) {
      uint32_t N = T == vaString ? (Need(1), *P++) : Le32();
      Need(N);
      std::string_view Raw(reinterpret_cast<const char*>(P), N);
      if (!IsCp932(Raw)) NotLight("a summary that is no Shift-JIS");
      Row.SummaryAt = uint32_t(P - S0);
      Row.SummaryLen = N;
      P += N;
      HasSummary = true;
    } else if (Name == "Date" && !HasDate) {
      int32_t I;
      if (ReadInt(T, I)) {
        Row.Date = I;
      } else if (T == vaExtended) {
        Need(10);
        // Slips come by the day: the bytes of the slip before are mostly the same.
        if (!FDateBytesSeen || std::memcmp(P, FDateBytes, 10) != 0) {
          Extended V = DecodeExtended(P);
          if (!std::isfinite(V) || std::fabs(V) > Extended(DBL_MAX)) NotLight("a slip's date");
          std::memcpy(FDateBytes, P, 10);
          FDate = double(V);
          FDateBytesSeen = true;
        }
        P += 10;
        Row.Date = FDate;
      } else {
        NotLight("a slip's date");
      }
      HasDate = true;
    } else if (Name == "SlipNo" && !HasNo && ReadInt(T, Row.SlipNo)) {
      HasNo = true;
    } else {
      NotLight("a slip property it does not read");
    }
  }
  ++P;
  Need(1);
  if (*P++ != vaNull) NotLight("a slip that owns objects");
  // A slip read without a date takes the day it is read.
  if (!HasDate) NotLight("a slip without a date");
  Row.End = uint32_t(P - S0);
  return Row;
}

// One record, its owned records with it. Parent is the account that owns it (UINT32_MAX: none),
// the folder's children are slips.
void TLightBook::ReadRecord(int Depth, uint32_t Parent) {
  if (Depth > MaxStreamNesting - 8) NotLight("deep nesting");
  if (P >= FForgetAt) Forget();
  const uint8_t* Begin = P;
  if (Parent != UINT32_MAX && !FAccountKeeps[Parent] && PlainLine(Parent)) return;
  Need(1);
  if ((*P & 0xF0) == 0xF0) NotLight("a record with flags");
  std::string_view ClassName = ShortStr();
  std::string_view Name = ShortStr();
  TClassKind K = KindOf(ClassName);
  if (Depth == 0 && ClassName != "TAccountBook") NotLight("a root that is no account book");
  if (K.Kind == kLine) {
    if (Parent == UINT32_MAX) NotLight("a line outside an account");
    if (!Name.empty()) NotLight("a line with a name");
    FLineClassKnown = true;
    ReadLine(Parent);
    // A depreciable asset's lines are read into the tree as well.
    if (FAccountKeeps[Parent]) FOut.append(reinterpret_cast<const char*>(Begin), size_t(P - Begin));
    return;
  }
  if (K.Kind == kSlip) NotLight("a slip outside the slip folder");
  if (Parent != UINT32_MAX && !FAccountKeeps[Parent] && Name.empty()) FAccountUnnamedOther[Parent] = true;
  FNames.push_back(Name);
  bool IsFolder = K.Kind == kFolder && Depth == 1 && !FFolderSeen;
  uint32_t Account = UINT32_MAX;
  if (K.Kind == kAccount || K.Kind == kAssetAccount) Account = AddAccount(ClassName, K.Kind == kAssetAccount);
  // The properties, copied whole.
  for (;;) {
    Need(1);
    if (*P == vaNull) break;
    ShortStr();
    CopyValue(Depth);
  }
  ++P;
  FOut.append(reinterpret_cast<const char*>(Begin), size_t(P - Begin));
  if (IsFolder) {
    FFolderSeen = true;
    FFolderName = Name;
    FFolderChildren = FOut.size();
    for (;;) {
      Need(1);
      if (*P == vaNull) break;
      if (P >= FForgetAt) Forget();
      uint32_t At = uint32_t(P - S0);
      Need(1);
      if ((*P & 0xF0) == 0xF0) NotLight("a record with flags");
      std::string_view SlipClass = ShortStr();
      std::string_view SlipName = ShortStr();
      TClassKind SK = KindOf(SlipClass);
      if (SK.Kind != kSlip) NotLight("a slip folder that holds other objects");
      TOidKey Key;
      if (!PackOid(SlipName, Key)) NotLight("a slip whose name is no identifier");
      if (SlipName[0] != 'N') NotLight("a slip whose name is no identifier");
      TSlipRow Row = ReadSlip();
      Row.Begin = At;
      Row.NameAt = uint32_t(reinterpret_cast<const uint8_t*>(SlipName.data()) - S0);
      Row.Class = SK.SlipClass;
      AddSlip(Row, Key);
    }
    ++P;
    FOut.push_back(char(vaNull));
    return;
  }
  for (;;) {
    Need(1);
    if (*P == vaNull) break;
    ReadRecord(Depth + 1, Account);
  }
  ++P;
  FOut.push_back(char(vaNull));
}

void TLightBook::Scan() {
  Need(4);
  if (std::memcmp(P, "TPF0", 4) != 0) NotLight("no signature");
  FOut.assign("TPF0");
  P += 4;
  ReadRecord(0, UINT32_MAX);
  if (P != E) NotLight("bytes after the root");
}

// --- The text form, read directly ----------------------------------------------------------------
// The tokens as the text form's converter makes them: names (dotted ones too), strings of quoted
// runs and #codes, numbers, and single characters. Whatever takes a form the converter reads in
// ways this walk does not follow gives up, and the text is read through its binary form.
void TLightBook::Next() {
  while (P < E && *P <= ' ') ++P;
  const uint8_t* S = P;
  if (P >= E) {
    FToken = toEOF;
    FTok = {reinterpret_cast<const char*>(E), 0};
    return;
  }
  auto IdentStart = [](uint8_t C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
  auto Digit = [](uint8_t C) { return C >= '0' && C <= '9'; };
  uint8_t C = *P;
  if (IdentStart(C)) {
    ++P;
    for (;;) {
      while (P < E && (IdentStart(*P) || Digit(*P))) ++P;
      if (P + 1 < E && *P == '.' && IdentStart(P[1])) {
        ++P;
        continue;
      }
      break;
    }
    FToken = toSymbol;
  } else if (C == '\'' || C == '#') {
    FStr.clear();
    for (;;) {
      if (P < E && *P == '\'') {
        ++P;
        for (;;) {
          if (P >= E || *P == '\r' || *P == '\n') NotLight("a string the text form cannot hold");
          if (*P == '\'') {
            if (P + 1 < E && P[1] == '\'') {
              FStr += '\'';
              P += 2;
              continue;
            }
            ++P;
            break;
          }
          FStr += char(*P++);
        }
      } else if (P < E && *P == '#') {
        ++P;
        unsigned V = 0;
        int N = 0;
        for (; P < E && Digit(*P) && V <= 255; ++P, ++N) V = V * 10 + unsigned(*P - '0');
        if (N == 0 || V > 255) NotLight("a character code it does not read");
        FStr += char(V);
      } else {
        break;
      }
    }
    FToken = toString;
  } else if (C == '-' || Digit(C)) {
    ++P;
    while (P < E && Digit(*P)) ++P;
    FToken = toInteger;
    while (P < E && (Digit(*P) || *P == '.' || *P == 'e' || *P == 'E' || *P == '+' || *P == '-')) {
      ++P;
      FToken = toFloat;
    }
  } else {
    ++P;
    FToken = toChar;
  }
  FTok = {reinterpret_cast<const char*>(S), size_t(P - S)};
}

std::string TLightBook::TextString() {
  std::string S = FStr;
  Next();
  while (IsChar('+')) {
    Next();
    if (FToken != toString) NotLight("a string it does not read");
    S += FStr;
    Next();
  }
  return S;
}

namespace {
// An integer token within 32 bits, as the converter writes it in the smallest integer type.
bool TextInt32(std::string_view Text, int32_t& V) {
  int64_t W;
  auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), W);
  if (Ec != std::errc() || End != Text.data() + Text.size() || W < INT32_MIN || W > INT32_MAX) return false;
  V = int32_t(W);
  return true;
}
// A floating-point token as the converter writes it: the extended number of its text.
bool TextFloat(std::string_view Text, uint8_t Bytes[10]) {
  Extended V;
  if (!TryStrToFloatInvariant(String(Text), V) || !std::isfinite(V)) return false;
  EncodeExtended(V, Bytes);
  return true;
}
}  // namespace

// A value of a record read into the tree: only the plain forms (a string, a number, a name, a set
// of names); its bytes are copied with the record's.
void TLightBook::TextValue(int) {
  switch (FToken) {
    case toString:
      TextString();
      return;
    case toInteger:
    case toFloat:
      Next();
      return;
    case toSymbol:
      FIdents.push_back(FTok);
      Next();
      return;
    case toChar:
      if (IsChar('[')) {
        Next();
        while (!IsChar(']')) {
          if (FToken != toSymbol && !IsChar(',')) NotLight("a set it does not read");
          Next();
        }
        Next();
        return;
      }
      [[fallthrough]];
    default:
      NotLight("a value the light text read does not follow");
  }
}

void TLightBook::TextRecord(int Depth, uint32_t Parent) {
  if (Depth > MaxStreamNesting - 8) NotLight("deep nesting");
  if (P >= FForgetAt) Forget();
  const uint8_t* Begin = reinterpret_cast<const uint8_t*>(FTok.data());
  if (!IsWord("object")) NotLight("a record that is not an object");
  Next();
  if (FToken != toSymbol) NotLight("a record without a class");
  std::string_view Name, ClassName = FTok;
  Next();
  if (IsChar(':')) {
    Next();
    if (FToken != toSymbol) NotLight("a record without a class");
    Name = ClassName;
    ClassName = FTok;
    Next();
  }
  if (IsChar('[')) NotLight("a record with a position");
  if (Name.find('.') != std::string_view::npos || ClassName.find('.') != std::string_view::npos)
    NotLight("a dotted name");
  TClassKind K = KindOf(ClassName);
  if (Depth == 0 && ClassName != "TAccountBook") NotLight("a root that is no account book");
  auto EndOfProperties = [&] {
    return FToken == toEOF || (FToken == toSymbol && (SameText(FTok, "end") || SameText(FTok, "object") ||
                                                      SameText(FTok, "inherited")));
  };
  auto ExpectEnd = [&] {
    if (!IsWord("end")) NotLight("an object that does not end as written");
    Next();
  };
  if (K.Kind == kLine) {
    if (Parent == UINT32_MAX) NotLight("a line outside an account");
    if (!Name.empty()) NotLight("a line with a name");
    bool Credit = false, HasSlip = false, HasSide = false, HasV = false;
    int64_t Amount = 0;
    TOidKey Key;
    while (!EndOfProperties()) {
      std::string_view Prop = FTok;
      Next();
      if (!IsChar('=')) NotLight("a property without a value");
      Next();
      if (Prop == "DrCr" && !HasSide && FToken == toSymbol) {
        if (FTok == "dcDebtor")
          Credit = false;
        else if (FTok == "dcCreditor")
          Credit = true;
        else
          NotLight("a line's side");
        HasSide = true;
      } else if (Prop == "V" && !HasV && FToken == toInteger) {
        int32_t I;
        if (!TextInt32(FTok, I)) NotLight("a line's amount");
        Amount = int64_t(I) * Currency::Scale;
        HasV = true;
      } else if (Prop == "V" && !HasV && FToken == toFloat) {
        uint8_t B[10];
        Currency C;
        if (!TextFloat(FTok, B) || !DecodeCurrency(B, C)) NotLight("a line's amount");
        Amount = C.Scaled();
        HasV = true;
      } else if (Prop == "Slip" && !HasSlip && FToken == toSymbol) {
        std::string_view Ref = FTok;
        TakeSlipName(Ref, Key);
        HasSlip = true;
      } else {
        NotLight("a line property it does not read");
      }
      Next();
    }
    ExpectEnd();
    if (!HasSlip) NotLight("a line without a slip");
    AddLine(Parent, Credit, Amount, Key);
    if (FAccountKeeps[Parent]) {
      FOut.append(reinterpret_cast<const char*>(Begin),
                  size_t(reinterpret_cast<const uint8_t*>(FTok.data()) - Begin));
      FOut += "\r\n";
    }
    return;
  }
  if (K.Kind == kSlip) NotLight("a slip outside the slip folder");
  if (Parent != UINT32_MAX && !FAccountKeeps[Parent] && Name.empty()) FAccountUnnamedOther[Parent] = true;
  FNames.push_back(Name);
  bool IsFolder = K.Kind == kFolder && Depth == 1 && !FFolderSeen;
  uint32_t Account = UINT32_MAX;
  if (K.Kind == kAccount || K.Kind == kAssetAccount) Account = AddAccount(ClassName, K.Kind == kAssetAccount);
  while (!EndOfProperties()) {
    if (FToken != toSymbol) NotLight("a property without a name");
    Next();
    if (!IsChar('=')) NotLight("a property without a value");
    Next();
    TextValue(Depth);
  }
  // The header and the properties as they stand; the children follow, then the end.
  FOut.append(reinterpret_cast<const char*>(Begin),
              size_t(reinterpret_cast<const uint8_t*>(FTok.data()) - Begin));
  FOut += "\r\n";
  if (IsFolder) {
    FFolderSeen = true;
    FFolderName = Name;
    FFolderChildren = FOut.size();
    while (!IsWord("end")) {
      if (P >= FForgetAt) Forget();
      uint32_t At = uint32_t(reinterpret_cast<const uint8_t*>(FTok.data()) - S0);
      if (!IsWord("object")) NotLight("a slip folder that holds other objects");
      Next();
      std::string_view SlipName = FTok;
      Next();
      if (!IsChar(':')) NotLight("a slip whose name is no identifier");
      Next();
      TClassKind SK = FToken == toSymbol ? KindOf(FTok) : TClassKind{kOther, 0};
      if (SK.Kind != kSlip) NotLight("a slip folder that holds other objects");
      Next();
      TOidKey Key;
      if (!PackOid(SlipName, Key) || SlipName[0] != 'N') NotLight("a slip whose name is no identifier");
      TSlipRow Row;
      bool HasSummary = false, HasDate = false, HasNo = false;
      while (!EndOfProperties()) {
        std::string_view Prop = FTok;
        Next();
        if (!IsChar('=')) NotLight("a property without a value");
        Next();
        if (Prop == "Summary" && !HasSummary && FToken == toString) {
          // A summary written as one quoted run is the text's own bytes; others are kept apart.
          std::string_view Tok = FTok;
          std::string S = TextString();
          if (!IsCp932(S)) NotLight("a summary that is no Shift-JIS");
          if (Tok.size() == S.size() + 2 && Tok.substr(1, S.size()) == S) {
            Row.SummaryAt = uint32_t(reinterpret_cast<const uint8_t*>(Tok.data()) + 1 - S0);
          } else {
            Row.SummaryApart = true;
            Row.SummaryAt = uint32_t(FApart.size());
            FApart += S;
          }
          Row.SummaryLen = uint32_t(S.size());
          HasSummary = true;
          continue;
        }
        if (Prop == "Date" && !HasDate && FToken == toInteger) {
          int32_t I;
          if (!TextInt32(FTok, I)) NotLight("a slip's date");
          Row.Date = I;
          HasDate = true;
        } else if (Prop == "Date" && !HasDate && FToken == toFloat) {
          uint8_t B[10];
          if (!TextFloat(FTok, B)) NotLight("a slip's date");
          Extended V = DecodeExtended(B);
          if (!std::isfinite(V) || std::fabs(V) > Extended(DBL_MAX)) NotLight("a slip's date");
          Row.Date = double(V);
          HasDate = true;
        } else if (Prop == "SlipNo" && !HasNo && FToken == toInteger && TextInt32(FTok, Row.SlipNo)) {
          HasNo = true;
        } else {
          NotLight("a slip property it does not read");
        }
        Next();
      }
      ExpectEnd();
      if (!HasDate) NotLight("a slip without a date");
      Row.Begin = At;
      Row.End = uint32_t(FToken == toEOF ? E - S0 : reinterpret_cast<const uint8_t*>(FTok.data()) - S0);
      Row.NameAt = uint32_t(reinterpret_cast<const uint8_t*>(SlipName.data()) - S0);
      Row.Class = SK.SlipClass;
      AddSlip(Row, Key);
    }
    Next();
    FOut += "end\r\n";
    return;
  }
  while (!IsWord("end")) {
    if (FToken == toEOF) NotLight("an object without its end");
    TextRecord(Depth + 1, Account);
  }
  Next();
  FOut += "end\r\n";
}

void TLightBook::ScanText() {
  Next();
  TextRecord(0, UINT32_MAX);
  if (FToken != toEOF) NotLight("text after the root");
}

namespace {
// Reading warnings of the light tree are counted, not shown: the whole tree shows them.
int GLightWarnings = 0;
void CountMessage(TMessageKind Kind, const String&) {
  if (Kind != mkInformation) ++GLightWarnings;
}
void CountReadingError(const TReadErrorPlace&, const String&) {
  ++GLightWarnings;
}
}  // namespace

void TLightBook::Build() {
  if (!FFolderSeen && !Slips.empty()) NotLight("slips without a folder");
  if (!FSlipTable.Build(FSlipKeys, [&](size_t I) { return Slips[I].Date; }))
    NotLight("two slips of one name");
  std::vector<TOidKey>().swap(FSlipKeys);
  if (FAnyLine && (!FFolderSeen || FLineHead != FFolderName)) NotLight("lines naming their slips otherwise");
  // The folder must be the only object its name finds, and no record read into the tree may name a
  // slip that the tree will not hold.
  String Folder = UpperAscii(FFolderName);
  int SameName = 0;
  for (std::string_view N : FNames)
    if (!N.empty() && UpperAscii(N) == Folder) ++SameName;
  TOidKey Key;
  if (FFolderSeen &&
      (SameName != 1 || (PackOid(FFolderName, Key) && FSlipTable.Find(Key) != TOidTable::Empty)))
    NotLight("the folder's name is not its own");
  for (std::string_view Ident : FIdents) {
    size_t Start = 0;
    for (;;) {
      size_t Dot = Ident.find('.', Start);
      std::string_view Part = Ident.substr(Start, Dot == std::string_view::npos ? Dot : Dot - Start);
      if (PackOid(Part, Key) && FSlipTable.Find(Key) != TOidTable::Empty) NotLight("a reference to a slip");
      if (Dot == std::string_view::npos) break;
      Start = Dot + 1;
    }
  }
  // The lines' slips.
  size_t NLines = LineAmount.size();
  LineSlip.resize(NLines);
  if (FBalances) LineDate.resize(NLines);
  for (size_t I = 0; I < NLines; ++I) {
    if (I + TOidTable::Ahead < NLines) FSlipTable.Prefetch(FLineKeys[I + TOidTable::Ahead]);
    uint32_t S = FBalances ? FSlipTable.Find(FLineKeys[I], LineDate[I]) : FSlipTable.Find(FLineKeys[I]);
    if (S == TOidTable::Empty) NotLight("a line whose slip is not in the folder");
    LineSlip[I] = S;
    if (FAccountKeeps[LineAccount[I]]) Slips[S].Kept = true;
  }
  std::vector<TOidKey>().swap(FLineKeys);
  FSlipTable.Clear();
  for (size_t A = 0; A < FAccountKeeps.size(); ++A)
    if (FAccountUnnamedOther[A]) NotLight("an unnamed object beside lines");
  // The slips that kept lines refer to go into the folder, in folder order.
  if (FFolderSeen) {
    std::string Kept;
    for (const TSlipRow& S : Slips)
      if (S.Kept) Kept.append(reinterpret_cast<const char*>(S0) + S.Begin, S.End - S.Begin);
    FOut.insert(FFolderChildren, Kept);
  }

  // The light tree, read as the root selector reads a file.
  TMessageSink SaveSink = MessageSink;
  TReadingErrorSink SaveReading = ReadingErrorSink;
  MessageSink = CountMessage;
  ReadingErrorSink = CountReadingError;
  GLightWarnings = 0;
  TComponent* Root = nullptr;
  try {
    TMemoryStream Light;
    if (FText) {
      TMemoryStream Text{std::string_view(FOut)};
      std::string().swap(FOut);
      ObjectTextToBinary(Text, Light);
      Light.SetPosition(0);
    } else {
      Light.Write(FOut.data(), int64_t(FOut.size()));
      std::string().swap(FOut);
      Light.SetPosition(0);
    }
    Light.SetSourceName(FFileName);
    Root = Light.ReadComponent(nullptr);
  } catch (...) {
    MessageSink = SaveSink;
    ReadingErrorSink = SaveReading;
    NotLight("the light tree could not be read");
  }
  MessageSink = SaveSink;
  ReadingErrorSink = SaveReading;
  FBook = DynCast<TAccountBook>(Root);
  if (!FBook || GLightWarnings) NotLight("the light tree read with warnings");

  // The accounts, in the order of their records.
  std::vector<TComponent*> Stack{FBook};
  while (!Stack.empty()) {
    TComponent* C = Stack.back();
    Stack.pop_back();
    if (C->Is<TFiscSubject>() && !C->Is<TAllotNote>()) Accounts.push_back(static_cast<TFiscSubject*>(C));
    for (int I = C->GetComponentCount() - 1; I >= 0; --I) Stack.push_back(C->ComponentAt(I));
  }
  if (Accounts.size() != FAccountClasses.size()) NotLight("accounts that did not read as written");
  int64_t Carried = 0;
  for (size_t A = 0; A < Accounts.size(); ++A) {
    if (Accounts[A]->ClassName() != FAccountClasses[A]) NotLight("accounts that did not read as written");
    int64_t V = Accounts[A]->CarriedValue().Scaled();
    Carried += V < 0 ? -(V / 2) : V / 2;
    if (Carried > (int64_t(1) << 60)) NotLight("amounts near the limit of Currency");
  }

  // Each account's lines as one summary, by day. The summed accounts' sides first.
  size_t NA = Accounts.size();
  std::vector<uint8_t> Summed(NA, 0), Sides(NA, 0);
  for (uint32_t A : LineAccount) Summed[A] = !FAccountKeeps[A];
  for (size_t A = 0; A < NA; ++A)
    if (Summed[A]) try {
        Sides[A] = Accounts[A]->GetDrCr();
      } catch (const Exception&) {
        NotLight("an account without a side");
      }
  if (!FBalances) return;
  auto Add = [&](TLineSummary::TDay& D, size_t I, TDrCr Side) {
    int64_t V = LineAmount[I];
    D.Signed += (LineCredit[I] ? dcCreditor : dcDebtor) == Side ? V : -V;
    (LineCredit[I] ? D.Cr : D.Dr) += V;
  };
  // Whole days within a few years (every book): a grid of accounts by day, filled in one pass.
  double Lo = 0, Hi = -1;
  bool WholeDays = true;
  for (const TSlipRow& S : Slips) {
    WholeDays &= S.Date == std::floor(S.Date);
    if (Hi < Lo || S.Date < Lo) Lo = S.Date;
    if (Hi < S.Date) Hi = S.Date;
  }
  if (WholeDays && Hi - Lo < 8192 && double(NA) * (Hi - Lo + 1) <= double(1 << 22)) {
    size_t Range = Hi >= Lo ? size_t(Hi - Lo) + 1 : 1;
    std::vector<TLineSummary::TDay> Grid(NA * Range);
    std::vector<uint8_t> Used(NA * Range, 0);
    for (size_t I = 0; I < NLines; ++I) {
      uint32_t A = LineAccount[I];
      if (!Summed[A]) continue;
      size_t Cell = A * Range + size_t(LineDate[I] - Lo);
      Add(Grid[Cell], I, TDrCr(Sides[A]));
      Used[Cell] = 1;
    }
    for (size_t A = 0; A < NA; ++A) {
      if (!Summed[A]) continue;
      std::vector<TLineSummary::TDay> Days;
      for (size_t D = 0; D < Range; ++D)
        if (Used[A * Range + D]) {
          Days.push_back(Grid[A * Range + D]);
          Days.back().Date = TDateTime(Lo + double(D));
        }
      new TLineSummary(Accounts[A], TDrCr(Sides[A]), std::move(Days));
    }
    return;
  }
  std::vector<std::vector<std::pair<double, uint32_t>>> ByDate(NA);
  for (size_t I = 0; I < NLines; ++I)
    if (Summed[LineAccount[I]]) ByDate[LineAccount[I]].emplace_back(LineDate[I], uint32_t(I));
  for (size_t A = 0; A < NA; ++A) {
    if (!Summed[A]) continue;
    std::sort(ByDate[A].begin(), ByDate[A].end());
    std::vector<TLineSummary::TDay> Days;
    for (const auto& [Date, I] : ByDate[A]) {
      if (Days.empty() || Days.back().Date.Value != Date) Days.push_back({TDateTime(Date)});
      Add(Days.back(), I, TDrCr(Sides[A]));
    }
    new TLineSummary(Accounts[A], TDrCr(Sides[A]), std::move(Days));
  }
}

TLightBook::TLightBook(const String& FileName, bool DirectText, bool Balances)
    : FFileName(FileName), FBalances(Balances) {
  if (FileName.empty() || !FileExists(FileName)) NotLight("no such file");
  try {
    FFile.LoadFromFile(FileName);
    if (DirectText) {
      FText = true;
      FStreamStart = 0;
    } else if (ExtractFileExt(FileName) == ".txt") {
      ObjectTextToBinary(FFile, FBinary);
      FFile.Clear();
      FSource = &FBinary;
      FStreamStart = 0;
    } else {
      int64_t Length = FFile.ReadResHeader();
      FStreamStart = FFile.Position();
      FFile.CheckWholeResource(Length, FStreamStart);
    }
  } catch (const Exception&) {
    NotLight("a file that does not read");
  }
  FBytes = FSource->Bytes().substr(size_t(FStreamStart));
  S0 = P = reinterpret_cast<const uint8_t*>(FBytes.data());
  E = S0 + FBytes.size();
  FForgetAt = P;
  if (FBytes.size() >= UINT32_MAX) NotLight("a stream of 4 GB or more");
  // Room for as many lines and slips as the stream can hold (a line takes 100 bytes and more, a
  // slip more still), so that the rows never move as they grow: only what is filled takes memory.
  size_t MostLines = FBytes.size() / 96 + 16, MostSlips = FBytes.size() / 128 + 16;
  LineAmount.reserve(MostLines);
  LineAccount.reserve(MostLines);
  LineCredit.reserve(MostLines);
  FLineKeys.reserve(MostLines);
  Slips.reserve(MostSlips);
  FSlipKeys.reserve(MostSlips);
  try {
    if (FText)
      ScanText();
    else
      Scan();
    Build();
  } catch (...) {
    if (FBook) FBook->Destroy();
    FBook = nullptr;
    // Anything else that went wrong is the light read's own: the whole tree says what it thinks.
    try {
      throw;
    } catch (const TNotLight&) {
      throw;
    } catch (...) {
      NotLight("an error of the light read");
    }
  }
}

TLightBook::~TLightBook() {
  if (FBook && !FastExitWanted()) FBook->Destroy();
}

// --- The reports' book ------------------------------------------------------------------------
TReportBook::TReportBook(const String& FileName, bool Balances) {
  const char* Mode = std::getenv("KIVTOOL_READ");
  String M = Mode ? String(Mode) : String();
  if (M != "tree") {
    try {
      // The text form is read directly where its writer's plain forms allow, else through its
      // binary form.
      if (ExtractFileExt(FileName) == ".txt") try {
          FLight = std::make_unique<TLightBook>(FileName, true, Balances);
          return;
        } catch (const TNotLight& Why) {
          if (M == "text") throw;
        }
      FLight = std::make_unique<TLightBook>(FileName, false, Balances);
      return;
    } catch (const TNotLight& Why) {
      if (M == "light" || M == "text") throw Exception(FileName + ": no light read: " + Why.Why);
    }
  }
  FWhole = std::make_unique<TLoadedFile>(FileName);
}

TReportBook::~TReportBook() = default;

TAccountBook* TReportBook::Book() const {
  return FLight ? FLight->Book() : FWhole->Book();
}

size_t TReportBook::SlipCount() const {
  return FLight ? FLight->Slips.size() : 0;
}

String TReportBook::SlipName(size_t Index) const {
  // The name as the record holds it, letter case and all.
  const TLightBook::TSlipRow& R = FLight->Slips[Index];
  std::string_view Bytes = FLight->Bytes();
  return String(Bytes.substr(R.NameAt, 33));
}

String TReportBook::SlipSummary(size_t Index) const {
  const TLightBook::TSlipRow& R = FLight->Slips[Index];
  return R.SummaryLen ? Cp932Decode(FLight->SummaryOf(R)) : String();
}

TDateTime TReportBook::SlipDate(size_t Index) const {
  return TDateTime(FLight->Slips[Index].Date);
}

Currency TReportBook::SlipSum(size_t Index) const {
  FLight->SumSlips();
  return Currency::FromScaled(FLight->SlipSums[Index]);
}

int32_t TReportBook::SlipNo(size_t Index) const {
  return FLight->Slips[Index].SlipNo;
}

const String& TReportBook::SlipClass(size_t Index) const {
  return FLight->SlipClasses[FLight->Slips[Index].Class];
}

TLightSlip TReportBook::Slip(size_t Index, bool WithSummary) const {
  const TLightBook::TSlipRow& R = FLight->Slips[Index];
  TLightSlip S;
  S.ClassName = FLight->SlipClasses[R.Class];
  S.Name = SlipName(Index);
  if (WithSummary && R.SummaryLen) S.Summary = Cp932Decode(FLight->SummaryOf(R));
  S.SlipNo = R.SlipNo;
  S.Date = TDateTime(R.Date);
  return S;
}

std::span<const TLightSlipLine> TReportBook::SlipLines(size_t SlipIndex) const {
  FLight->IndexSlipLines();
  const uint32_t* First = &FLight->SlipFirst[SlipIndex];
  return {FLight->SlipLines.data() + First[0], First[1] - First[0]};
}

size_t TReportBook::AccountCount() const {
  return FLight->Accounts.size();
}

TComponent* TReportBook::AccountAt(size_t Index) const {
  return FLight->Accounts[Index];
}

std::string_view TReportBook::SlipSummaryBytes(size_t Index) const {
  return FLight->SummaryOf(FLight->Slips[Index]);
}

size_t TReportBook::SlipClassIndex(size_t Index) const {
  return FLight->Slips[Index].Class;
}

const std::vector<String>& TReportBook::SlipClasses() const {
  return FLight->SlipClasses;
}

std::vector<TComponent*> TReportBook::PostedAccounts() const {
  std::vector<bool> Posted(FLight->Accounts.size());
  for (uint32_t A : FLight->LineAccount) Posted[A] = true;
  std::vector<TComponent*> Out;
  for (size_t A = 0; A < Posted.size(); ++A)
    if (Posted[A]) Out.push_back(FLight->Accounts[A]);
  return Out;
}
