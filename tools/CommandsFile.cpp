// The commands that work on any data file: convert, tree, get and set; and what every command
// shares to reach a file's objects: loading through a root selector, REF names and property paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "platform/rtl/Cp932.h"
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

// The root selector tells a missing name from one that names no file (a folder, a pipe, a
// device) and opens neither, so its words become the error.
TLoadedFile::TLoadedFile(const String& FileName) : FFileName(FileName) {
  MessageSink = ToolMessageSink;
  ReadingErrorSink = ToolReadingError;
  GLastInformation.clear();
  int WarningsBefore = GWarningCount;
  FSelector = new TRootSelector(nullptr);
  try {
    FSelector->LoadFromFile(FileName);
  } catch (const Exception& E) {
    ReportHiddenWarnings();
    DestroySelector(FSelector);
    throw Exception(FileName + ": " + E.Message());
  }
  ReportHiddenWarnings();
  FWarnings = GWarningCount - WarningsBefore;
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

void TLoadedFile::RefuseLossyWrite(const TArgs& Args) const {
  if (FWarnings == 0 || Args.Has(IgnoreReadErrors)) return;
  throw Exception(FFileName + ": the read reported " + IntToStr(FWarnings) + " reading warning" +
                  (FWarnings == 1 ? "" : "s") + ", so what it skipped would be lost; nothing is written (" +
                  IgnoreReadErrors + " writes what was read)");
}

namespace {
// The system's reason for a failed write ("File too large"), taken before anything else can set
// errno; the streams keep it for their write errors.
String WithReason(const String& Message, const Exception& E) {
  int Err = errno;
  bool FileError = dynamic_cast<const EWriteError*>(&E) || dynamic_cast<const EFCreateError*>(&E);
  return FileError && Err ? Message + " (" + std::strerror(Err) + ")" : Message;
}
}  // namespace

void TLoadedFile::SaveTo(const String& OutName) const {
  errno = 0;  // so that a reason given comes from this save
  try {
    FSelector->SaveToFile(OutName);
  } catch (const Exception& E) {
    throw Exception(WithReason(OutName + ": " + E.Message(), E));
  }
}

void ChangeFile(const String& FileName, const String& OutName, const TArgs& Args,
                const std::function<bool(TLoadedFile&)>& Change) {
  // Two writers of the same file at once: the second reads what the first saved.
  TFileLock Lock(FileName);
  TLoadedFile File(FileName);
  File.RefuseLossyWrite(Args);
  if (Change(File)) File.SaveTo(OutName);
}

void SaveTree(TDataObject* Root, const String& FileName) {
  // A root selector saves what it is given as its data; it is taken back before the selector goes,
  // so the tree stays with the caller.
  TRootSelector* Selector = new TRootSelector(nullptr);
  errno = 0;
  try {
    Selector->SetData(Root);
    Selector->SaveToFile(FileName);
  } catch (const Exception& E) {
    String Message = WithReason(FileName + ": " + E.Message(), E);
    Selector->SetData(nullptr);
    Selector->Destroy();
    throw Exception(Message);
  }
  Selector->SetData(nullptr);
  Selector->Destroy();
}

// --- REF and PATH ------------------------------------------------------------------------------------

TComponent* ResolveRef(TDataObject* Root, const String& Ref) {
  if (Ref.empty()) throw Exception("empty REF");
  if (SameText(Ref, "Owner")) return Root;
  size_t Dot = Ref.find('.');
  auto* Book = DynCast<TAccountBook>(Root);
  // An account by its name, code or path, where no object bears Ref as its component name.
  auto AsAccount = [&]() -> TComponent* {
    if (!Book) return nullptr;
    std::vector<TFiscSubject*> Found = FindAccounts(Book, Ref);
    if (Found.size() > 1) ResolveAccount(Book, Ref);  // raises with the candidates
    return Found.empty() ? nullptr : Found.front();
  };
  if (Dot == String::npos) {
    if (TComponent* C = Root->FindComponent(Ref)) return C;
    if (TComponent* C = FindGlobalComponent ? FindGlobalComponent(Ref) : nullptr) return C;
    if (TComponent* C = AsAccount()) return C;
    throw Exception("no object named '" + Ref + "'");
  }
  // As a stored reference: the first name anywhere, then each further name among the components
  // that the object reached so far owns directly.
  String Head = Ref.substr(0, Dot);
  TComponent* Obj = Head.empty() || !FindGlobalComponent ? nullptr : FindGlobalComponent(Head);
  if (!Obj) {
    if (TComponent* C = AsAccount()) return C;  // an account whose name holds a dot
    throw Exception("no object named '" + Head + "' (in REF '" + Ref + "')");
  }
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

static int RunConvert(const TCommand&, const TArgs& Args);

const TCommand& ConvertCommand() {
  static const TCommand Command = {
      "convert",
      "IN OUT",
      "load a data file and save it again, each form by its extension",
      "Loads IN and saves the tree to OUT. Each file's form follows its extension: \".txt\" is the\n"
      "text form, anything else the resource form. OUT is replaced only once it is complete.\n"
      "When the read of IN reported warnings (reading skips what it cannot take), nothing is\n"
      "written and the exit status is 1, unless --ignore-read-errors is given.\n",
      2,
      2,
      {{IgnoreReadErrors, nullptr, "write what was read despite reading warnings"}},
      RunConvert};
  return Command;
}

static int RunConvert(const TCommand&, const TArgs& Args) {
  TLoadedFile File(Args.Positional[0]);
  File.RefuseLossyWrite(Args);
  File.SaveTo(Args.Positional[1]);
  return ExitOk;
}

// --- tree ----------------------------------------------------------------------------------------------

static int RunTree(const TCommand&, const TArgs& Args);

const TCommand& TreeCommand() {
  static const TCommand Command = {
      "tree",
      "FILE",
      "list the objects of a data file",
      "Prints one line per object in pre-order, indented by two spaces per level: the class name,\n"
      "a space, the component name (\"(unnamed)\" when empty) and, when DataName is not empty, a TAB\n"
      "and the DataName. --depth N stops N levels below the root (1: the root's own objects);\n"
      "--no-lines leaves the journal lines out, and so a book's tree is its accounts and slips.\n",
      1,
      1,
      {{"--depth", "N", "only objects down to N levels below the root"},
       {"--no-lines", nullptr, "leave the journal lines out"}},
      RunTree};
  return Command;
}

static int RunTree(const TCommand&, const TArgs& Args) {
  int MaxDepth = int(Args.IntValue("--depth", INT32_MAX, 0, INT32_MAX));
  bool NoLines = Args.Has("--no-lines");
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
    AppendSafeText(Line, It.Obj->ClassName(), TBreaks::Spaces);
    Line += ' ';
    AppendSafeText(Line, It.Obj->Name().empty() ? String("(unnamed)") : It.Obj->Name(), TBreaks::Spaces);
    String Name = GetPropertyText(It.Obj, "DataName");
    if (!Name.empty()) {
      Line += '\t';
      AppendTsvField(Line, Name);
    }
    Line += '\n';
    Out << Line;
    if (It.Depth >= MaxDepth) continue;
    for (int I = It.Obj->GetComponentCount() - 1; I >= 0; --I)
      if (!NoLines || !It.Obj->ComponentAt(I)->Is<TAllotNote>())
        Stack.push_back({It.Obj->ComponentAt(I), It.Depth + 1});
  }
  Out.Flush();
  return ExitOk;
}

// --- get and set ---------------------------------------------------------------------------------------

static int RunGet(const TCommand&, const TArgs& Args);

const TCommand& GetCommand() {
  static const TCommand Command = {
      "get",
      "FILE REF PATH",
      "print the text of a property",
      "Prints the text of the property PATH on the object REF as a bound label shows it.\n"
      "REF: \"Owner\" is the root; \"A.B\" is the object B owned by the object A (A found by name\n"
      "anywhere, \"Owner\" for B meaning A itself); a bare name is looked for among the objects the\n"
      "root owns directly, ignoring case, then anywhere. PATH is a property name or names joined by\n"
      "\".\" through object-valued properties, such as Slip.Summary or Deprec.AcValue.\n"
      "Where a label shows the empty text, a REF or a name in PATH that names nothing is an error\n"
      "here (exit 1), so that a misspelt name is not taken for an empty value; an object-valued\n"
      "property on the way that holds none prints an empty line. Control characters of the text\n"
      "are shown as escapes (\\n, \\t, \\x1B) and a backslash as \\\\, so that the value stays on one\n"
      "line and reads back unambiguously.\n",
      3,
      3,
      {},
      RunGet};
  return Command;
}

static int RunGet(const TCommand&, const TArgs& Args) {
  TLoadedFile File(Args.Positional[0]);
  TComponent* Obj = ResolveRef(File.Root(), Args.Positional[1]);
  const String& Path = Args.Positional[2];
  ResolvePath(Obj, Path);  // a name that is no property is an error, not an empty text
  TOutput Out(stdout);
  // One line: a line break or a control character of the text shows as an escape.
  Out << SafeText(GetPropertyText(Obj, Path), TBreaks::Escape) << '\n';
  Out.Flush();
  return ExitOk;
}

static int RunSet(const TCommand&, const TArgs& Args);
static void SetValue(TLoadedFile& File, const TArgs& Args);

const TCommand& SetCommand() {
  static const TCommand Command = {
      "set",
      "FILE REF PATH TEXT",
      "write the text of a property and save",
      "Writes TEXT into the property PATH on the object REF as a bound edit does, then saves the\n"
      "tree to OUT (default: FILE). Numbers are written without thousands separators and dates as\n"
      "day counts, as an edit box takes them; a date may also be given as yyyy/mm/dd (as get prints\n"
      "it), yyyy-mm-dd, today or yesterday. A text that does not convert is an error and nothing\n"
      "is saved. REF and PATH as for `kivtool get`. A TEXT beginning with \"-\" and a digit is taken\n"
      "as text; put other texts beginning with \"-\" after \"--\". When the read of FILE reported\n"
      "warnings, nothing is saved unless --ignore-read-errors is given. Two sets of the same file\n"
      "at once take turns: the second reads what the first saved.\n",
      4,
      4,
      {{"-o", "OUT", "save to OUT instead of FILE"},
       {IgnoreReadErrors, nullptr, "save what was read despite reading warnings"}},
      RunSet};
  return Command;
}

static int RunSet(const TCommand&, const TArgs& Args) {
  const String& FileName = Args.Positional[0];
  ChangeFile(FileName, Args.Value("-o", FileName), Args, [&](TLoadedFile& File) {
    SetValue(File, Args);
    return true;
  });
  return ExitOk;
}

static void SetValue(TLoadedFile& File, const TArgs& Args) {
  const String& FileName = Args.Positional[0];
  const String& Path = Args.Positional[2];
  const String& Text = Args.Positional[3];
  TComponent* Obj = ResolveRef(File.Root(), Args.Positional[1]);
  TPathTarget Target = ResolvePath(Obj, Path);
  if (!Target.Object) throw Exception("cannot write " + Path + ": an object on the way is empty");
  if (!Target.Prop->HasWriter)
    throw Exception(Target.Object->ClassName() + "." + Target.Prop->Name + " is read-only");
  const TTypeInfo* Type = Target.Prop->PropType;
  // A date as `get` prints it, or in ISO form, goes in as the day count an edit box takes.
  String Value = Text;
  TDateTime Day;
  if (PropKind(Target.Prop) == tkFloat && Type->Name() == "TDateTime" && TryParseDate(Text, Day))
    Value = FloatToStrGeneralInvariant(Day.Value, 15);
  // An identifier that the enumeration lacks would leave an invalid value behind.
  if (PropKind(Target.Prop) == tkEnumeration && GetEnumValue(Type, Text) < 0)
    throw Exception("'" + Text + "' is not a value of " + Type->Name());
  // A value that does not convert, or that the file's code page cannot hold, is a fault of the
  // input, not of the file written.
  try {
    if (PropKind(Target.Prop) == tkString || PropKind(Target.Prop) == tkLString) Cp932Encode(Text);
    SetPropertyText(Obj, Path, Value);
  } catch (const Exception& E) {
    throw Exception(FileName + ": " + Args.Positional[1] + " " + Path + ": " + E.Message());
  }
}
