// The commands that work on any data file: convert, tree, get and set; and what every command
// shares to reach a file's objects: loading through a root selector, REF names and property paths.
#include <algorithm>

#include "binding/Kiv.h"
#include "platform/streams/Streams.h"
#include "tools/KivTool.h"

// --- Loading and saving --------------------------------------------------------------------------

namespace {
// Information boxes (a missing file) become the load's error; reading warnings go to stderr.
String GLastInformation;
int GWarningCount = 0;
constexpr int MaxWarningsShown = 20;

void ToolMessageSink(TMessageKind Kind, const String& Text) {
  if (Kind == mkInformation) {
    GLastInformation = Text;
    return;
  }
  if (++GWarningCount <= MaxWarningsShown) PrintWarning(Text);
}

// A reading error says where, as a compiler would: "book.kiv: object TSlip N…: property Date: …".
void ToolReadingError(const TReadErrorPlace& Where, const String& Message) {
  String Line;
  if (!Where.FileName.empty()) Line += Where.FileName + ": ";
  if (!Where.ClassName.empty())
    Line += "object " + Where.ClassName + (Where.ObjectName.empty() ? "" : " " + Where.ObjectName) + ": ";
  if (!Where.PropertyName.empty()) Line += "property " + Where.PropertyName + ": ";
  ToolMessageSink(mkWarning, Line + Message);
}

void ReportHiddenWarnings() {
  if (GWarningCount > MaxWarningsShown)
    PrintWarning(IntToStr(GWarningCount - MaxWarningsShown) + " more reading warnings not shown");
}

// The text the root selector shows for a missing file.
const char* FileNotFound = "ファイルが見つかりません:";

void DestroySelector(TRootSelector*& Selector) {
  if (!Selector) return;
  TRootSelector* S = Selector;
  Selector = nullptr;
  S->Destroy();
}
}  // namespace

int ReadingWarningCount() {
  return GWarningCount;
}

TLoadedFile::TLoadedFile(const String& FileName) : FFileName(FileName) {
  if (FileName.empty() || !FileExists(FileName)) throw Exception(FileNotFound + FileName);
  MessageSink = ToolMessageSink;
  ReadingErrorSink = ToolReadingError;
  GLastInformation.clear();
  FSelector = new TRootSelector(nullptr);
  try {
    FSelector->LoadFromFile(FileName);
  } catch (const Exception& E) {
    ReportHiddenWarnings();
    DestroySelector(FSelector);
    throw Exception(FileName + ": " + E.Message());
  }
  ReportHiddenWarnings();
  FRoot = FSelector->Data();
  if (!FRoot) {
    String Msg = GLastInformation.empty() ? FileName + ": no data object in the file" : GLastInformation;
    DestroySelector(FSelector);
    throw Exception(Msg);
  }
}

TLoadedFile::~TLoadedFile() {
  // A process that ends right after leaves the tree to the operating system: taking apart a
  // tree of millions of objects costs as much as reading it.
  if (FastExitWanted()) return;
  DestroySelector(FSelector);
}

void TLoadedFile::SaveTo(const String& OutName) const {
  try {
    FSelector->SaveToFile(OutName);
  } catch (const Exception& E) {
    throw Exception(OutName + ": " + E.Message());
  }
}

void SaveTree(TDataObject* Root, const String& FileName) {
  // A root selector saves what it is given as its data; it is taken back before the selector goes,
  // so the tree stays with the caller.
  TRootSelector* Selector = new TRootSelector(nullptr);
  try {
    Selector->SetData(Root);
    Selector->SaveToFile(FileName);
  } catch (const Exception& E) {
    Selector->SetData(nullptr);
    Selector->Destroy();
    throw Exception(FileName + ": " + E.Message());
  }
  Selector->SetData(nullptr);
  Selector->Destroy();
}

// --- REF and PATH ------------------------------------------------------------------------------------

TComponent* ResolveRef(TDataObject* Root, const String& Ref) {
  if (Ref.empty()) throw Exception("empty REF");
  if (SameText(Ref, "Owner")) return Root;
  size_t Dot = Ref.find('.');
  if (Dot == String::npos) {
    if (TComponent* C = Root->FindComponent(Ref)) return C;
    if (TComponent* C = FindGlobalComponent ? FindGlobalComponent(Ref) : nullptr) return C;
    throw Exception("no object named '" + Ref + "'");
  }
  // As a stored reference: the first name anywhere, then each further name among the components
  // that the object reached so far owns directly.
  String Head = Ref.substr(0, Dot);
  TComponent* Obj = Head.empty() || !FindGlobalComponent ? nullptr : FindGlobalComponent(Head);
  if (!Obj) throw Exception("no object named '" + Head + "' (in REF '" + Ref + "')");
  size_t Pos = Dot + 1;
  while (true) {
    size_t Next = Ref.find('.', Pos);
    String Part = Ref.substr(Pos, Next == String::npos ? String::npos : Next - Pos);
    if (!SameText(Part, "Owner")) {
      TComponent* Child = Part.empty() ? nullptr : Obj->FindComponent(Part);
      if (!Child)
        throw Exception("'" + (Obj->Name().empty() ? Obj->ClassName() : Obj->Name()) +
                        "' owns no object named '" + Part + "' (in REF '" + Ref + "')");
      Obj = Child;
    }
    if (Next == String::npos) return Obj;
    Pos = Next + 1;
  }
}

