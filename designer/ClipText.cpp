// Cutting components out of a text form and putting them into another.
#include "designer/ClipText.h"

#include <regex>
#include <set>

#include "platform/designer/Designer.h"
#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"

namespace DesignerClipMsg {
// Also raised when a form has an unclosed object, or when the pasted result cannot be encoded or
// converted.
inline constexpr const char* NotComponents = "クリップボードにコンポーネントがありません";
inline constexpr const char* NoTarget = "%s が見つかりません";
}  // namespace DesignerClipMsg

namespace {
// Groups 1 to 7 together cover the whole line, so a header can be rebuilt with only group 4, the
// name, exchanged; group 6 is the class.
const std::regex& Header() {
  static const std::regex R(
      R"(^(\s*)(object|inherited|inline)(\s+)([A-Za-z_]\w*)(\s*:\s*)([A-Za-z_]\w*)(.*)$)");
  return R;
}

// Accepts both line endings; a final line break adds no empty line.
std::vector<String> SplitLines(const String& Text) {
  std::vector<String> Out;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find('\n', Pos);
    if (End == String::npos) End = Text.size();
    String L = Text.substr(Pos, End - Pos);
    if (!L.empty() && L.back() == '\r') L.pop_back();
    Out.push_back(std::move(L));
    Pos = End + 1;
  }
  return Out;
}

size_t IndentOf(const String& L) {
  size_t N = 0;
  while (N < L.size() && L[N] == ' ') ++N;
  return N;
}

struct TBlock {
  size_t Begin = 0, End = 0;  // the header's line and its end's
  size_t Indent = 0;
  size_t Depth = 0;
  String Name, Class;
};

// Every object of the text form with the line that ends it, outer ones before the ones inside.
std::vector<TBlock> Blocks(const std::vector<String>& Lines) {
  // Open is the stack of objects not yet ended. An "end" closes the innermost one only at that
  // header's indent, so an "end" at another indent inside it is passed over.
  std::vector<TBlock> Out, Open;
  for (size_t I = 0; I < Lines.size(); ++I) {
    std::smatch M;
    if (std::regex_match(Lines[I], M, Header())) {
      TBlock B;
      B.Begin = I;
      B.Indent = IndentOf(Lines[I]);
      B.Depth = Open.size();
      B.Name = M[4].str();
      B.Class = M[6].str();
      Open.push_back(B);
    } else if (!Open.empty() && Trim(Lines[I]) == "end" && IndentOf(Lines[I]) == Open.back().Indent) {
      Open.back().End = I;
      Out.push_back(Open.back());
      Open.pop_back();
    }
  }
  if (!Open.empty()) throw EDesignError(DesignerClipMsg::NotComponents);
  // Inner objects close first and so were added first; sorting by header line puts the outer ones
  // in front.
  std::stable_sort(Out.begin(), Out.end(),
                   [](const TBlock& A, const TBlock& B) { return A.Begin < B.Begin; });
  return Out;
}

String Deindent(const String& L, size_t N) {
  return IndentOf(L) >= N ? L.substr(N) : Trim(L);
}

// "Button12" gives "Button"; a name of digits alone is kept whole.
String BaseOf(const String& Name) {
  size_t E = Name.size();
  while (E > 0 && std::isdigit(uint8_t(Name[E - 1]))) --E;
  return E ? Name.substr(0, E) : Name;
}
}  // namespace

String CopyComponentText(const String& ModuleText, const std::vector<String>& Names) {
  std::vector<String> Lines = SplitLines(ModuleText);
  std::vector<TBlock> All = Blocks(Lines);
  String Out;
  // Follows the order of Names. The root, at depth 0, is never copied, and a name that is not
  // found is skipped. Nested objects come along inside their parent's lines.
  for (const String& N : Names)
    for (const TBlock& B : All)
      if (B.Depth > 0 && SameText(B.Name, N)) {
        for (size_t I = B.Begin; I <= B.End; ++I) Out += Deindent(Lines[I], B.Indent) + "\n";
        break;
      }
  return Out;
}

std::vector<String> ClipClasses(const String& Clip) {
  std::vector<String> Out;
  try {
    for (const TBlock& B : Blocks(SplitLines(Clip)))
      if (B.Depth == 0) Out.push_back(B.Class);
  } catch (const Exception&) {
    // Text that cannot be split into objects counts as holding none, so the caller gets an empty
    // list instead of an exception.
    Out.clear();
  }
  return Out;
}

