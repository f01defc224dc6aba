// The data module's two filters, and where the program finds the book its stored form names.
#include "sample/Unit3.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "accounting/FiscCls.h"
#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"

// Decides which objects pass the two selectors and rewrites the path of the book inside the stored
// form. DataModule3Text takes the path out of the text, prefers a copy found near the program, and
// puts the result back; taking out and putting back both rely on FindDataFile for the bounds of
// the quoted value. The rewriting has to come before the data module is created, because the book
// is loaded while the module is read.
TDataModule3* DataModule3 = nullptr;

TClass TDataModule3::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TDataModule3>()
          .Field("RootSelector1", &TDataModule3::RootSelector1)
          .Field("DataSelector1", &TDataModule3::DataSelector1)
          .Field("DataSelector2", &TDataModule3::DataSelector2)
          .Method("DataSelector1FilterItem", &TDataModule3::DataSelector1FilterItem)
          .Method("DataSelector2FilterItem", &TDataModule3::DataSelector2FilterItem)
          .Build();
  return &Info;
}

void TDataModule3::DataSelector1FilterItem(TObject*, TObject* Data, bool& Accept) {
  // Accept is only ever lowered, so the caller's value stands for the rest, null included; the
  // second filter turns null down.
  if (Data && Data->Is<TAllotNote>()) Accept = false;
}

void TDataModule3::DataSelector2FilterItem(TObject*, TObject* Data, bool& Accept) {
  if (!Data || !Data->Is<TAllotNote>()) Accept = false;
}

namespace {
constexpr std::string_view DataFileKey = "DataFile = '";

// The quoted value after the key: [Begin, End) inside FormText, End at the closing quote. The
// stored form writes a plain path, so a doubled quote is the only escape to expect.
bool FindDataFile(std::string_view FormText, size_t& Begin, size_t& End) {
  size_t Key = FormText.find(DataFileKey);
  if (Key == std::string_view::npos) return false;
  Begin = Key + DataFileKey.size();
  for (size_t I = Begin; I < FormText.size(); ++I) {
    if (FormText[I] == '\r' || FormText[I] == '\n') return false;
    if (FormText[I] != '\'') continue;
    // In 'a''b' the scan steps over the pair and ends at the last quote.
    if (I + 1 < FormText.size() && FormText[I + 1] == '\'') {
      ++I;
      continue;
    }
    End = I;
    return true;
  }
  return false;
}

String ProgramFolder() {
  char Buffer[PATH_MAX];
  ssize_t N = readlink("/proc/self/exe", Buffer, sizeof Buffer);
  // readlink cuts a long path without an error, so a completely filled buffer is treated as a
  // failure.
  if (N <= 0 || size_t(N) >= sizeof Buffer) return "";
  return ExtractFilePath(String(Buffer, size_t(N)));
}
}  // namespace

String WithDataFile(std::string_view FormText, const String& DataFile) {
  size_t Begin = 0, End = 0;
  std::string Encoded;
  // Encoded is needed only for the test. A line break is refused because FindDataFile stops at one
  // and could not find the value again.
  if (!FindDataFile(FormText, Begin, End) || !TryCp932Encode(DataFile, Encoded) ||
      DataFile.find_first_of("\r\n") != String::npos)
    return String(FormText);
  String Quoted;
  for (char C : DataFile) {
    Quoted += C;
    if (C == '\'') Quoted += C;
  }
  return String(FormText.substr(0, Begin)) + Quoted + String(FormText.substr(End));
}

String ResolveDataFile(const String& Stored) {
  String Folder = ProgramFolder();
  if (!Folder.empty() && !Stored.empty()) {
    // ExtractFilePath keeps the final slash, so /opt/bin/app leads to /opt/bin/../share/kiv/ and
    // the stored file name.
    String Own = Folder + "../share/kiv/" + ExtractFileName(Stored);
    if (FileExists(Own)) return Own;
  }
  return Stored;
}

