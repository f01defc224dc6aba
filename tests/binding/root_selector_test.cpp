// The root selector and its data files: both forms saved and read back, copies of one file, what
// selectors and links below see when the tree goes by any path, saving that never loses the old
// file, and a data module whose stored form loads a file and points a selector into it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "binding/Kiv.h"
#include "platform/streams/Streams.h"
#include "tests/support/DataProbes.h"
#include "tests/support/ScratchFiles.h"

namespace {
enum TRsKind { rkPlain, rkDebit, rkCredit };
}  // namespace
const TTypeInfo* TypeInfoFor(TypeTag<TRsKind>) {
  static const TTypeInfo I = EnumTypeInfo("TRsKind", {"rkPlain", "rkDebit", "rkCredit"});
  return &I;
}
namespace {

// The root of a test file.
class TRsBook : public TDataObject {
  KIV_CLASS(TRsBook, TDataObject)
 public:
  explicit TRsBook(TComponent* AOwner) : TDataObject(AOwner) {}
  String FTitle;
};
TClass TRsBook::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TRsBook>().Property("Title", &TRsBook::FTitle).Build();
  return &Info;
}

// Folders and leaves alike: a value of each stored kind and one reference.
class TRsItem : public TDataObject {
  KIV_CLASS(TRsItem, TDataObject)
 public:
  explicit TRsItem(TComponent* AOwner, const char* Label = "") : TDataObject(AOwner) { SetDataName(Label); }
  int32_t FCount = 0;
  Currency FAmount;
  TDateTime FWhen;
  double FRatio = 0;
  TRsKind FKind = rkPlain;
  String FNote;
  TDataObject* FLink = nullptr;
  void SetLink(TDataObject* V) { SetConstraintRef(FLink, V); }
};
TClass TRsItem::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TRsItem>()
                                     .Property("Count", &TRsItem::FCount)
                                     .Property("Amount", &TRsItem::FAmount)
                                     .Property("When", &TRsItem::FWhen)
                                     .Property("Ratio", &TRsItem::FRatio)
                                     .Property("Kind", &TRsItem::FKind)
                                     .Default(rkPlain)
                                     .Property("Note", &TRsItem::FNote)
                                     .Property("Link", &TRsItem::FLink, &TRsItem::SetLink)
                                     .Build();
  return &Info;
}

// A data module with a published filter method, as an application's would be.
class TRsModule : public TDataModule {
  KIV_CLASS(TRsModule, TDataModule)
 public:
  explicit TRsModule(TComponent* AOwner) : TDataModule(AOwner) {}
  void FilterItems(TObject* Sender, TObject* Data, bool& Accept) {
    Filtered.push_back({Sender, Data});
    Accept = static_cast<TDataObject*>(Data)->DataName() != "hidden";
  }
  std::vector<std::pair<TObject*, TObject*>> Filtered;
};
TClass TRsModule::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TRsModule>().Method("FilterItems", &TRsModule::FilterItems).Build();
  return &Info;
}

std::vector<String> Messages;
void CaptureMessage(TMessageKind, const String& Text) {
  Messages.push_back(Text);
}

using scratch::Listing;
using scratch::Slurp;
using scratch::Spit;

// A stored value exactly, whatever its kind; a reference as the referred name and whether it lies
// in the tree of Root.
String StoredText(TDataObject* O, PPropInfo P, TComponent* Root) {
  if (PropKind(P) == tkClass) {
    auto* Ref = DynCast<TDataObject>(GetObjectProp(O, P));
    if (!Ref) return "none";
    return Ref->Name() + (Ref->IsOwnedBy(Root) ? "@tree" : "@elsewhere");
  }
  if (PropKind(P) == tkFloat) {
    char Buf[64];
    if (P->PropType->FloatType == ftCurr)
      std::snprintf(Buf, sizeof Buf, "%lld", static_cast<long long>(GetCurrProp(O, P).Scaled()));
    else
      std::snprintf(Buf, sizeof Buf, "%.21Lg", GetFloatProp(O, P));
    return Buf;
  }
  bool IsObject;
  return PropValueToStr(O, P, IsObject);
}

