// The text form of the component stream, converted to and from the binary form in memory. Both
// sides are CP932 bytes: strings pass through unchanged, and the only character rule applied is
// that a line break never cuts a double-byte character.
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"

namespace {
constexpr const char* CRLF = "\r\n";
constexpr size_t LineBytes = 64;  // bytes of a string per text line
constexpr size_t HexBytes = 32;   // bytes of binary data per text line

// The whole rest of a stream as bytes (in place for a memory stream).
struct TInput {
  // Filled only when the stream is not a memory stream; Start and End then point into it, so this
  // object must outlive every view taken of the input.
  std::string Own;
  const char* Start;
  const char* End;
  TStream& Stream;
  int64_t From;
  // From is taken before anything is read, because reading another kind of stream into Own moves
  // its position to the end.
  explicit TInput(TStream& S) : Stream(S), From(S.Position()) {
    if (auto* Mem = dynamic_cast<TMemoryStream*>(&S)) {
      // The const overload of Memory is chosen on purpose: the other one marks the block as
      // written, and Forget would then give back nothing of a mapped file.
      auto* Base = static_cast<const char*>(std::as_const(*Mem).Memory());
      int64_t Size = Mem->Size();
      // A position beyond the end gives an empty range instead of a pointer past the block.
      Start = Base + std::min(From, Size);
      End = Base + Size;
    } else {
      int64_t Left = std::max<int64_t>(0, S.Size() - From);
      Own.resize(size_t(Left));
      // Read may move fewer bytes than asked, so the buffer is cut to what really arrived.
      Own.resize(size_t(S.Read(Own.data(), Left)));
      Start = Own.data();
      End = Start + Own.size();
    }
  }
  // Turns a pointer into the input back into a stream position, so that bytes after the converted
  // object stay unread for the caller.
  void Consumed(const char* P) { Stream.SetPosition(From + (P - Start)); }
};

// Where a converter's output goes as it is made.
struct TOutput {
  // Compared only at the start of an object, so the buffer can grow past this by the properties of
  // one object.
  static constexpr size_t Chunk = size_t(1) << 20;
  TStream& Stream;
  void Spill(std::string& Out) {
    Stream.WriteBuffer(Out.data(), int64_t(Out.size()));
    Out.clear();
  }
};

// --- Binary to text -----------------------------------------------------------------------------
class TBinToText {
 public:
  TBinToText(const char* P, const char* E) : FCur(P), FEnd(E) {}
  const char* Cur() const { return FCur; }
  // Only sizes the first reservation; a wrong guess costs a reallocation, not correctness.
  static size_t OutputEstimate(size_t InputSize) { return InputSize * 2; }  // text: about twice
  std::string Out;
  // Must be set before Convert, since ConvertObject spills through it without a null check.
  TOutput* Sink = nullptr;

  // Leaves FCur just behind the root's record, which is what Cur answers afterwards.
  void Convert() {
    if (FEnd - FCur < 4 || std::memcmp(FCur, "TPF0", 4) != 0) throw EReadError(RtlMsg::InvalidImage);
    FCur += 4;
    ConvertObject(0);
  }

 private:
  const char* FCur;
  const char* FEnd;