TPathTarget ResolvePath(TObject* Object, const String& Path) {
  if (Path.empty()) throw Exception("empty property PATH");
  TObject* Obj = Object;
  size_t Pos = 0;
  while (true) {
    size_t Dot = Path.find('.', Pos);
    String Name = Path.substr(Pos, Dot == String::npos ? String::npos : Dot - Pos);
    PPropInfo Prop = Name.empty() ? nullptr : GetPropInfo(Obj, Name);
    if (!Prop) throw Exception(Obj->ClassName() + " has no property '" + Name + "' (in PATH '" + Path + "')");
    if (Dot == String::npos) return {Obj, Prop};
    if (PropKind(Prop) != tkClass)
      throw Exception(Obj->ClassName() + "." + Prop->Name + " is not an object (in PATH '" + Path + "')");
    TObject* Value = GetObjectProp(Obj, Prop);
    if (!Value || !Value->Is<TPersistent>()) return {};
    Obj = Value;
    Pos = Dot + 1;
  }
}

// --- convert -------------------------------------------------------------------------------------------

int CmdConvert(const TCommand&, const TArgs& Args) {
  TLoadedFile File(Args.Positional[0]);
  File.SaveTo(Args.Positional[1]);
  return ExitOk;
}

// --- tree ----------------------------------------------------------------------------------------------

int CmdTree(const TCommand&, const TArgs& Args) {
  TLoadedFile File(Args.Positional[0]);
  TOutput Out(stdout);
  String Line;
  // Pre-order with an explicit stack: a hostile file may nest deeply.
  struct TItem {
    TComponent* Obj;
    int Depth;
  };
  std::vector<TItem> Stack{{File.Root(), 0}};
  while (!Stack.empty()) {
    TItem It = Stack.back();
    Stack.pop_back();
    Line.assign(size_t(It.Depth) * 2, ' ');
    Line += It.Obj->ClassName();
    Line += ' ';
    Line += It.Obj->Name().empty() ? String("(unnamed)") : It.Obj->Name();
    String Name = GetPropertyText(It.Obj, "DataName");
    if (!Name.empty()) {
      Line += '\t';
      AppendTsvField(Line, Name);
    }
    Line += '\n';
    Out << Line;
    for (int I = It.Obj->GetComponentCount() - 1; I >= 0; --I)
      Stack.push_back({It.Obj->ComponentAt(I), It.Depth + 1});
  }
  Out.Flush();
  return ExitOk;
}

// --- get and set ---------------------------------------------------------------------------------------

int CmdGet(const TCommand&, const TArgs& Args) {
  TLoadedFile File(Args.Positional[0]);
  TComponent* Obj = ResolveRef(File.Root(), Args.Positional[1]);
  const String& Path = Args.Positional[2];
  ResolvePath(Obj, Path);  // a name that is no property is an error, not an empty text
  TOutput Out(stdout);
  Out << GetPropertyText(Obj, Path) << '\n';
  Out.Flush();
  return ExitOk;
}

int CmdSet(const TCommand&, const TArgs& Args) {
  const String& FileName = Args.Positional[0];
  const String& Path = Args.Positional[2];
  const String& Text = Args.Positional[3];
  String OutName = Args.Value("-o", FileName);
  TLoadedFile File(FileName);
  TComponent* Obj = ResolveRef(File.Root(), Args.Positional[1]);
  TPathTarget Target = ResolvePath(Obj, Path);
  if (!Target.Object) throw Exception("cannot write " + Path + ": an object on the way is empty");
  if (!Target.Prop->HasWriter)
    throw Exception(Target.Object->ClassName() + "." + Target.Prop->Name + " is read-only");
  const TTypeInfo* Type = Target.Prop->PropType;
  // An identifier that the enumeration lacks would leave an invalid value behind.
  if (PropKind(Target.Prop) == tkEnumeration && GetEnumValue(Type, Text) < 0)
    throw Exception("'" + Text + "' is not a value of " + Type->Name());
  SetPropertyText(Obj, Path, Text);
  File.SaveTo(OutName);
  return ExitOk;
}