// Class, name, the values of every writable property, and the owned objects in order, indented.
void Describe(TDataObject* O, TComponent* Root, int Depth, String& Out) {
  Out += String(size_t(Depth) * 2, ' ') + O->ClassName() + " '" + O->Name() + "'";
  for (PPropInfo P : GetPropInfos(O->ClassType()))
    if (P->HasWriter && P->Name != "Name") Out += " " + P->Name + "=" + StoredText(O, P, Root);
  Out += "\n";
  for (int I = 0; I < O->GetDataCount(); ++I) Describe(O->GetDatas(I), Root, Depth + 1, Out);
}
String Describe(TDataObject* Root) {
  String Out;
  if (Root) Describe(Root, Root, 0, Out);
  return Out;
}

TRsItem* Child(TDataObject* O, int Index) {
  return static_cast<TRsItem*>(O->GetDatas(Index));
}

class RootSelector : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterDataClasses({TRsBook::StaticClass(), TRsItem::StaticClass(), TLockProbe::StaticClass()});
    RegisterLockConstraint();
  }
  static void TearDownTestSuite() {
    UnregisterDataClasses({TRsBook::StaticClass(), TRsItem::StaticClass(), TLockProbe::StaticClass()});
  }
  void SetUp() override {
    Messages.clear();
    OldSink = MessageSink;
    MessageSink = CaptureMessage;
    SilentReadError = true;
    Form = new TComponent(nullptr);
    Root = new TRootSelector(Form);
    Root->SetName("RootSelector1");
  }
  void TearDown() override {
    Form->Destroy();
    MessageSink = OldSink;
    SilentReadError = false;
  }

  // book
  //   folder1: a (amount, date, ratio, kind, a note with a quote and a line break; refers to b
  //            inside folder1), b (refers to folder2, which the root owns), a nameless line (refers
  //            to the root)
  //   folder2 (fixed, tagged): c (refers to a in the other folder)
  TRsBook* MakeBook() {
    auto* Book = new TRsBook(nullptr);
    Book->FTitle = "帳簿 2000";
    auto* F1 = new TRsItem(Book, "folder1");
    F1->FCount = 3;
    auto* A = new TRsItem(F1, "a");
    A->FAmount = Currency::FromScaled(12345000);
    A->FWhen = TDateTime(36527.5);
    A->FRatio = 0.1;
    A->FKind = rkCredit;
    A->FNote = "it's\r\nfine";
    auto* B = new TRsItem(F1, "b");
    B->FCount = -200;
    auto* Line = new TRsItem(F1, "line");
    Line->SetName("");
    auto* F2 = new TRsItem(Book, "folder2");
    F2->SetFixed(true);
    F2->SetTag(7);
    auto* C = new TRsItem(F2, "c");
    A->SetLink(B);
    B->SetLink(F2);
    Line->SetLink(Book);
    C->SetLink(A);
    return Book;
  }
  std::string Path(const char* Name) const { return Dir + "/" + Name; }
  // Saves a fresh book through a root selector of its own and answers what it looked like.
  String SaveBook(const std::string& File) {
    auto* Writer = new TRootSelector(nullptr);
    Writer->SetData(MakeBook());
    Writer->SaveToFile(File);
    String Shape = Describe(Writer->Data());
    Writer->Destroy();
    return Shape;
  }

  scratch::TScratchDir Scratch{"kiv-binding"};
  std::string Dir = Scratch.Path;
  TMessageSink OldSink = nullptr;
  TComponent* Form = nullptr;
  TRootSelector* Root = nullptr;
};