  [[noreturn]] static void ReadError() { throw EReadError(RtlMsg::ReadError); }
  [[noreturn]] static void ValueError() { throw EReadError(RtlMsg::InvalidPropertyValue); }
  // Depths 0 to 999 pass and 1000 raises. This bounds the recursion, so deeply nested input ends
  // in an exception and not in an exhausted stack.
  static void CheckDepth(int Depth) {
    if (Depth >= MaxStreamNesting) throw EReadError(Format(StreamMsg::NestingTooDeep, MaxStreamNesting));
  }
  // Bytes are consumed only through here. The count is compared with what is left instead of being
  // added to the pointer, so a huge 32-bit length cannot wrap round the check.
  const uint8_t* Need(size_t N) {
    if (size_t(FEnd - FCur) < N) ReadError();
    auto* P = reinterpret_cast<const uint8_t*>(FCur);
    FCur += N;
    return P;
  }
  // Looks without consuming. Raising at the end of the input is what stops the loops that wait for
  // a vaNull that never comes.
  uint8_t Peek() {
    if (FCur >= FEnd) ReadError();
    return uint8_t(*FCur);
  }
  uint32_t Le32() {
    const uint8_t* P = Need(4);
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // overflow a signed int, and the result does not depend on the machine's byte order.
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
  }
  std::string_view Str() {
    // The length byte is consumed even when it is zero; the result is then an empty view, which
    // ends a set and marks an unnamed object.
    size_t N = *Need(1);
    return {reinterpret_cast<const char*>(Need(N)), N};
  }
  std::string_view Bytes(size_t N) { return {reinterpret_cast<const char*>(Need(N)), N}; }
  void Indent(int Level) { Out.append(size_t(Level) * 2, ' '); }
  void NewLine(int Level) {
    Out += CRLF;
    Indent(Level);
  }
  // Takes the type byte and the value of a child position or an item order. The bytes 03 2C 01 are
  // vaInt16 with 0x012C, giving 300; a type other than the three integer ones raises.
  int64_t Integer() {
    switch (*Need(1)) {
      case vaInt8:
        return int8_t(*Need(1));
      case vaInt16: {
        const uint8_t* P = Need(2);
        // Going through int16_t restores the sign: FE FF is 0xFFFE, which becomes -2.
        return int16_t(uint16_t(P[0] | (P[1] << 8)));
      }
      case vaInt32:
        return int32_t(Le32());
      default:
        ValueError();
    }
  }

  // Level serves as both indentation and nesting depth. The record holds an optional prefix,
  // class, name, properties up to a vaNull, then children up to a second vaNull.
  void ConvertObject(int Level) {
    CheckDepth(Level);
    // Spilling is possible here because output is only ever appended; no later step looks back at
    // text already written.
    if (Out.size() >= TOutput::Chunk) Sink->Spill(Out);
    uint8_t Flags = 0;
    int64_t ChildPos = -1;
    // A first byte of 0xF0 or more is a prefix, not the length of a class name. 0xF2, for example,
    // carries ffChildPos, so an integer follows before the class.
    if ((Peek() & 0xF0) == 0xF0) {
      Flags = *Need(1) & 0x0F;
      if (Flags & ffChildPos) ChildPos = Integer();
    }
    // The binary form stores the class before the name, while the text puts the name first, so
    // both are read before either is written.
    std::string_view Class = Str();
    std::string_view Name = Str();
    Indent(Level);
    Out += (Flags & ffInherited) ? "inherited " : "object ";
    if (!Name.empty()) {
      Out += Name;
      Out += ": ";
    }
    Out += Class;
    if (Flags & ffChildPos) {
      Out += " [";
      Out += IntToStr(ChildPos);
      Out += "]";
    }
    Out += CRLF;
    while (Peek() != vaNull) ConvertProperty(Level + 1);
    // Consumes the vaNull that ended the loop. It is the same zero byte as the length of an empty
    // name, which is why a property cannot have an empty name.
    Need(1);
    while (Peek() != vaNull) ConvertObject(Level + 1);
    Need(1);
    Indent(Level);
    Out += "end";
    Out += CRLF;
  }

  void ConvertProperty(int Level) {
    std::string_view Name = Str();
    Indent(Level);
    Out += Name;
    Out += " = ";
    ConvertValue(Level, false, Level);
    Out += CRLF;
  }

