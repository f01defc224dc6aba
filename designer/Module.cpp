// Reading and writing the modules the designer opens.
#include "designer/Module.h"

#include <regex>
#include <set>
#include <tuple>

#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"

namespace DesignerModuleMsg {
inline constexpr const char* ReadsBackOtherwise =
    "保存する内容を読み戻すと一致しないため、保存しませんでした (%d 行目)\n書く内容: %s\n読み戻した内容: %s";
inline constexpr const char* Unresolved = "%s: 参照先が見つかりません (参照はこのまま保存されます)";
}  // namespace DesignerModuleMsg

namespace {
// The root of a module: a form or data module whose class is the one the stored form names, which
// the designer makes itself, holding the handlers the form names without their code.
class TDesignForm : public TForm {
 public:
  // The class info belongs to the TDesignModule, which must keep it for as long as the root lives.
  TDesignForm(TClass Class) : TForm(nullptr), FClass(Class) {}
  TClass ClassType() const override { return FClass; }
  // While designing, Visible is what the form stores; the designer shows the form regardless.
  void SetVisible(bool Value) override {
    // FShowing lets a SetVisible that is reached from within ShowInDesigner go to the window
    // instead of being taken for the stored value.
    if (InState(csDesigning) && !FShowing) {
      FStoredVisible = Value;
      return;
    }
    TForm::SetVisible(Value);
  }
  void ShowInDesigner(bool On) {
    FShowing = true;
    TForm::SetVisible(On);
    FShowing = false;
  }
  // Fn runs with Visible as stored, the window left as it is.
  void WithStoredVisible(const std::function<void()>& Fn) {
    // The field is swapped directly, not through SetVisible, so no window appears or goes while Fn
    // writes the form. It is put back when Fn raises too.
    bool Now = FVisible;
    FVisible = FStoredVisible;
    try {
      Fn();
    } catch (...) {
      FVisible = Now;
      throw;
    }
    FVisible = Now;
  }

 private:
  TClass FClass;
  bool FStoredVisible = false;
  bool FShowing = false;
};

class TDesignDataModule : public TDataModule {
 public:
  TDesignDataModule(TClass Class) : TDataModule(nullptr), FClass(Class) {}
  TClass ClassType() const override { return FClass; }

