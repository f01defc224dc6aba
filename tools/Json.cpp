// A small reader of JSON (RFC 8259) for slips given on standard input: values keep their source
// text for numbers, so amounts convert exactly; depth and size are bounded, so hostile input ends
// in an error, not in exhaustion.
#include "tools/KivTool.h"

namespace {
// Parses one JSON text by recursive descent into a tree of TJson values and looks members up in
// it. One parser object serves one text: its methods share a single read position that moves only
// forward. The value reader picks a branch from the first character and calls itself for array
// items and member values, passing a depth that grows by one each time. A failure at any level
// throws at the current position, so a partial tree never reaches the caller.
constexpr int MaxDepth = 64;

class TJsonParser {
 public:
  explicit TJsonParser(std::string_view Text) : FText(Text) {}
  // Without the check for leftovers, an input such as "1 2" would yield 1 and silently drop the
  // rest.
  TJson Document() {
    TJson V = Value(0);
    Space();
    if (FPos != FText.size()) Fail("text after the value");
    return V;
  }

 private:
  // Counts from the start of the text, so reading pays nothing for tracking lines. Columns count
  // bytes, not characters: a three-byte UTF-8 character moves the column by 3.
  [[noreturn]] void Fail(const String& What) {
    // The line and column of the fault.
    int Line = 1, Col = 1;
    for (size_t I = 0; I < FPos && I < FText.size(); ++I) {
      if (FText[I] == '\n') {
        ++Line;
        Col = 1;
      } else {
        ++Col;
      }
    }
    throw Exception("JSON line " + IntToStr(Line) + ", column " + IntToStr(Col) + ": " + What);
  }
  void Space() {
    while (FPos < FText.size() &&
           (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\n' || FText[FPos] == '\r'))
      ++FPos;
  }
  // Skips white space even when it returns false, so a following Fail points at the offending
  // character rather than at the blanks before it.
  bool Take(char C) {
    Space();
    if (FPos < FText.size() && FText[FPos] == C) {
      ++FPos;
      return true;
    }
    return false;
  }
  void Expect(char C) {
    if (!Take(C)) Fail(String("'") + C + "' expected");
  }
  // Skips no white space and leaves FPos alone on a mismatch, so the literals can be tried in turn
  // and the second half of a surrogate pair must follow directly.
  bool Word(std::string_view W) {
    if (FText.substr(FPos, W.size()) != W) return false;
    FPos += W.size();
    return true;
  }
  TJson Value(int Depth) {
    // The outermost value has depth 0, so 65 nested arrays still parse when the innermost is
    // empty, and a 66th fails. This bounds the recursion on the stack.
    if (Depth > MaxDepth) Fail("nested too deeply");
    Space();
    if (FPos >= FText.size()) Fail("a value expected");
    TJson V;
    char C = FText[FPos];
    if (C == '{') {
      ++FPos;
      V.Kind = TJson::jkObject;
      if (Take('}')) return V;
      do {
        Space();
        // Also runs after each comma, so {"a":1,} fails here at the closing brace.
        if (FPos >= FText.size() || FText[FPos] != '"') Fail("a member name expected");
        String Name = StringValue();
        Expect(':');
        for (const auto& [K, Unused] : V.Members)
          if (K == Name) Fail("member \"" + Name + "\" twice");
        V.Members.emplace_back(Name, Value(Depth + 1));
      } while (Take(','));
      Expect('}');
    } else if (C == '[') {
      ++FPos;
      V.Kind = TJson::jkArray;
      if (Take(']')) return V;
      do V.Items.push_back(Value(Depth + 1));
      while (Take(','));
      Expect(']');
    } else if (C == '"') {
      V.Kind = TJson::jkString;
      V.Text = StringValue();
    } else if (C == '-' || (C >= '0' && C <= '9')) {
      V.Kind = TJson::jkNumber;
      size_t Start = FPos;
      if (FText[FPos] == '-') ++FPos;
      auto Digits = [&] {
        size_t From = FPos;
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') ++FPos;
        return FPos > From;
      };
      if (!Digits()) Fail("a digit expected");
      if (FPos < FText.size() && FText[FPos] == '.') {
        ++FPos;
        if (!Digits()) Fail("a digit expected after '.'");
      }
      if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
        ++FPos;
        if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
        if (!Digits()) Fail("a digit expected in the exponent");
      }
      // The digits are only checked, never converted: 1.50 stays "1.50", with no rounding through
      // a floating-point type.
      V.Text = String(FText.substr(Start, FPos - Start));
    } else if (Word("true")) {
      V.Kind = TJson::jkBool;
      V.Text = "true";
    } else if (Word("false")) {
      V.Kind = TJson::jkBool;
      V.Text = "false";
    } else if (Word("null")) {
      V.Kind = TJson::jkNull;
    } else {
      Fail("a value expected");
    }
    return V;
  }
  // Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
  static void AppendUtf8(String& Out, uint32_t C) {
    if (C < 0x80) {
      Out += char(C);
    } else if (C < 0x800) {
      Out += char(0xC0 | (C >> 6));
      Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      Out += char(0xE0 | (C >> 12));
      Out += char(0x80 | ((C >> 6) & 0x3F));
      Out += char(0x80 | (C & 0x3F));
    } else {
      Out += char(0xF0 | (C >> 18));
      Out += char(0x80 | ((C >> 12) & 0x3F));
      Out += char(0x80 | ((C >> 6) & 0x3F));
      Out += char(0x80 | (C & 0x3F));
    }
  }
  uint32_t Hex4() {
    if (FPos + 4 > FText.size()) Fail("four hexadecimal digits expected");
    uint32_t V = 0;
    for (int I = 0; I < 4; ++I) {
      char C = FText[FPos++];
      V <<= 4;
      if (C >= '0' && C <= '9')
        V |= uint32_t(C - '0');
      else if (C >= 'a' && C <= 'f')
        V |= uint32_t(C - 'a' + 10);
      else if (C >= 'A' && C <= 'F')
        V |= uint32_t(C - 'A' + 10);
      else
        Fail("a hexadecimal digit expected");
    }
    return V;
  }
  String StringValue() {
    ++FPos;  // the opening quote
    String Out;
    while (true) {
      if (FPos >= FText.size()) Fail("the string does not end");
      // Unsigned, because with a signed char the UTF-8 bytes from 0x80 up would be negative and
      // fail the control character test below.
      unsigned char C = static_cast<unsigned char>(FText[FPos++]);
      if (C == '"') return Out;
      if (C < 0x20) Fail("a control character inside a string");
      if (C != '\\') {
        Out += char(C);
        continue;
      }
      if (FPos >= FText.size()) Fail("the string does not end");
      char E = FText[FPos++];
      switch (E) {
        case '"':
          Out += '"';
          break;
        case '\\':
          Out += '\\';
          break;
        case '/':
          Out += '/';
          break;
        case 'b':
          Out += '\b';
          break;
        case 'f':
          Out += '\f';
          break;
        case 'n':
          Out += '\n';
          break;
        case 'r':
          Out += '\r';
          break;
        case 't':
          Out += '\t';
          break;
        case 'u': {
          uint32_t U = Hex4();
          if (U >= 0xD800 && U <= 0xDBFF) {
            if (!Word("\\u")) Fail("a surrogate pair expected");
            uint32_t Low = Hex4();
            if (Low < 0xDC00 || Low > 0xDFFF) Fail("a low surrogate expected");
            // Example: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            U = 0x10000 + ((U - 0xD800) << 10) + (Low - 0xDC00);
          } else if (U >= 0xDC00 && U <= 0xDFFF) {
            Fail("a lone low surrogate");
          }
          AppendUtf8(Out, U);
          break;
        }
        default:
          Fail(String("unknown escape \\") + E);
      }
    }
  }

  std::string_view FText;
  // Never exceeds FText.size(); Word relies on this, since substr throws for a start beyond the
  // end.
  size_t FPos = 0;
};
}  // namespace

TJson::TJson() = default;
TJson::TJson(const TJson&) = default;
TJson::TJson(TJson&&) noexcept = default;
TJson& TJson::operator=(const TJson&) = default;
TJson& TJson::operator=(TJson&&) noexcept = default;
TJson::~TJson() = default;

// Returns null for an absent name, but a member whose value is JSON null gives a pointer to a
// jkNull value. The pointer refers into Members and is good only while that vector is unchanged.
const TJson* TJson::Member(std::string_view Name) const {
  for (const auto& [K, V] : Members)
    if (K == Name) return &V;
  return nullptr;
}

TJson ParseJson(std::string_view Text) {
  return TJsonParser(Text).Document();
}