TEST_F(RootSelector, TreeSavedInEachFormReadsBackTheSame) {
  struct Case {
    const char* File;
    bool Text;
  };
  // Only a name ending exactly in ".txt" holds the text form.
  const Case Cases[] = {
      {"book.txt", true}, {"book.TXT", false}, {"book.kiv", false}, {"book", false}, {"book.txt.kiv", false}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.File);
    String Before = SaveBook(Path(K.File));  // the original tree is gone before reading
    std::string Bytes = Slurp(Path(K.File));
    if (K.Text) {
      EXPECT_EQ(Bytes.rfind("object ", 0), 0u);
    } else {
      ASSERT_GE(Bytes.size(), 3u);
      EXPECT_EQ(Bytes.substr(0, 3), std::string("\xFF\x0A\x00", 3));
    }
    Root->LoadFromFile(Path(K.File));
    EXPECT_EQ(Root->DataFile(), Path(K.File));
    EXPECT_EQ(Describe(Root->Data()), Before);
    EXPECT_EQ(Describe(Root->Data()).find("@elsewhere"), String::npos);
  }
  // How the references were written: the owner's identifier and the name for an object deeper
  // down, the name alone for one the root owns, "Owner" for the root itself.
  Root->LoadFromFile(Path("book.txt"));
  TDataObject* Book = Root->Data();
  TRsItem* F1 = Child(Book, 0);
  TRsItem* F2 = Child(Book, 1);
  std::string Text = Slurp(Path("book.txt"));
  EXPECT_NE(Text.find("Link = " + F1->Name() + "." + Child(F1, 1)->Name() + "\r\n"), std::string::npos);
  EXPECT_NE(Text.find("Link = " + F2->Name() + "\r\n"), std::string::npos);
  EXPECT_NE(Text.find("Link = Owner\r\n"), std::string::npos);
  EXPECT_NE(Text.find("    object TRsItem\r\n"), std::string::npos);  // the nameless line
  EXPECT_EQ(Child(F2, 0)->FLink, Child(F1, 0));
  EXPECT_EQ(Child(F1, 2)->FLink, Book);
}

TEST_F(RootSelector, TheCopyReadFirstWinsTheDottedReferencesOfTheSecond) {
  SaveBook(Path("book.kiv"));
  auto* Second = new TRootSelector(Form);
  Root->LoadFromFile(Path("book.kiv"));
  Second->LoadFromFile(Path("book.kiv"));
  TDataObject* First = Root->Data();
  TDataObject* Copy = Second->Data();
  ASSERT_NE(Copy, First);
  EXPECT_EQ(Copy->Name(), First->Name());
  TRsItem* CopyA = Child(Child(Copy, 0), 0);
  TRsItem* CopyB = Child(Child(Copy, 0), 1);
  TRsItem* CopyC = Child(Child(Copy, 1), 0);
  // Written with ".": found through the global lookup, which answers the earliest object.
  EXPECT_EQ(CopyA->FLink, Child(Child(First, 0), 1));
  EXPECT_EQ(CopyC->FLink, Child(Child(First, 0), 0));
  // Written as a name the root owns, or as "Owner": resolved inside the copy.
  EXPECT_EQ(CopyB->FLink, Child(Copy, 1));
  EXPECT_EQ(Child(Child(Copy, 0), 2)->FLink, Copy);
  // The first copy going leaves the second with no reference into it.
  Root->Destroy();
  Root = nullptr;
  EXPECT_EQ(CopyA->FLink, nullptr);
  EXPECT_EQ(CopyC->FLink, nullptr);
}