 private:
  TClass FClass;
};

// The text form of Root in UTF-8; with Kept, a reference still waiting for its target (a module
// not open, an object of a book that did not load) is written as the name it waits for.
String TextOf(TComponent* Root, bool Kept) {
  TMemoryStream Binary;
  {
    TWriter W(Binary);
    W.KeepPendingReferences = Kept;
    W.WriteRootComponent(Root);
  }
  Binary.SetPosition(0);
  TMemoryStream Text;
  ObjectBinaryToText(Binary, Text);
  return Cp932Decode(Text.Bytes());
}

// The resource form of Root, its references kept as above: the 16-bit resource header, named
// after the class in capitals, around the binary stream.
std::string ResourceOf(TComponent* Root) {
  TMemoryStream Binary;
  {
    TWriter W(Binary);
    W.KeepPendingReferences = true;
    W.WriteRootComponent(Root);
  }
  std::string Name = Cp932Encode(UpperCase(Root->ClassName()));
  if (Name.size() > 63) Name.resize(63);
  std::string_view Body = Binary.Bytes();
  if (Body.size() > UINT32_MAX) throw EWriteError(RtlMsg::WriteError);
  std::string Out = "\xFF\x0A";
  Out += '\0';
  Out += Name;
  Out += '\0';
  Out += "\x30\x10";
  for (int I = 0; I < 4; ++I) Out += char(uint8_t(Body.size() >> (8 * I)));
  Out += Body;
  return Out;
}

// The bytes are left undecoded, since Open judges the encoding from them.
String ReadFileBytes(const String& FileName) {
  TMemoryStream M;
  M.LoadFromFile(FileName);
  return String(M.Bytes());
}

// Lines ended by LF alone, as a file that was stored so has them.
String WithoutCr(const String& Text) {
  String Out;
  Out.reserve(Text.size());
  // Only a CR directly before an LF is dropped; a CR on its own stays.
  for (size_t I = 0; I < Text.size(); ++I)
    if (!(Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n')) Out += Text[I];
  return Out;
}

// The references a text form stores, each as "Object.Property = A.B" with the path of objects
// down to the one that stores it: a value of dotted names is a reference into another module or
// into a loaded book.
// In the order stored, each with its key, the line in capitals: names match ignoring case, as the
// reader matches them.
std::vector<std::pair<String, String>> StoredReferences(const String& Utf8Text) {
  static const std::regex Object(R"(^\s*(?:object|inherited|inline)\s+([A-Za-z_]\w*)\s*:)");
  // The value needs at least one dot, and each part must begin with a letter or underscore:
  // "DM1.Source1" matches, "alClient" and "3.5" do not.
  static const std::regex Ref(R"(^\s*([A-Za-z_][\w.]*)\s*=\s*([A-Za-z_]\w*(?:\.[A-Za-z_]\w*)+)\s*$)");
  std::vector<std::pair<String, String>> Out;
  // The blocks open at the current line, outermost first.
  std::vector<String> Path;
  size_t Pos = 0;
  while (Pos < Utf8Text.size()) {
    size_t End = Utf8Text.find('\n', Pos);
    if (End == String::npos) End = Utf8Text.size();
    std::string L = Utf8Text.substr(Pos, End - Pos);
    Pos = End + 1;
    if (!L.empty() && L.back() == '\r') L.pop_back();
    std::string T = Trim(L);
    std::smatch M;
    if (std::regex_search(L, M, Object)) {
      Path.push_back(M[1].str());
    } else if (T == "item") {
      // Items have no name but end with their own "end", so they are pushed too, or that "end"
      // would close the object around them.
      Path.push_back("item");
    } else if (T == "end" || T == "end>") {
      if (!Path.empty()) Path.pop_back();
    } else if (std::regex_match(L, M, Ref)) {
      String Where;
      // The root's own name is left out: the message names what the person sees on the form.
      for (size_t I = 1; I < Path.size(); ++I) Where += Path[I] + ".";
      // Inside Form1, Panel1 and Edit1, the line "DataSource = DM1.Source1" gives
      // "Panel1.Edit1.DataSource = DM1.Source1".
      String Line = Where + M[1].str() + " = " + M[2].str();
      Out.emplace_back(UpperCase(Line), Line);
    }
  }
  return Out;
}

// The root's class name a text form gives ("object Form1: TForm1").
String StoredClassName(const String& Utf8Text) {
  static const std::regex Head(R"(^\s*(object|inherited|inline)\s+[A-Za-z_][\w]*\s*:\s*([A-Za-z_]\w*))");
  std::smatch M;
  if (std::regex_search(Utf8Text, M, Head)) return M[2].str();
  // Empty when no object line is found, which Open turns into a read error.
  return {};
}
}  // namespace

bool IsUtf8Text(std::string_view B) {
  bool Wide = false;
  for (size_t I = 0; I < B.size();) {
    unsigned char C = uint8_t(B[I]);
    if (C < 0x80) {
      ++I;
      continue;
    }
    // The number of bytes that must follow the lead byte: 0xE3 needs two. Bytes that cannot lead,
    // such as 0x80 to 0xC1 and those above 0xF4, give 0 and end the test.
    size_t N = C >= 0xC2 && C <= 0xDF ? 1 : C >= 0xE0 && C <= 0xEF ? 2 : C >= 0xF0 && C <= 0xF4 ? 3 : 0;
    if (N == 0 || I + N >= B.size()) return false;
    for (size_t K = 1; K <= N; ++K)
      if ((uint8_t(B[I + K]) & 0xC0) != 0x80) return false;
    Wide = true;
    I += N + 1;
  }
  // Plain ASCII answers false, so Open takes such a file as CP932, and characters added later are
  // saved in that encoding.
  return Wide;
}

std::vector<String> HandlerNames(const String& Utf8Text) {
  // The event may sit below a dotted path, and its value must be a single name, so a quoted string
  // or a dotted reference is not taken.
  static const std::regex Line(R"(^\s*(?:[A-Za-z_]\w*\.)*(On\w*)\s*=\s*([A-Za-z_]\w*)\s*$)");
  std::vector<String> Names;
  std::set<String> Seen;
  size_t Pos = 0;
  while (Pos < Utf8Text.size()) {
    size_t End = Utf8Text.find('\n', Pos);
    if (End == String::npos) End = Utf8Text.size();
    std::string L = Utf8Text.substr(Pos, End - Pos);
    if (!L.empty() && L.back() == '\r') L.pop_back();
    std::smatch M;
    if (std::regex_match(L, M, Line)) {
      String N = M[2].str();
      // Names match ignoring case: of Button1Click and BUTTON1CLICK only the first met is kept, in
      // its own spelling. An event set to nil has no handler.
      if (!SameText(N, "nil") && Seen.insert(UpperCase(N)).second) Names.push_back(N);
    }
    Pos = End + 1;
  }
  return Names;
}

// Exactly two spaces of indent mark what belongs directly to the root, so a Caption stored by a
// nested component, indented further, does not count.
bool StoresForm(const String& Utf8Text) {
  static const std::regex FormProp(
      R"(^  (Caption|ClientHeight|ClientWidth|PixelsPerInch|TextHeight|BorderStyle)\s*=)",
      std::regex::multiline);
  static const std::regex Child(R"(^  (?:object|inherited|inline)\s+\w+\s*:\s*(\w+))", std::regex::multiline);
  if (std::regex_search(Utf8Text, FormProp)) return true;
  for (auto It = std::sregex_iterator(Utf8Text.begin(), Utf8Text.end(), Child); It != std::sregex_iterator();
       ++It) {
    // A class that is not registered gives null and decides nothing; the search goes on with the
    // next child.
    TClass C = GetClass((*It)[1].str());
    if (C && C->InheritsFrom(TControl::StaticClass())) return true;
  }
  return false;
}

std::unique_ptr<TDesignModule> TDesignModule::Open(const String& FileName, std::vector<String>& Warnings) {
  String Bytes = ReadFileBytes(FileName);
  std::unique_ptr<TDesignModule> M(new TDesignModule);
  M->FFileName = FileName;
  String Utf8;
  if (!Bytes.empty() && uint8_t(Bytes[0]) == 0xFF) {
    M->FFormat = mfResource;
    TMemoryStream In(Bytes), Text;
    ObjectResourceToText(In, Text);
    Utf8 = Cp932Decode(Text.Bytes());
  } else if (IsUtf8Text(Bytes) ||
             std::all_of(Bytes.begin(), Bytes.end(), [](char C) { return uint8_t(C) < 0x80; })) {
    // ASCII is UTF-8 as well: Japanese text it gets is saved as UTF-8, the stored forms' own way.
    M->FFormat = mfTextUtf8;
    Utf8 = Bytes;
  } else {
    M->FFormat = mfTextCp932;
    Utf8 = Cp932Decode(Bytes);
  }
  M->FCrLf = M->FFormat == mfResource || Bytes.find("\r\n") != String::npos;
  String ClassName = StoredClassName(Utf8);
  if (ClassName.empty()) throw EReadError(RtlMsg::InvalidImage);
  M->MakeRoot(ClassName, StoresForm(Utf8));
  M->ReadText(Utf8, Warnings);
  return M;
}

std::unique_ptr<TDesignModule> TDesignModule::Create(const String& ClassName, const String& Name,
                                                     bool AsForm) {
  std::unique_ptr<TDesignModule> M(new TDesignModule);
  M->FFormat = mfTextUtf8;
  M->MakeRoot(ClassName, AsForm);
  M->FRoot->SetName(Name);
  if (TCustomForm* F = M->Form()) F->SetCaption(Name);
  return M;
}

// The root goes before the members do, because its ClassType points into FClass.
TDesignModule::~TDesignModule() {
  DestroyRoot();
}

// The class is made once and kept when a Reload makes a new root, so handlers already added and
// pointers from RootClass stay good.
void TDesignModule::MakeRoot(const String& ClassName, bool AsForm) {
  FAsForm = AsForm;
  if (!FClass) {
    TClass Parent = AsForm ? TForm::StaticClass() : TDataModule::StaticClass();
    FClass = std::make_unique<TClassInfo>();
    FClass->ClassName = ClassName;
    FClass->Parent = Parent;
    // The stored class adds no properties of its own: it publishes those of TForm or TDataModule.
    FClass->Props = Parent->Props;
    FClass->Declared = Parent->Declared;
    FClass->HasClassProps = Parent->HasClassProps;
  }
  if (AsForm)
    FRoot = new TDesignForm(FClass.get());
  else
    FRoot = new TDesignDataModule(FClass.get());
  // Set before anything is read into the root; without it a stored Visible would show the window
  // instead of being kept.
  FRoot->SetDesigning(true);
}

// FRoot is cleared before Destroy, so Root() gives null while the components go, and a second call
// does nothing.
void TDesignModule::DestroyRoot() {
  if (!FRoot) return;
  TComponent* R = FRoot;
  FRoot = nullptr;
  R->Destroy();
}

const TPublishedMethod* TDesignModule::AddMethod(const String& Name) {
  if (!IsValidIdent(Name) || SameText(Name, "nil")) return nullptr;
  if (const TPublishedMethod* M = FClass->MethodAddress(Name)) return M;
  auto M = std::make_unique<TPublishedMethod>();
  M->Name = Name;
  M->DeclaringClass = FClass.get();
  FClass->OwnMethods.push_back(std::move(M));
  return FClass->OwnMethods.back().get();
}

void TDesignModule::ReadText(const String& Utf8Text, std::vector<String>& Warnings) {
  for (const String& N : HandlerNames(Utf8Text)) AddMethod(N);
  std::string Cp932;
  if (!TryCp932Encode(Utf8Text, Cp932)) throw EReadError(RtlMsg::InvalidImage);
  try {
    TMemoryStream In(Cp932), Binary;
    ObjectTextToBinary(In, Binary);
    Binary.SetPosition(0);
    TReader Reader(Binary);
    // A module read only to be compared loads no book: its root selectors' data files are read
    // as none and set afterwards, as they were stored.
    // So references into the book (dotted names whose head is no module) cannot hold there: they
    // are read as none and left out of the comparison, and what they are is kept by the writer.
    std::vector<std::tuple<TObject*, PPropInfo, String>> DataFiles;
    if (FScratch)
      Reader.OnValue = [&](TObject* Instance, PPropInfo Prop, String& Value) {
        if (Prop->PropType->Kind == tkClass) {
          size_t Dot = Value.find('.');
          if (Dot != String::npos && !DefaultFindGlobalComponent(Value.substr(0, Dot))) {
            FLeftOut.emplace_back(Prop->Name, Value);
            Value.clear();
          }
        } else if (SameText(Prop->Name, "DataFile")) {
          DataFiles.emplace_back(Instance, Prop, Value);
          Value.clear();
        }
      };
    Reader.OnError = [&](TReader* R, const String& Message, bool& Handled) {
      TReadErrorPlace P = R->ErrorPlace();
      String Where = P.ObjectName.empty() ? P.ClassName : P.ObjectName;
      if (!P.PropertyName.empty()) Where += (Where.empty() ? "" : ".") + P.PropertyName;
      Warnings.push_back(Where.empty() ? Message : Where + ": " + Message);
      Handled = true;
    };
    Reader.ReadRootComponent(FRoot);
    for (auto& [Instance, Prop, Value] : DataFiles) SetStrProp(Instance, Prop, Value);
    if (FScratch) return;
    // A reference to something not open (a data module, an object of a book that did not load)
    // holds nothing while it waits; saving keeps it as it was read, and the person is told now.
    std::multiset<String> Kept;
    String Resolved;
    AsStored([&] { Resolved = TextOf(FRoot, false); });
    for (const auto& [Key, R] : StoredReferences(Resolved)) Kept.insert(Key);
    for (const auto& [Key, R] : StoredReferences(Utf8Text)) {
      auto It = Kept.find(Key);
      if (It != Kept.end())
        Kept.erase(It);
      else
        Warnings.push_back(::Format(DesignerModuleMsg::Unresolved, R));
    }
  } catch (...) {
    DestroyRoot();
    throw;
  }
}

// Only a form has a stored Visible apart from the shown one; for a data module Fn just runs.
void TDesignModule::AsStored(const std::function<void()>& Fn) const {
  if (auto* F = dynamic_cast<TDesignForm*>(FRoot))
    F->WithStoredVisible(Fn);
  else
    Fn();
}

void TDesignModule::ShowForm(bool On) {
  if (auto* F = dynamic_cast<TDesignForm*>(FRoot)) F->ShowInDesigner(On);
}

String TDesignModule::Text() const {
  String Out;
  AsStored([&] { Out = TextOf(FRoot, true); });
  return Out;
}

String TDesignModule::ReadBack(const String& Utf8Text,
                               std::vector<std::pair<String, String>>& LeftOut) const {
  std::unique_ptr<TDesignModule> M(new TDesignModule);
  M->FScratch = true;
  // Read back as opening the file would: a data module that came to hold a control opens as a form.
  M->MakeRoot(FClass->ClassName, StoresForm(Utf8Text));
  M->FRoot->SetName({});
  UnregisterRootComponent(M->FRoot);
  // What reading says (a data file that is none) is not the person's business here.
  TMessageSink Sink = MessageSink;
  MessageSink = [](TMessageKind, const String&) {};
  std::vector<String> Ignored;
  try {
    M->ReadText(Utf8Text, Ignored);
  } catch (...) {
    MessageSink = Sink;
    throw;
  }
  MessageSink = Sink;
  LeftOut = std::move(M->FLeftOut);
  return M->Text();
}

namespace {
// Text without one line "Name = Value" (the property's own name at the end of the line's) for
// each pair left out.
String WithoutLines(const String& Text, std::vector<std::pair<String, String>> LeftOut) {
  String Out;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find('\n', Pos);
    End = End == String::npos ? Text.size() : End + 1;
    String L = Trim(Text.substr(Pos, End - Pos));
    auto It = std::find_if(LeftOut.begin(), LeftOut.end(), [&](const auto& P) {
      String Tail = P.first + " = " + P.second;
      return L.size() >= Tail.size() && L.compare(L.size() - Tail.size(), Tail.size(), Tail) == 0 &&
             (L.size() == Tail.size() || L[L.size() - Tail.size() - 1] == '.');
    });
    if (It != LeftOut.end())
      LeftOut.erase(It);
    else
      Out += Text.substr(Pos, End - Pos);
    Pos = End;
  }
  return Out;
}

// Raises, naming the first line where Read differs from Written.
void CheckReadsBack(const String& Written, const String& Read) {
  if (Written == Read) return;
  size_t Pos = 0, Line = 1;
  while (Pos < Written.size() && Pos < Read.size() && Written[Pos] == Read[Pos]) {
    if (Written[Pos] == '\n') ++Line;
    ++Pos;
  }
  auto LineAt = [&](const String& S) {
    size_t Start = S.rfind('\n', Pos == 0 ? 0 : Pos - 1);
    Start = Start == String::npos || Pos == 0 ? 0 : Start + 1;
    size_t End = S.find('\n', Start);
    String L = S.substr(Start, End == String::npos ? String::npos : End - Start);
    if (!L.empty() && L.back() == '\r') L.pop_back();
    return Trim(L);
  };
  throw EWriteError(
      ::Format(DesignerModuleMsg::ReadsBackOtherwise, int(Line), LineAt(Written), LineAt(Read)));
}
}  // namespace

void TDesignModule::Save(const String& FileName) {
  String Target = FileName.empty() ? FFileName : FileName;
  bool AsText = Target.size() >= 4 && Target.compare(Target.size() - 4, 4, ".txt") == 0;
  // As a last guard, what is written must read back as it is: else the file stays as it was.
  String Written = Text();
  std::vector<std::pair<String, String>> LeftOut;
  String Read = ReadBack(Written, LeftOut);
  CheckReadsBack(WithoutLines(Written, LeftOut), Read);
  if (AsText) {
    String Utf8 = Written;
    if (!FCrLf) Utf8 = WithoutCr(Utf8);
    TModuleFormat Enc = FFormat == mfResource ? mfTextCp932 : FFormat;
    TMemoryStream Out;
    if (Enc == mfTextUtf8) {
      Out.WriteBuffer(Utf8.data(), int64_t(Utf8.size()));
    } else {
      std::string Bytes;
      if (!TryCp932Encode(Utf8, Bytes)) Bytes = Cp932Encode(Utf8);  // raises the encoder's error
      Out.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    }
    Out.SaveToFile(Target);
    FFormat = Enc;
  } else {
    std::string Bytes;
    AsStored([&] { Bytes = ResourceOf(FRoot); });
    TAtomicFileStream File(Target);
    File.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    File.Commit();
    FFormat = mfResource;
  }
  FFileName = Target;
  FModified = false;
}

void TDesignModule::Checkpoint(const String& Burst) {
  FSteps.Checkpoint(Text(), Burst);
}

void TDesignModule::Reload(const String& Text, std::vector<String>& Warnings) {
  DestroyRoot();
  MakeRoot(FClass->ClassName, FAsForm);
  ReadText(Text, Warnings);
}

bool TDesignModule::Undo(std::vector<String>& Warnings) {
  String Back = FSteps.Undo(Text());
  if (Back.empty()) return false;
  Reload(Back, Warnings);
  FModified = true;
  return true;
}

bool TDesignModule::Redo(std::vector<String>& Warnings) {
  String Forth = FSteps.Redo(Text());
  if (Forth.empty()) return false;
  Reload(Forth, Warnings);
  FModified = true;
  return true;
}

// A null Class lets every component through. Roots without a name are passed over, since
// "DM1.Query1" needs both parts, and the module's own root was served by the base call.
void TModuleDesigner::GetComponentNames(TClass Class, const TGetStrProc& Proc) {
  TDesigner::GetComponentNames(Class, Proc);
  if (!OtherRoots) return;
  for (TComponent* R : OtherRoots()) {
    if (!R || R == Root() || R->Name().empty()) continue;
    for (int I = 0; I < R->GetComponentCount(); ++I) {
      TComponent* C = R->ComponentAt(I);
      if (!C->Name().empty() && (!Class || C->InheritsFrom(Class))) Proc(R->Name() + "." + C->Name());
    }
  }
}

void TModuleDesigner::Modified() {
  TDesigner::Modified();
  // The flag is set before the listener is called, so the listener already finds the module
  // modified.
  FModule->SetModified(true);
  if (OnModified) OnModified();
}