namespace {
constexpr const char* NotABook = "帳簿 (TAccountBook) ではありません: %s のデータです";

// The class of the root object a data file stores, from its first bytes ("" when they do not
// tell): the first line of the text form, or the stream inside the resource form.
String StoredRootClass(const String& FileName) {
  if (!FileExists(FileName)) return "";
  std::string Head(512, '\0');
  {
    TFileStream File(FileName, fmOpenRead);
    Head.resize(size_t(File.Read(Head.data(), int64_t(Head.size()))));
  }
  std::string_view H = Head;
  if (ExtractFileExt(FileName) == ".txt") {
    // "object Name: Class" (or "inherited"); the class is the word after the colon.
    size_t Colon = H.find(':'), End = H.find_first_of("\r\n");
    if (Colon == std::string_view::npos || Colon > End) return "";
    size_t B = H.find_first_not_of(' ', Colon + 1);
    size_t E = B == std::string_view::npos ? B : H.find_first_of(" \r\n", B);
    return B == std::string_view::npos || E == std::string_view::npos ? "" : String(H.substr(B, E - B));
  }
  // 0xFF, the type (2 bytes), the name and its zero, flags (2), length (4), then "TPF0".
  if (H.size() < 3 || uint8_t(H[0]) != 0xFF) return "";
  size_t Zero = H.find('\0', 3);
  if (Zero == std::string_view::npos) return "";
  size_t At = Zero + 1 + 6;
  if (H.substr(At, 4) != "TPF0") return "";
  At += 4;
  if (At < H.size() && (uint8_t(H[At]) & 0xF0) == 0xF0) return "";  // a prefix: not a data file
  if (At >= H.size() || At + 1 + uint8_t(H[At]) > H.size()) return "";
  return String(H.substr(At + 1, uint8_t(H[At])));
}

// The object named Name in the tree below Root (Root itself included), nearest the root first,
// names compared as the reader compares them.
TComponent* FindByName(TComponent* Root, const String& Name) {
  std::vector<TComponent*> Level{Root};
  while (!Level.empty()) {
    std::vector<TComponent*> Next;
    for (TComponent* C : Level) {
      if (SameText(C->Name(), Name)) return C;
      for (int I = 0; I < C->GetComponentCount(); ++I) Next.push_back(C->ComponentAt(I));
    }
    Level.swap(Next);
  }
  return nullptr;
}

// A stored reference to an object of the book, as read.
struct TStoredReference {
  TDataSelector* Selector;
  String Text;  // "Owner.Name" as stored
};

// Why a stored reference "A.B" holds nothing: the book lacks A, or A lacks B; looked for by the
// name B alone (ByName), the book lacks B.
String WhyUnresolved(TRootSelector* Book, const String& Text, bool ByName) {
  size_t Dot = Text.find('.');
  if (ByName)
    return "帳簿に " + (Dot == String::npos ? Text : Text.substr(Dot + 1)) +
           " という名前のオブジェクトがありません";
  String Owner = Dot == String::npos ? String() : Text.substr(0, Dot);
  String Name = Dot == String::npos ? Text : Text.substr(Dot + 1);
  TComponent* Found = Owner.empty() ? nullptr : FindByName(Book->Data(), Owner);
  if (!Owner.empty() && !Found) return "帳簿に " + Owner + " がありません";
  if (Found && !FindByName(Found, Name)) return Owner + " は " + Name + " を持っていません";
  return "帳簿に " + Name + " がありません";
}
}  // namespace

String ReadDataModule3(TDataModule3* Module, std::string_view FormText, const String& Book) {
  const String FormFile = "Unit3.txt";
  TMemoryStream Text(StoredTextAsCp932(FormText)), Binary;
  Text.SetSourceName(FormFile);
  ObjectTextToBinary(Text, Binary);
  Binary.SetPosition(0);
  Binary.SetSourceName(FormFile);
  TReader Reader(Binary);
  TRootSelector* Root = nullptr;
  // An error says where, as the book's reading warnings do; one the book's load raised names the
  // book itself.
  Reader.OnError = [&](TReader* R, const String& Message, bool&) {
    TReadErrorPlace Where = R->ErrorPlace();
    if (Where.PropertyName == "Active" && Root) throw EReadError(Root->DataFile() + ": " + Message);
    throw EReadError(ReadErrorText(Where, Message));
  };
  std::vector<TStoredReference> References;
  Reader.OnValue = [&](TObject* Instance, PPropInfo Prop, String& Value) {
    if (auto* R = DynCast<TRootSelector>(Instance); R && Prop->Name == "DataFile") {
      Root = R;
      Value = Book.empty() ? ResolveDataFile(Value) : Book;
      // Another kind of tree would leave every binding empty, and its every property would be a
      // warning of its own: one error says what the file holds, before any of it is read.
      String Class = StoredRootClass(Value);
      if (TClass C = Class.empty() ? nullptr : GetClass(Class);
          C && !C->InheritsFrom(TAccountBook::StaticClass()))
        throw EReadError(Value + ": " + Format(NotABook, Class));
      return;
    }
    auto* Selector = DynCast<TDataSelector>(Instance);
    if (!Selector || Prop->Name != "Data" || Prop->PropType->Kind != tkClass) return;
    References.push_back({Selector, Value});
    if (Book.empty() || !Root || !Root->Data()) return;
    // Another book: the object of the stored name wherever this book has it.
    size_t Dot = Value.rfind('.');
    TComponent* Found = FindByName(Root->Data(), Dot == String::npos ? Value : Value.substr(Dot + 1));
    Value = !Found ? String() : Found->Owner() ? Found->Owner()->Name() + "." + Found->Name() : Found->Name();
  };
  Reader.ReadRootComponent(Module);
  CheckFieldsFilled(Module, FormFile);
  // Both filters decide by class alone: the tree passes over an account's journal lines whole,
  // and the grid takes them whole.
  Module->DataSelector1->FilterByClass = true;
  Module->DataSelector2->FilterByClass = true;

  // Nothing more to say of a book that is not there or did not load: its own box said why.
  if (!Root || !Root->Data()) return "";

  String Problems;
  for (const TStoredReference& R : References) {
    if (R.Selector->Data()) continue;
    // In another book, only the top of the chain must be found: below it the user picks.
    if (!Book.empty() && R.Selector->ParentSelector() != Root) continue;
    Problems +=
        "\n" + R.Selector->Name() + ".Data = " + R.Text + ": " + WhyUnresolved(Root, R.Text, !Book.empty());
  }
  if (Problems.empty()) return "";
  return FormFile + " の参照が " + Root->DataFile() + " で解決できません:" + Problems;
}