// A chain below the root, with a link on each selector that reads its text at every pass: every
// path by which the tree goes leaves nothing that reads a freed object (ASan watches).
class RootChain : public RootSelector {
 protected:
  void SetUp() override {
    RootSelector::SetUp();
    SaveBook(Path("book.kiv"));
    Root->LoadFromFile(Path("book.kiv"));
    Folder = new TDataSelector(Form);
    Folder->SetParentSelector(Root);
    Leaf = new TDataSelector(Form);
    Leaf->SetParentSelector(Folder);
    for (TCustomDataSelector* S : std::vector<TCustomDataSelector*>{Root, Folder, Leaf}) {
      auto* L = new TPropertyDataViewLink(nullptr);
      L->SetPropertyName("DataName");
      L->OnDataChange = [this, L](TObject*) {
        bool HasObject;
        Shown.push_back(L->GetDisplayText(HasObject));
      };
      L->SetSelector(S);
      Links.push_back(L);
    }
    Hold();
  }
  void TearDown() override {
    for (TDataViewLink* L : Links) L->Destroy();
    RootSelector::TearDown();
  }
  // Points the selectors at folder1 and its b.
  void Hold() {
    Folder->SetData(Child(Root->Data(), 0));
    Leaf->SetData(Child(Folder->Data(), 1));
    Shown.clear();
  }
  void ExpectEmptyBelow() {
    EXPECT_EQ(Folder->Data(), nullptr);
    EXPECT_EQ(Leaf->Data(), nullptr);
    for (TPropertyDataViewLink* L : {Links[1], Links[2]}) {
      bool HasObject = true;
      EXPECT_EQ(L->GetDisplayText(HasObject), "");
      EXPECT_FALSE(HasObject);
    }
  }
  TDataSelector* Folder = nullptr;
  TDataSelector* Leaf = nullptr;
  std::vector<TPropertyDataViewLink*> Links;
  std::vector<String> Shown;
};

TEST_F(RootChain, ALoadThatReplacesTheTree) {
  Root->LoadFromFile(Path("book.kiv"));
  ExpectEmptyBelow();
  // One pass ran after the load: the root shows its new tree, the others nothing.
  EXPECT_EQ(Shown, (std::vector<String>{"", "", ""}));
  EXPECT_NE(Root->Data(), nullptr);
  Hold();
  Root->NotifyUpdate();
  EXPECT_EQ(Shown, (std::vector<String>{"", "folder1", "b"}));
}

TEST_F(RootChain, ALoadThatFailsAfterTheOldTreeWasFreed) {
  struct Case {
    const char* File;
    std::string Bytes;
    String Error;
  };
  const Case Cases[] = {
      {"bad.kiv", "not a resource", "不正なｽﾄﾘｰﾑ ﾌｫｰﾏｯﾄ"},
      {"bad.txt", "object X: TRsItem\r\n  Count = @\r\nend\r\n", "不正なﾌﾟﾛﾊﾟﾃｨの値です"},
      {"stranger.txt", "object X: TNoSuchClass\r\nend\r\n", "ｸﾗｽ TNoSuchClass が見つかりません"},
      {"selector.txt", "object X: TDataSelector\r\nend\r\n", RtlMsg::InvalidCast},  // not a data object
      {"cut.kiv", Slurp(Path("book.kiv")).substr(0, 60), "ｽﾄﾘｰﾑからの読み込みｴﾗｰ"},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.File);
    Spit(Path(K.File), K.Bytes);
    String Error = "none";
    try {
      Root->LoadFromFile(Path(K.File));
    } catch (const Exception& E) {
      Error = E.Message();
    }
    EXPECT_EQ(Error, K.Error);
    EXPECT_EQ(Root->Data(), nullptr);
    EXPECT_EQ(Root->DataFile(), Path("book.kiv"));  // the name of the last file that loaded
    ExpectEmptyBelow();
    EXPECT_EQ(Shown, (std::vector<String>{"", "", ""}));  // the pass that shows the loss
    Root->LoadFromFile(Path("book.kiv"));
    Hold();
  }
  EXPECT_THROW(Root->LoadFromFile(Path("selector.txt")), EInvalidCast);
  EXPECT_EQ(Form->GetComponentCount(), 3);  // the selector read is discarded, not left around
}