TPasted PasteComponentText(const String& ModuleText, const String& Clip, const String& Into,
                           const std::function<bool(const String&)>& Taken, int32_t Offset) {
  std::vector<String> Lines = SplitLines(Clip);
  std::vector<TBlock> Clipped = Blocks(Lines);
  if (Clipped.empty() || std::any_of(Lines.begin(), Lines.begin() + long(Clipped.front().Begin),
                                     [](const String& L) { return !Trim(L).empty(); }))
    throw EDesignError(DesignerClipMsg::NotComponents);

  // New names for those that clash, in the order they stand.
  std::vector<std::pair<String, String>> Renamed;
  // Names already given in this paste, in capitals. If only Button1 is taken and the clip holds
  // Button1 and Button2, the first becomes Button2, so the second must become Button3.
  std::set<String> Given;
  auto Free = [&](const String& N) { return !Taken(N) && !Given.count(UpperCase(N)); };
  for (const TBlock& B : Clipped) {
    String Name = B.Name;
    if (!Free(Name)) {
      String Base = BaseOf(Name);
      for (int K = 1; !Free(Name = Base + IntToStr(K)); ++K) {
      }
      Renamed.emplace_back(B.Name, Name);
    }
    Given.insert(UpperCase(Name));
  }
  // Looks up the clip's old name once and never follows the result further, so in that example
  // Button1 does not end as Button3.
  auto NewName = [&](const String& Old) -> const String* {
    for (const auto& [From, To] : Renamed)
      if (SameText(From, Old)) return &To;
    return nullptr;
  };

  // A property whose value is a bare identifier, so references between pasted components follow
  // the renaming; quoted strings and numbers do not match.
  static const std::regex Ref(R"(^(\s*[A-Za-z_][\w.]*\s*=\s*)([A-Za-z_]\w*)\s*$)");
  static const std::regex Place(R"(^(\s*)(Left|Top)(\s*=\s*)(-?\d+)\s*$)");
  TPasted Out;
  std::vector<String> Body;
  for (const TBlock& B : Clipped) {
    if (B.Depth != 0) continue;
    // Only a top-level component that had to be renamed is shifted; one whose name was free keeps
    // its place.
    bool Moves = NewName(B.Name) != nullptr;
    for (size_t I = B.Begin; I <= B.End; ++I) {
      String L = Deindent(Lines[I], B.Indent);
      std::smatch M;
      if (std::regex_match(L, M, Header())) {
        if (const String* N = NewName(M[4].str()))
          L = M[1].str() + M[2].str() + M[3].str() + *N + M[5].str() + M[6].str() + M[7].str();
        if (I == B.Begin) Out.Names.push_back(NewName(B.Name) ? *NewName(B.Name) : B.Name);
      } else if (std::regex_match(L, M, Ref)) {
        if (const String* N = NewName(M[2].str())) L = M[1].str() + *N;
      } else if (Moves && std::regex_match(L, M, Place) && M[1].length() == 2) {
        // Two spaces of indent mark the component's own properties; its children's stand deeper
        // and move with it. With Offset 8, Left = 16 becomes 24.
        L = M[1].str() + M[2].str() + M[3].str() + IntToStr(StrToInt(M[4].str()) + Offset);
      }
      Body.push_back(L);
    }
  }

  std::vector<String> Target = SplitLines(ModuleText);
  std::vector<TBlock> Held = Blocks(Target);
  const TBlock* To = nullptr;
  for (const TBlock& B : Held)
    if (Into.empty() ? B.Depth == 0 : SameText(B.Name, Into)) {
      To = &B;
      break;
    }
  if (!To) throw EDesignError(Format(DesignerClipMsg::NoTarget, Into.empty() ? String("root") : Into));
  String Eol = ModuleText.find("\r\n") != String::npos ? "\r\n" : "\n";
  String Pad(To->Indent + 2, ' ');
  String Text;
  for (size_t I = 0; I < Target.size(); ++I) {
    // The new lines go just before the target's "end", after what it already holds.
    if (I == To->End)
      for (const String& L : Body) Text += Pad + L + Eol;
    Text += Target[I] + Eol;
  }
  // What the reader would refuse is refused here, before the module is read again.
  std::string Bytes;
  if (!TryCp932Encode(Text, Bytes)) throw EDesignError(DesignerClipMsg::NotComponents);
  try {
    // The binary form is thrown away; only whether the conversion succeeds matters.
    TMemoryStream In(Bytes), Binary;
    ObjectTextToBinary(In, Binary);
  } catch (const Exception&) {
    throw EDesignError(DesignerClipMsg::NotComponents);
  }
  Out.Text = std::move(Text);
  return Out;
}