  // A value on a property line at Level (or, AtLineStart, alone on a list element's line).
  void ConvertValue(int Level, bool AtLineStart, int Depth) {
    // Each case must consume exactly the bytes of its value; one too many or too few and the rest
    // of the stream is read out of step.
    switch (*Need(1)) {
      case vaList:
        CheckDepth(Depth + 1);
        Out += "(";
        while (Peek() != vaNull) {
          NewLine(Level + 1);
          // The line was just begun by NewLine, so AtLineStart keeps a long string from opening
          // another one.
          ConvertValue(Level + 1, true, Depth + 1);
        }
        Need(1);
        Out += ")";
        return;
      case vaInt8:
        Out += IntToStr(int8_t(*Need(1)));
        return;
      case vaInt16: {
        const uint8_t* P = Need(2);
        Out += IntToStr(int16_t(uint16_t(P[0] | (P[1] << 8))));
        return;
      }
      case vaInt32:
        Out += IntToStr(int32_t(Le32()));
        return;
      case vaExtended: {
        Extended V = DecodeExtended(Need(10));
        // DecodeExtended accepts infinities and NaNs, but PutFloat takes finite numbers only, so
        // they are refused here too.
        if (!std::isfinite(V)) ValueError();
        Out += FloatToStrGeneralInvariant(V, 15);
        return;
      }
      case vaString:
        return ConvertString(Str(), Level, AtLineStart);
      case vaLString:
        return ConvertString(Bytes(Le32()), Level, AtLineStart);
      case vaIdent:
        Out += Str();
        return;
      case vaFalse:
        Out += "False";
        return;
      case vaTrue:
        Out += "True";
        return;
      case vaNil:
        Out += "nil";
        return;
      case vaBinary: {
        std::string_view Data = Bytes(Le32());
        static const char Hex[] = "0123456789ABCDEF";
        Out += "{";
        for (size_t I = 0; I < Data.size(); ++I) {
          // Also true for the first byte, so the digits start on their own line; empty data gives
          // just "{}".
          if (I % HexBytes == 0) NewLine(Level + 1);
          auto B = uint8_t(Data[I]);
          Out += Hex[B >> 4];
          Out += Hex[B & 15];
        }
        Out += "}";
        return;
      }
      case vaSet: {
        Out += "[";
        bool First = true;
        // A set is a run of names ended by an empty one, so the loop reads the next name before
        // each test.
        for (std::string_view N = Str(); !N.empty(); N = Str()) {
          if (!First) Out += ", ";
          Out += N;
          First = false;
        }
        Out += "]";
        return;
      }
      case vaCollection:
        CheckDepth(Depth + 1);
        Out += "<";
        while (Peek() != vaNull) {
          NewLine(Level + 1);
          Out += "item";
          // Something other than vaList here has to be the item's order; Integer raises if it is
          // not an integer.
          if (Peek() != vaList) {
            Out += " [";
            Out += IntToStr(Integer());
            Out += "]";
          }
          if (*Need(1) != vaList) ValueError();
          Out += CRLF;
          while (Peek() != vaNull) ConvertProperty(Level + 2);
          Need(1);
          Indent(Level + 1);
          // No line break follows: either the next item begins with its own NewLine or ">" closes
          // the collection on this line.
          Out += "end";
        }
        Need(1);
        Out += ">";
        return;
      default:
        ValueError();
    }
  }

  // Quoted runs of printable bytes and #codes for the rest, at most 64 bytes of the string per line.
  void ConvertString(std::string_view S, int Level, bool AtLineStart) {
    // The loop below would write nothing for an empty string and leave the property without a
    // value.
    if (S.empty()) {
      Out += "''";
      return;
    }
    int LineLevel = AtLineStart ? Level : Level + 1;
    // A string that needs several lines starts below its property name, so all its pieces line up.
    if (S.size() > LineBytes && !AtLineStart) NewLine(LineLevel);
    size_t Pos = 0;
    // Bytes of 128 and above count as plain, which lets CP932 text through. A quote does not, so
    // it is written as #39 instead of being doubled.
    auto Plain = [](unsigned char C) { return C >= 32 && C != '\''; };
    // One pass per text line. A hundred plain letters give a run of 64, then " +" and a new line
    // with the other 36; the bytes "a", 13, 10, "b" give 'a'#13#10'b'.
    while (Pos < S.size()) {
      size_t OnLine = 0;
      bool Full = false;
      while (Pos < S.size() && !Full) {
        auto C = static_cast<unsigned char>(S[Pos]);
        if (!Plain(C)) {
          Out += '#';
          Out += IntToStr(C);
          ++Pos;
          // A code counts as the one byte it stands for, not as the characters it takes in the
          // text.
          Full = ++OnLine >= LineBytes;
          continue;
        }
        Out += '\'';
        while (Pos < S.size() && Plain(static_cast<unsigned char>(S[Pos]))) {
          // Trail bytes start at 0x40, so a quote or control byte after a lead byte is not
          // swallowed as its second half.
          auto Lead = static_cast<unsigned char>(S[Pos]);
          // A double-byte character moves whole: a lead byte followed by a byte that can trail it.
          size_t Width =
              Cp932IsLeadByte(Lead) && Pos + 1 < S.size() && static_cast<unsigned char>(S[Pos + 1]) >= 0x40
                  ? 2
                  : 1;
          // With 63 bytes on the line a double-byte character would make 65, so it waits for the
          // next line. An empty line has room for it, so the loop still advances.
          if (OnLine + Width > LineBytes) {
            Full = true;
            break;
          }
          Out.append(S.data() + Pos, Width);
          Pos += Width;
          OnLine += Width;
          if (OnLine >= LineBytes) {
            Full = true;
            break;
          }
        }
        Out += '\'';
      }
      // The plus sign is what tells the text reader that the next line continues this string;
      // without it the pieces would be separate values.
      if (Pos < S.size()) {
        Out += " +";
        NewLine(LineLevel);
      }
    }
  }
};

// --- Text to binary -----------------------------------------------------------------------------
enum TToken { toEOF, toSymbol, toString, toInteger, toFloat, toChar };

// A recursive descent parser with one token of lookahead. The Convert methods for objects,
// properties and values start with their first token current and end with the token after their
// last one current; a method that breaks this puts its callers out of step.
class TTextToBin {
 public:
  TTextToBin(const char* P, const char* E) : FCur(P), FEnd(E) {}
  static size_t OutputEstimate(size_t InputSize) { return InputSize / 2; }  // a stream: about half
  std::string Out;
  TOutput* Sink = nullptr;
  // The scanner has already read one token past the root's "end", so the start of that token, not
  // FCur, marks where the object stopped.
  const char* Cur() const { return FTokenStart; }