TEST_F(RootChain, DeactivationAndDestructionOfTheRootSelector) {
  // Activating reads the file again, replacing the tree; deactivating frees it. Each runs a pass
  // in which everything below drops its data.
  Root->SetActive(true);
  EXPECT_TRUE(Root->Active());
  ExpectEmptyBelow();
  EXPECT_EQ(Shown, (std::vector<String>{"", "", ""}));
  Hold();
  Root->SetActive(false);
  EXPECT_EQ(Root->Data(), nullptr);
  ExpectEmptyBelow();
  EXPECT_EQ(Shown, (std::vector<String>{"", "", ""}));
  // Inside a form designer deactivating keeps the tree.
  Root->SetActive(true);
  Hold();
  Root->SetDesigning(true);
  Root->SetActive(false);
  Root->SetDesigning(false);
  EXPECT_FALSE(Root->Active());
  ASSERT_NE(Root->Data(), nullptr);
  EXPECT_EQ(Leaf->Data()->DataName(), "b");
  EXPECT_TRUE(Shown.empty());

  // Destroying the root selector frees its tree; the selectors below are left without parent and
  // without data, and their next pass reads nothing.
  Root->LoadFromFile(Path("book.kiv"));
  Hold();
  Root->Destroy();
  Root = nullptr;
  EXPECT_EQ(Folder->ParentSelector(), nullptr);
  EXPECT_EQ(Links[0]->Selector(), nullptr);
  ExpectEmptyBelow();
  Shown.clear();
  Folder->NotifyUpdate();
  EXPECT_EQ(Shown, (std::vector<String>{"", ""}));
}

TEST_F(RootChain, ARefusedFreeOfTheOldTreeKeepsEverything) {
  // A deny-delete reference from outside the tree to its root.
  auto* Outside = new TRsBook(nullptr);
  auto* Lock = new TLockProbe(Outside);
  Lock->SetTarget(Root->Data());
  TDataObject* Book = Root->Data();
  EXPECT_THROW(Root->LoadFromFile(Path("book.kiv")), EDataObjectError);
  EXPECT_THROW(Root->SetActive(true), EDataObjectError);  // active, then the load is refused
  EXPECT_EQ(Root->Data(), Book);
  EXPECT_EQ(Leaf->Data(), Child(Child(Book, 0), 1));
  EXPECT_TRUE(Root->Active());
  EXPECT_THROW(Root->SetActive(false), EDataObjectError);
  EXPECT_EQ(Root->Data(), Book);

  // Destroyed all the same: the selector's teardown completes, the tree goes unchecked (the lock
  // loses its reference), and the refusal is raised once the selector is gone.
  EXPECT_THROW(Root->Destroy(), EDataObjectError);
  Root = nullptr;
  EXPECT_EQ(Lock->FTarget, nullptr);
  ExpectEmptyBelow();
  Outside->Destroy();
}

// A deny-delete reference from outside to an object inside the tree does not stop its Free: the
// tree goes and the refusal comes out of its destruction. The selectors below are shown the loss
// before the error leaves, whether a load or the deactivation freed the tree.
TEST_F(RootChain, ATreeFreedUnderALateRefusalRunsThePass) {
  for (bool ByLoad : {true, false}) {
    SCOPED_TRACE(ByLoad ? "load" : "deactivation");
    Root->SetActive(true);
    Hold();
    auto* Outside = new TRsBook(nullptr);
    auto* Lock = new TLockProbe(Outside);
    Lock->SetTarget(Leaf->Data());
    try {
      if (ByLoad)
        Root->LoadFromFile(Path("book.kiv"));
      else
        Root->SetActive(false);
      ADD_FAILURE() << "no refusal";
    } catch (const EConstraintError& E) {
      EXPECT_EQ(E.Message(), "参照制約エラー");
    }
    EXPECT_EQ(Root->Data(), nullptr);
    EXPECT_EQ(Lock->FTarget, nullptr);
    ExpectEmptyBelow();
    EXPECT_EQ(Shown, (std::vector<String>{"", "", ""}));
    Outside->Destroy();
    Root->SetActive(false);
  }
}

TEST_F(RootSelector, MissingFilesParentsAndSavingWithoutData) {
  // A missing file, or none named, is told, not raised; the selector is active without data.
  for (const String& Name : {String(), Path("missing.kiv")}) {
    auto* S = new TRootSelector(Form);
    S->SetDataFile(Name);
    Messages.clear();
    S->SetActive(true);
    EXPECT_TRUE(S->Active());
    EXPECT_EQ(S->Data(), nullptr);
    EXPECT_EQ(Messages, (std::vector<String>{"ファイルが見つかりません:" + Name}));
  }
  // A loaded tree stays loaded.
  SaveBook(Path("book.kiv"));
  Root->LoadFromFile(Path("book.kiv"));
  TDataObject* Book = Root->Data();
  Root->LoadFromFile(Dir);  // a folder is no file
  EXPECT_EQ(Root->Data(), Book);
  EXPECT_EQ(Root->DataFile(), Path("book.kiv"));
  EXPECT_EQ(Messages.size(), 2u);

  auto* Other = new TDataSelector(Form);
  Other->SetName("Other");
  try {
    Root->SetParentSelector(Other);
    ADD_FAILURE();
  } catch (const EKivComponentError& E) {
    EXPECT_EQ(E.Message(), "RootSelectorにParentを設定することは出来ません");
  }
  EXPECT_NO_THROW(Root->SetParentSelector(nullptr));
  EXPECT_EQ(Root->ParentSelector(), nullptr);
  EXPECT_EQ(Other->ChildSelectorCount(), 0);

  auto* Empty = new TRootSelector(Form);
  try {
    Empty->SaveToFile(Path("none.kiv"));
    ADD_FAILURE();
  } catch (const EKivComponentError& E) {
    EXPECT_EQ(E.Message(), "オブジェクトがありません");
  }
  EXPECT_FALSE(FileExists(Path("none.kiv")));
  // Saving changes neither the file name nor the tree.
  Root->SaveToFile(Path("copy.txt"));
  EXPECT_EQ(Root->DataFile(), Path("book.kiv"));
  EXPECT_EQ(Root->Data(), Book);
}

TEST_F(RootSelector, ErrorsInsideAReadableFileAreToldAndSkipped) {
  Spit(Path("odd.txt"),
       "object NA: TRsBook\r\n"
       "  Bogus = 1\r\n"
       "  Title = 'kept'\r\n"
       "  object NB: TRsItem\r\n"
       "    Count = 'text'\r\n"
       "    Note = 'kept too'\r\n"
       "  end\r\n"
       "end\r\n");
  SilentReadError = false;
  Root->LoadFromFile(Path("odd.txt"));
  ASSERT_NE(Root->Data(), nullptr);
  EXPECT_EQ(static_cast<TRsBook*>(Root->Data())->FTitle, "kept");
  EXPECT_EQ(Child(Root->Data(), 0)->FNote, "kept too");
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_NE(Messages[0].find("ﾌﾟﾛﾊﾟﾃｨが存在しません"), String::npos) << Messages[0];
  // Silenced, the same file loads without a word.
  SilentReadError = true;
  Messages.clear();
  Root->LoadFromFile(Path("odd.txt"));
  EXPECT_TRUE(Messages.empty());
}