  void Convert() {
    Next();
    Out += "TPF0";
    ConvertObject(0);
  }

 private:
  const char* FCur;
  const char* FEnd;
  const char* FTokenStart = nullptr;
  int FLine = 1;
  TToken FToken = toEOF;
  // A view of the input, set only for symbols and numbers; after other tokens it still shows an
  // earlier one.
  std::string_view FText;  // the token's text (symbols, numbers)
  // Overwritten by the next string token, so a caller that scans on must copy it first.
  std::string FString;     // the bytes of a string token
  char FChar = 0;

  [[noreturn]] void Expected(const char* What) {
    throw EParserError(Format(StreamMsg::Expected, What, FLine));
  }
  [[noreturn]] static void ValueError() { throw EParserError(RtlMsg::InvalidPropertyValue); }
  [[noreturn]] static void StringError() { throw EParserError(RtlMsg::InvalidString); }
  static void CheckDepth(int Depth) {
    if (Depth >= MaxStreamNesting) throw EParserError(Format(StreamMsg::NestingTooDeep, MaxStreamNesting));
  }
  static bool IdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
  static bool IdentChar(char C) { return IdentStart(C) || (C >= '0' && C <= '9'); }
  static bool Digit(char C) { return C >= '0' && C <= '9'; }
  static int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
  }
  bool IsSymbol(const char* Word) const { return FToken == toSymbol && SameText(FText, Word); }
  bool IsChar(char C) const { return FToken == toChar && FChar == C; }

  void SkipBlanks() {
    // The cast matters where char is signed: bytes of 0x80 and above would be negative and pass
    // for blanks.
    while (FCur < FEnd && static_cast<unsigned char>(*FCur) <= ' ') {
      if (*FCur == '\n') ++FLine;
      ++FCur;
    }
  }

  void Next() {
    SkipBlanks();
    FTokenStart = FCur;
    // At the end this gives toEOF however often it is called, so loops that wait for a closing
    // token must test for it themselves or call something that does.
    if (FCur >= FEnd) {
      FToken = toEOF;
      return;
    }
    char C = *FCur;
    if (IdentStart(C)) {
      // A name, dotted names included.
      const char* S = FCur;
      ++FCur;
      for (;;) {
        while (FCur < FEnd && IdentChar(*FCur)) ++FCur;
        // A dot belongs to the name only when a letter or underscore follows: "Form1.Edit1" is one
        // symbol, while a trailing dot becomes a token of its own.
        if (FCur + 1 < FEnd && *FCur == '.' && IdentStart(FCur[1])) {
          ++FCur;
          continue;
        }
        break;
      }
      FText = {S, size_t(FCur - S)};
      FToken = toSymbol;
      return;
    }
    if (C == '\'' || C == '#') return ScanString();
    // The scan is loose and the Put methods judge the result. "12" stays an integer, "1.5e-3"
    // becomes a float, and a lone "-" is an integer token that from_chars then refuses.
    if (C == '-' || Digit(C)) {
      const char* S = FCur;
      ++FCur;
      while (FCur < FEnd && Digit(*FCur)) ++FCur;
      FToken = toInteger;
      while (FCur < FEnd &&
             (Digit(*FCur) || *FCur == '.' || *FCur == 'e' || *FCur == 'E' || *FCur == '+' || *FCur == '-')) {
        ++FCur;
        FToken = toFloat;
      }
      FText = {S, size_t(FCur - S)};
      return;
    }
    if (C == '$') {
      const char* S = FCur;
      ++FCur;
      while (FCur < FEnd && HexValue(*FCur) >= 0) ++FCur;
      // The "$" stays in the text, since PutIntegerToken recognises hexadecimal by it.
      FText = {S, size_t(FCur - S)};
      FToken = toInteger;
      return;
    }
    FChar = C;
    FToken = toChar;
    ++FCur;
  }

  // Quoted runs and #codes written next to one another.
  void ScanString() {
    FString.clear();
    for (;;) {
      if (FCur < FEnd && *FCur == '\'') {
        ++FCur;
        for (;;) {
          // A quoted run may not cross a line; longer strings are joined with a plus sign in
          // ConvertValue.
          if (FCur >= FEnd || *FCur == '\r' || *FCur == '\n') StringError();
          if (*FCur == '\'') {
            // Two quotes inside a run stand for one: 'It''s' gives the bytes It's.
            if (FCur + 1 < FEnd && FCur[1] == '\'') {
              FString += '\'';
              FCur += 2;
              continue;
            }
            ++FCur;
            break;
          }
          FString += *FCur++;
        }
      } else if (FCur < FEnd && *FCur == '#') {
        ++FCur;
        unsigned V = 0;
        int N = 0;
        bool HexCode = FCur < FEnd && *FCur == '$';
        if (HexCode) ++FCur;
        // Stopping once V exceeds 255 keeps a long row of digits from overflowing. #256 goes 2,
        // 25, 256 and is refused below, while #$41 gives 65.
        for (; FCur < FEnd && V <= 255; ++FCur, ++N) {
          int D = HexCode ? HexValue(*FCur) : Digit(*FCur) ? *FCur - '0' : -1;
          if (D < 0) break;
          V = V * (HexCode ? 16 : 10) + unsigned(D);
        }
        if (N == 0 || V > 255) StringError();
        FString += char(V);
      } else {
        break;
      }
    }
    FToken = toString;
  }

  void PutStr(std::string_view S) {
    // The length has to fit the single byte in front of the text.
    if (S.size() > 255) ValueError();
    Out += char(S.size());
    Out += S;
  }
  // Picks the smallest type that holds the value: 200 is beyond 127, so it is written as vaInt16
  // with the bytes C8 00.
  void PutInteger(int64_t V) {
    if (V >= -128 && V <= 127) {
      Out += char(vaInt8);
      Out += char(V);
    } else if (V >= -32768 && V <= 32767) {
      Out += char(vaInt16);
      Out += char(V);
      Out += char(V >> 8);
    } else if (V >= INT32_MIN && V <= INT32_MAX) {
      Out += char(vaInt32);
      for (int I = 0; I < 4; ++I) Out += char(uint64_t(V) >> (8 * I));
    } else {
      uint8_t B[10];
      EncodeInt64(V, B);
      Out += char(vaExtended);
      Out.append(reinterpret_cast<const char*>(B), 10);
    }
  }
  void PutFloat(std::string_view Text) {
    Extended V;
    // EncodeExtended would encode an infinity without complaint, so a number that is not finite
    // must be stopped before it.
    if (!TryStrToFloatInvariant(String(Text), V) || !std::isfinite(V)) ValueError();
    uint8_t B[10];
    EncodeExtended(V, B);
    Out += char(vaExtended);
    Out.append(reinterpret_cast<const char*>(B), 10);
  }
  // The integer of the current token (a decimal beyond 64 bits becomes a floating-point number).
  void PutIntegerToken() {
    if (FText[0] == '$') {
      // The "$" and at most 16 digits, which is as much as 64 bits hold, so the sum below cannot
      // overflow.
      if (FText.size() < 2 || FText.size() > 17) ValueError();
      uint64_t V = 0;
      for (char C : FText.substr(1)) V = V * 16 + uint64_t(HexValue(C));
      // Up to 32 bits the digits are a 32-bit pattern with its sign: $FFFFFFFF is -1 and takes a
      // single vaInt8 byte, while $100000000 is 4294967296 and goes out as vaExtended.
      return V <= UINT32_MAX ? PutInteger(int32_t(uint32_t(V))) : PutInteger(int64_t(V));
    }
    int64_t V;
    auto [P, Ec] = std::from_chars(FText.data(), FText.data() + FText.size(), V);
    if (Ec == std::errc::result_out_of_range) return PutFloat(FText);
    if (Ec != std::errc() || P != FText.data() + FText.size()) ValueError();
    PutInteger(V);
  }
  // Entered with "[" current and left with the token after "]". The 32-bit limit keeps PutInteger
  // from choosing vaExtended, which the binary reader does not take as an order.
  int64_t ReadOrder() {
    Next();
    if (FToken != toInteger) ValueError();
    int64_t V;
    auto [P, Ec] = std::from_chars(FText.data(), FText.data() + FText.size(), V);
    if (Ec != std::errc() || P != FText.data() + FText.size() || V < INT32_MIN || V > INT32_MAX) ValueError();
    Next();
    if (!IsChar(']')) Expected("']'");
    Next();
    return V;
  }