// A save that fails, by any cause, raises, leaves the old file as it was and no temporary file.
TEST_F(RootSelector, AFailedSaveLeavesTheOldFile) {
  for (const char* Name : {"book.kiv", "book.txt"}) {
    SCOPED_TRACE(Name);
    SaveBook(Path(Name));
    const std::string Old = Slurp(Path(Name));
    const std::vector<std::string> Files = Listing(Dir);
    Root->LoadFromFile(Path(Name));
    auto* A = Child(Child(Root->Data(), 0), 0);

    // A text CP932 cannot hold.
    A->FNote = "smile \xF0\x9F\x98\x80";
    EXPECT_THROW(Root->SaveToFile(Path(Name)), EEncodingError);
    EXPECT_EQ(Slurp(Path(Name)), Old);
    EXPECT_EQ(Listing(Dir), Files);

    // The disk fills halfway through the new file (a file size limit holds for every user).
    A->FNote = std::string(100000, 'x');
    signal(SIGXFSZ, SIG_IGN);
    rlimit Saved;
    getrlimit(RLIMIT_FSIZE, &Saved);
    rlimit Small = Saved;
    Small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    bool Raised = false;
    try {
      Root->SaveToFile(Path(Name));
    } catch (const EWriteError&) {
      Raised = true;
    }
    setrlimit(RLIMIT_FSIZE, &Saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_TRUE(Raised);
    EXPECT_EQ(Slurp(Path(Name)), Old);
    EXPECT_EQ(Listing(Dir), Files);

    // A folder the user may not write to (the superuser may, so it is left out then).
    if (geteuid() != 0) {
      chmod(Dir.c_str(), 0555);
      EXPECT_THROW(Root->SaveToFile(Path(Name)), EFCreateError);
      chmod(Dir.c_str(), 0755);
      EXPECT_EQ(Slurp(Path(Name)), Old);
      EXPECT_EQ(Listing(Dir), Files);
    }

    // The same tree saves once nothing stands in the way, and reads back.
    Root->SaveToFile(Path(Name));
    EXPECT_EQ(Listing(Dir), Files);
    Root->LoadFromFile(Path(Name));
    EXPECT_EQ(Child(Child(Root->Data(), 0), 0)->FNote, std::string(100000, 'x'));
  }
}

// A stored data module: reading it loads the file, resolves the selector's Data written as owner
// identifier "." name, and binds the filter to the module's published method.
TEST_F(RootSelector, DataModuleLoadsItsFileAndPointsItsSelectorIntoIt) {
  auto* Writer = new TRootSelector(nullptr);
  Writer->SetData(MakeBook());
  Writer->SaveToFile(Path("book.kiv"));
  const String F1Id = Child(Writer->Data(), 0)->Name(), AId = Child(Child(Writer->Data(), 0), 0)->Name();
  Writer->Destroy();

  const String Stored =
      "object LedgerModule: TRsModule\r\n"
      "  object RootSelector1: TRootSelector\r\n"
      "    DataFile = '" +
      Path("book.kiv") +
      "'\r\n"
      "    Active = True\r\n"
      "  end\r\n"
      "  object DataSelector1: TDataSelector\r\n"
      "    OnFilterItem = FilterItems\r\n"
      "    Data = " +
      F1Id + "." + AId +
      "\r\n"
      "    ParentSelector = RootSelector1\r\n"
      "  end\r\n"
      "end\r\n";
  TMemoryStream Text(Stored);
  TMemoryStream Binary;
  ObjectTextToBinary(Text, Binary);
  Binary.SetPosition(0);
  auto* Module = new TRsModule(nullptr);
  Binary.ReadComponent(Module);

  auto* Loaded = static_cast<TRootSelector*>(Module->FindComponent("RootSelector1"));
  auto* Sel = static_cast<TDataSelector*>(Module->FindComponent("DataSelector1"));
  ASSERT_TRUE(Loaded && Sel);
  EXPECT_TRUE(Loaded->Active());
  ASSERT_NE(Loaded->Data(), nullptr);
  EXPECT_EQ(Loaded->DataFile(), Path("book.kiv"));
  EXPECT_EQ(Sel->ParentSelector(), Loaded);
  TDataObject* A = Child(Child(Loaded->Data(), 0), 0);
  EXPECT_EQ(Sel->Data(), A);
  EXPECT_EQ(GetPropertyText(Sel, "OnFilterItem"), "FilterItems");
  // The filter that ran is the module's own method, asked about the selector's data.
  ASSERT_FALSE(Module->Filtered.empty());
  EXPECT_EQ(Module->Filtered.back(), (std::pair<TObject*, TObject*>{Sel, A}));
  // And it keeps deciding: navigation among the root's objects passes over a hidden one.
  Child(Loaded->Data(), 0)->SetDataName("hidden");
  EXPECT_EQ(Sel->GetFirst(), Child(Loaded->Data(), 1));
  EXPECT_TRUE(Messages.empty());
  Module->Destroy();
}

}  // namespace