  void ConvertObject(int Depth) {
    CheckDepth(Depth);
    if (Out.size() >= TOutput::Chunk) Sink->Spill(Out);
    bool Inherited = IsSymbol("inherited");
    if (!Inherited && !IsSymbol("object")) Expected("'object'");
    Next();
    if (FToken != toSymbol) Expected("識別子");
    // The first symbol is taken as the class until a colon shows that it was the name: "object
    // Edit1: TEdit" swaps them, "object TEdit" leaves the name empty.
    std::string_view Name, Class = FText;
    Next();
    if (IsChar(':')) {
      Next();
      if (FToken != toSymbol) Expected("識別子");
      Name = Class;
      Class = FText;
      Next();
    }
    int64_t ChildPos = -1;
    if (IsChar('[')) ChildPos = ReadOrder();
    uint8_t Flags = (Inherited ? ffInherited : 0) | (ChildPos >= 0 ? ffChildPos : 0);
    // A class name of 240 bytes or more starts with a length byte that reads as a prefix, so such a
    // record gets a prefix of its own.
    if (Flags || Class.size() >= 0xF0) {
      // Inherited together with a position gives 0xF3. The position must follow at once, because
      // the reader looks for it before the class name.
      Out += char(0xF0 | Flags);
      if (ChildPos >= 0) PutInteger(ChildPos);
    }
    PutStr(Class);
    PutStr(Name);
    while (!IsSymbol("end") && !IsSymbol("object") && !IsSymbol("inherited")) ConvertProperty(Depth);
    Out += char(vaNull);
    while (!IsSymbol("end")) {
      // Reports the missing "end" itself; ConvertObject would complain of a missing "object"
      // instead.
      if (FToken == toEOF) Expected("'end'");
      ConvertObject(Depth + 1);
    }
    Out += char(vaNull);
    Next();
  }

  void ConvertProperty(int Depth) {
    if (FToken == toEOF) Expected("'end'");
    if (FToken != toSymbol) Expected("識別子");
    PutStr(FText);
    Next();
    if (!IsChar('=')) Expected("'='");
    Next();
    ConvertValue(Depth);
  }

  void ConvertValue(int Depth) {
    switch (FToken) {
      case toString: {
        // Copied because Next may scan another string into FString.
        std::string S = FString;
        Next();
        while (IsChar('+')) {
          Next();
          if (FToken != toString) StringError();
          S += FString;
          Next();
        }
        // The length goes in front of the bytes and decides the type, so all pieces are joined
        // before anything is written: 255 bytes still fit vaString, 256 need vaLString.
        if (S.size() <= 255) {
          Out += char(vaString);
          Out += char(S.size());
        } else {
          if (S.size() > UINT32_MAX) ValueError();
          Out += char(vaLString);
          for (int I = 0; I < 4; ++I) Out += char(S.size() >> (8 * I));
        }
        Out += S;
        return;
      }
      case toInteger:
        PutIntegerToken();
        Next();
        return;
      case toFloat:
        PutFloat(FText);
        Next();
        return;
      case toSymbol:
        if (SameText(FText, "False"))
          Out += char(vaFalse);
        else if (SameText(FText, "True"))
          Out += char(vaTrue);
        else if (SameText(FText, "nil"))
          Out += char(vaNil);
        else {
          Out += char(vaIdent);
          PutStr(FText);
        }
        Next();
        return;
      case toChar:
        break;
      case toEOF:
        ValueError();
    }
    switch (FChar) {
      case '[':
        Out += char(vaSet);
        Next();
        if (!IsChar(']')) {
          for (;;) {
            if (FToken != toSymbol) ValueError();
            PutStr(FText);
            Next();
            if (IsChar(']')) break;
            if (!IsChar(',')) ValueError();
            Next();
          }
        }
        // The empty name that ends the set; for "[]" it is all that follows the type byte.
        Out += char(0);
        Next();
        return;
      case '(':
        CheckDepth(Depth + 1);
        Out += char(vaList);
        Next();
        // Elements have no separator. Two strings in a row are two elements, and only a plus sign
        // between them makes them one.
        while (!IsChar(')')) {
          if (FToken == toEOF) ValueError();
          ConvertValue(Depth + 1);
        }
        Out += char(vaNull);
        Next();
        return;
      case '<':
        CheckDepth(Depth + 1);
        Out += char(vaCollection);
        Next();
        while (!IsChar('>')) {
          if (!IsSymbol("item")) Expected("'item'");
          Next();
          if (IsChar('[')) PutInteger(ReadOrder());
          // Written even for an item without properties, since it also tells the binary reader
          // that no order comes, or that the order is over.
          Out += char(vaList);
          while (!IsSymbol("end")) ConvertProperty(Depth + 1);
          Out += char(vaNull);
          Next();
        }
        Out += char(vaNull);
        Next();
        return;
      case '{': {
        // Hexadecimal digits with any blanks between them, up to "}".
        std::string Data;
        // The first digit of a pair, or -1 when none is waiting. It survives blanks, so "3 F"
        // still gives the byte 0x3F.
        int High = -1;
        for (;;) {
          // Digits are taken straight from the input, not through Next, which would split "0D"
          // into a number and a name.
          SkipBlanks();
          if (FCur >= FEnd) ValueError();
          char C = *FCur++;
          if (C == '}') break;
          int H = HexValue(C);
          if (H < 0) ValueError();
          if (High < 0) {
            High = H;
          } else {
            Data += char(High * 16 + H);
            High = -1;
          }
        }
        // A digit still waiting means an odd number of them, which makes no whole byte.
        if (High >= 0 || Data.size() > UINT32_MAX) ValueError();
        Out += char(vaBinary);
        for (int I = 0; I < 4; ++I) Out += char(Data.size() >> (8 * I));
        Out += Data;
        Next();
        return;
      }
      default:
        ValueError();
    }
  }
};
}  // namespace

namespace {
// Both directions read the input whole from its position and hand the result on as they go, at
// an object's start once a chunk is gathered.
template <class TConverter>
void Convert(TStream& Input, TStream& Output) {
  // Declared before the converter because the converter keeps pointers into it.
  TInput In(Input);
  TConverter Conv(In.Start, In.End);
  TOutput Sink{Output};
  Conv.Sink = &Sink;
  // A small output is reserved once from the input's size; a large one needs a chunk and a little.
  Conv.Out.reserve(std::min(TConverter::OutputEstimate(size_t(In.End - In.Start)), TOutput::Chunk + 4096));
  Conv.Convert();
  // Reached only on success: after an exception a memory stream's position has not moved, while
  // any other stream has been read to its end.
  In.Consumed(Conv.Cur());
  // Hands over what was gathered since the last full chunk; for a small object this is the whole
  // output.
  Sink.Spill(Conv.Out);
}
}  // namespace

void ObjectBinaryToText(TStream& Input, TStream& Output) {
  Convert<TBinToText>(Input, Output);
}
void ObjectTextToBinary(TStream& Input, TStream& Output) {
  Convert<TTextToBin>(Input, Output);
}

void ObjectResourceToText(TStream& Input, TStream& Output) {
  int64_t Length = Input.ReadResHeader();
  int64_t Start = Input.Position();
  // Done before converting, so a length that disagrees with the stream raises while the output is
  // still untouched.
  Input.CheckWholeResource(Length, Start);
  ObjectBinaryToText(Input, Output);
  // The length was checked against the stream, but the object may end earlier inside it. This can
  // only be seen after converting, so the text has already been written when it raises.
  if (Input.Position() != Start + Length) throw EReadError(RtlMsg::InvalidImage);
}
