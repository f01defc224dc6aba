// The browser's data module read from its stored form, without a window: the chain of selectors on
// the sample book, the filters bound by name, a missing book, references that no longer resolve,
// and the stored form and book in the repository held to what the build embeds and kivtool makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "accounting/FiscCls.h"
#include "depreciation/Deprec.h"
#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"
#include "sample/Unit3.h"
#include "tests/support/ScratchFiles.h"
#include "tests/tools/ToolTest.h"

namespace {
using scratch::Slurp;

const String SampleBook = String(KIV_SAMPLE_DIR) + "/SampleBook.kiv";
// The copy of the book the build puts beside this test's folder, where the program looks first.
const String OwnCopy = String(KIV_BINARY_DIR) + "/bin/../share/kiv/SampleBook.kiv";

// A copy of the sample book in Dir without the object named Name.
String CopyWithout(const scratch::TScratchDir& Dir, const String& Name) {
  const String Copy = Dir.Path + "/copy.kiv";
  auto* Editor = new TRootSelector(nullptr);
  Editor->LoadFromFile(SampleBook);
  auto* Gone = DynCast<TDataObject>(FindGlobalComponent(Name));
  EXPECT_NE(Gone, nullptr) << Name;
  if (Gone) Gone->Free();
  Editor->SaveToFile(Copy);
  Editor->Destroy();
  return Copy;
}

std::vector<std::pair<TMessageKind, String>> Messages;
void CaptureMessage(TMessageKind Kind, const String& Text) {
  Messages.emplace_back(Kind, Text);
}

template <class T>
T* Part(TComponent* Module, const char* Name) {
  T* Found = DynCast<T>(Module->FindComponent(Name));
  EXPECT_NE(Found, nullptr) << Name;
  return Found;
}

class DataModule : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages.clear();
    FSavedSink = MessageSink;
    MessageSink = CaptureMessage;
  }
  void TearDown() override {
    if (Module) Module->Destroy();
    MessageSink = FSavedSink;
    EXPECT_EQ(AcBook, nullptr);
    EXPECT_EQ(PendingFixupCount(), 0u);
  }
  // The module as the program reads it, on Book (none: the stored one).
  void Read(const String& Book, std::string_view FormText = Unit3FormText) {
    Module = new TDataModule3(nullptr);
    Problems = ReadDataModule3(Module, FormText, Book);
    Root = Part<TRootSelector>(Module, "RootSelector1");
    Sel1 = Part<TDataSelector>(Module, "DataSelector1");
    Sel2 = Part<TDataSelector>(Module, "DataSelector2");
    // The module's fields are bound to its components by name.
    EXPECT_EQ(Module->RootSelector1, Root);
    EXPECT_EQ(Module->DataSelector1, Sel1);
    EXPECT_EQ(Module->DataSelector2, Sel2);
  }
  TDataModule3* Module = nullptr;
  String Problems;
  TRootSelector* Root = nullptr;
  TDataSelector *Sel1 = nullptr, *Sel2 = nullptr;

 private:
  TMessageSink FSavedSink = nullptr;
};

TEST_F(DataModule, ReadsTheBookAndChainsItsSelectorsOntoTheAssetGroupAndOneAccount) {
  Read("");
  ASSERT_TRUE(Root && Sel1 && Sel2);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Problems, "");
  EXPECT_TRUE(Root->Active());
  EXPECT_EQ(Root->DataFile(), OwnCopy);
  ASSERT_TRUE(Root->Data() && Root->Data()->Is<TAccountBook>());
  EXPECT_EQ(Sel1->ParentSelector(), Root);
  EXPECT_EQ(Sel2->ParentSelector(), Sel1);
  EXPECT_EQ(Sel1->StartPosition(), spNext);

  // DataSelector1: the asset group the ledger owns, by its stored name.
  TFiscLedger* Ledger = AcBook->GetLedger();
  ASSERT_NE(Ledger, nullptr);
  EXPECT_EQ(Sel1->Data(), Ledger->GetFiscProperty());
  ASSERT_NE(Sel1->Data(), nullptr);
  EXPECT_EQ(Sel1->Data()->Name(), "FiscProperty");
  EXPECT_EQ(Sel1->Data()->Owner(), Ledger);

  // DataSelector2: an account below another account of the group, with journal lines to show.
  auto* Account = DynCast<TFiscProperty>(Sel2->Data());
  ASSERT_NE(Account, nullptr);
  EXPECT_TRUE(Account->IsOwnedBy(Sel1->Data()));
  EXPECT_NE(Account->Owner(), Sel1->Data());
  EXPECT_EQ(Account->DataName(), "普通預金");

  // The filters are the module's methods, bound by name, and they split the group: journal lines
  // are never among DataSelector1's objects, and are all that DataSelector2 takes.
  EXPECT_EQ(GetPropertyText(Sel1, "OnFilterItem"), "DataSelector1FilterItem");
  EXPECT_EQ(GetPropertyText(Sel2, "OnFilterItem"), "DataSelector2FilterItem");
  int Lines = 0, Others = 0;
  std::function<void(TDataObject*)> Walk = [&](TDataObject* O) {
    bool IsLine = O->Is<TAllotNote>();
    (IsLine ? Lines : Others) += 1;
    EXPECT_EQ(Sel1->SelectItem(O), !IsLine) << O->ClassName() << " " << O->DataName();
    EXPECT_EQ(Sel2->SelectItem(O), IsLine) << O->ClassName() << " " << O->DataName();
    for (int I = 0; I < O->GetDataCount(); ++I) Walk(O->GetDatas(I));
  };
  Walk(Sel1->Data());
  EXPECT_GT(Lines, 100);
  EXPECT_GT(Others, 10);
  int Own = 0;
  for (int I = 0; I < Account->GetDataCount(); ++I) Own += Account->GetDatas(I)->Is<TAllotNote>();
  EXPECT_GT(Own, 10);
  std::vector<TDataObject*> Listed;
  Sel2->ForEach(TForEachProc([&](TDataObject* O) { Listed.push_back(O); }));
  EXPECT_EQ(int(Listed.size()), Own);
  // A selector keeps an object its own filter rejects while its parent's object is valid.
  Sel2->DataChanged();
  EXPECT_EQ(Sel2->Data(), Account);
}

// What the book must hold for the browser to show all it can: accounts of the plain, the
// depreciable and a derived depreciable kind, and journal lines on most of the group's accounts.
TEST_F(DataModule, TheSampleBookHoldsEveryKindOfAssetTheBrowserShows) {
  Read(SampleBook);
  ASSERT_TRUE(Sel1 && Sel1->Data());
  int Accounts = 0, WithLines = 0, Deprec = 0, Derived = 0;
  std::function<void(TDataObject*)> Walk = [&](TDataObject* O) {
    bool HasLines = false;
    for (int I = 0; I < O->GetDataCount(); ++I) {
      TDataObject* C = O->GetDatas(I);
      if (C->Is<TAllotNote>()) {
        HasLines = true;
        continue;
      }
      Walk(C);
    }
    if (O == Sel1->Data()) return;
    ++Accounts;
    WithLines += HasLines;
    Deprec += O->ClassType() == TDeprecProperty::StaticClass();
    Derived += O->Is<TDeprecProperty>() && O->ClassType() != TDeprecProperty::StaticClass();
  };
  Walk(Sel1->Data());
  EXPECT_GE(Deprec, 1);
  EXPECT_GE(Derived, 1);
  EXPECT_GT(WithLines * 2, Accounts);
}

// A book that is not there: the information box names it, nothing is selected, and the module
// is read to its end all the same.
TEST_F(DataModule, AMissingBookShowsItsNameAndLeavesEverySelectorEmpty) {
  scratch::TScratchDir Dir("browser");
  const String Missing = Dir.Path + "/なし.kiv";
  Read(Missing);
  ASSERT_TRUE(Root && Sel1 && Sel2);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].first, mkInformation);
  EXPECT_EQ(Messages[0].second, "ファイルが見つかりません:" + Missing);
  EXPECT_TRUE(Root->Active());
  EXPECT_EQ(Root->Data(), nullptr);
  EXPECT_EQ(Sel1->Data(), nullptr);
  EXPECT_EQ(Sel2->Data(), nullptr);
  EXPECT_EQ(Sel2->ParentSelector(), Sel1);
  // The stored references found nothing to resolve against: they wait for a later stream, and go
  // with the module.
  EXPECT_EQ(PendingFixupCount(), 2u);
}

// The sample book without DataSelector2's account, or without the account that owns it: the
// selector is left without an object, the rest of the chain stands, and the one box says which
// reference and why.
TEST_F(DataModule, AReferenceThatNoLongerResolvesIsToldWithWhy) {
  String AccountName, OwnerName, Stored;
  {
    Read("");
    ASSERT_TRUE(Sel2 && Sel2->Data());
    AccountName = Sel2->Data()->Name();
    OwnerName = Sel2->Data()->Owner()->Name();
    Stored = OwnerName + "." + AccountName;
    Module->Destroy();
    Module = nullptr;
  }
  struct TCase {
    const char* What;
    String Removed;
    String Why;
    size_t Pending;  // the owner gone, the reference waits for a stream that has it
  };
  for (const TCase& C :
       {TCase{"the account", AccountName, OwnerName + " は " + AccountName + " を持っていません", 0},
        TCase{"its owner", OwnerName, "帳簿に " + OwnerName + " がありません", 1}}) {
    SCOPED_TRACE(C.What);
    scratch::TScratchDir Dir("browser");
    const String Copy = CopyWithout(Dir, C.Removed);
    // The copy stored as the module's book: its references are taken as they are stored.
    const String Form = WithDataFile(Unit3FormText, Copy);
    Read("", Form);
    ASSERT_TRUE(Root && Sel1 && Sel2);
    EXPECT_TRUE(Messages.empty());
    ASSERT_NE(Root->Data(), nullptr);
    EXPECT_NE(Sel1->Data(), nullptr);
    EXPECT_EQ(Sel2->Data(), nullptr);
    EXPECT_EQ(Problems, "Unit3.txt の参照が " + Copy + " で解決できません:\nDataSelector2.Data = " + Stored +
                            ": " + C.Why);
    EXPECT_EQ(PendingFixupCount(), C.Pending);
    int Rows = 0;
    Sel2->ForEach(TForEachProc([&](TDataObject*) { ++Rows; }));
    EXPECT_EQ(Rows, 0);
    Module->Destroy();
    Module = nullptr;
  }
}

// Another book (other identifiers): the asset group is found by its name, no account is picked,
// and nothing is told. One without an asset group of that name is told.
TEST_F(DataModule, AnotherBookIsBoundByTheAssetGroupsName) {
  scratch::TScratchDir Dir("browser");
  const String Other = Dir.Path + "/seed5.kiv";
  tooltest::TRun R = tooltest::Kivtool({"sample", Other, "--slips", "50", "--seed", "5"}, Dir.Path);
  ASSERT_EQ(R.Code, 0) << R.Err;
  Read(Other);
  ASSERT_TRUE(Root && Sel1 && Sel2);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Problems, "");
  EXPECT_EQ(Root->DataFile(), Other);
  ASSERT_NE(AcBook, nullptr);
  EXPECT_EQ(Sel1->Data(), AcBook->GetLedger()->GetFiscProperty());
  EXPECT_EQ(Sel2->Data(), nullptr);
  EXPECT_EQ(PendingFixupCount(), 0u);
  Module->Destroy();
  Module = nullptr;

  // The sample book named as another keeps its stored account: the names are the same.
  Read(SampleBook);
  EXPECT_EQ(Problems, "");
  ASSERT_NE(Sel2->Data(), nullptr);
  EXPECT_EQ(Sel2->Data()->DataName(), "普通預金");
  Module->Destroy();
  Module = nullptr;

  // The text form, its asset group renamed: the group is not found, and the box says so.
  const String Text = Dir.Path + "/renamed.txt";
  R = tooltest::Kivtool({"convert", Other, Dir.Path + "/plain.txt"}, Dir.Path);
  ASSERT_EQ(R.Code, 0) << R.Err;
  String Form = Slurp(Dir.Path + "/plain.txt");
  size_t At = Form.find("object FiscProperty:");
  ASSERT_NE(At, String::npos);
  Form.replace(At, 20, "object FiscPropertx:");
  scratch::Spit(Text, Form);
  Read(Text);
  EXPECT_EQ(Root->DataFile(), Text);
  ASSERT_NE(Root->Data(), nullptr);
  EXPECT_EQ(Sel1->Data(), nullptr);
  EXPECT_EQ(Problems,
            "Unit3.txt の参照が " + Text +
                " で解決できません:\nDataSelector1.Data = N667F7495F3984875A3AD7B75AB262302.FiscProperty: "
                "帳簿に FiscProperty という名前のオブジェクトがありません");
}

// The book is set while the module is read, so any name reaches the root selector whole: long
// ones (the writer splits a string past 64 bytes over lines), quotes, Japanese. A stored name
// that long, as the writer writes it, is read whole too.
TEST_F(DataModule, TheBookIsReadWholeWhateverItsName) {
  scratch::TScratchDir Dir("browser");
  const String Long = Dir.Path + "/" + String(71, 'b') + ".kiv";
  ASSERT_GT(Long.size(), 71u);
  for (const String& Name : {Long, Dir.Path + "/it's '' here.kiv", Dir.Path + "/帳簿 2024年.kiv"}) {
    SCOPED_TRACE(Name);
    scratch::Spit(Name, Slurp(SampleBook));
    Read(Name);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Root->DataFile(), Name);
    EXPECT_NE(Sel2->Data(), nullptr);
    Module->Destroy();
    Module = nullptr;
  }

  // The module written with the long name by the writer, then read as the stored one.
  Read(SampleBook);
  Root->SetDataFile(Long);
  TMemoryStream Binary, Text;
  Binary.WriteComponent(Module);
  Binary.SetPosition(0);
  ObjectBinaryToText(Binary, Text);
  const String Written = Cp932Decode(Text.Bytes());
  EXPECT_NE(Written.find("' +"), String::npos) << Written;
  Module->Destroy();
  Module = nullptr;
  Messages.clear();
  Read("", Written);
  EXPECT_EQ(Root->DataFile(), Long);
  EXPECT_NE(Sel2->Data(), nullptr);
}

// A name that is there but is no file says what it is; nothing is read and the module stands.
TEST_F(DataModule, ADataFileThatIsNoFileSaysWhatItIs) {
  scratch::TScratchDir Dir("browser");
  const String Fifo = Dir.Path + "/pipe.kiv";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  struct TCase {
    String Name, What;
  } Cases[] = {{Dir.Path, "フォルダ"}, {"/dev/zero", "デバイス"}, {Fifo, "名前付きパイプ"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Messages.clear();
    Read(C.Name);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].first, mkInformation);
    EXPECT_EQ(Messages[0].second, "データファイルではありません (" + C.What + "):" + C.Name);
    EXPECT_EQ(Root->Data(), nullptr);
    EXPECT_EQ(Problems, "");
    Module->Destroy();
    Module = nullptr;
  }
}

// The module's stored form naming a filter the module has not, or a component that fills no
// field: the error says where, and nothing of the module is left.
TEST_F(DataModule, AStoredErrorSaysWhere) {
  auto Replaced = [](const String& From, const String& To) {
    String Text(Unit3FormText);
    size_t At = Text.find(From);
    EXPECT_NE(At, String::npos) << From;
    return Text.replace(At, From.size(), To);
  };
  struct TCase {
    String Text, Message;
  } Cases[] = {
      {Replaced("OnFilterItem = DataSelector2FilterItem", "OnFilterItem = DataSelector2Filter"),
       "Unit3.txt: object TDataSelector DataSelector2: property OnFilterItem: method DataSelector2Filter: "
       "不正なﾌﾟﾛﾊﾟﾃｨの値です"},
      {Replaced("object DataSelector2: TDataSelector", "object DataSelectorB: TDataSelector"),
       "Unit3.txt: object TDataSelector DataSelectorB: ｸﾗｽ TDataModule3 のﾌｨｰﾙﾄﾞ DataSelector2 に入るｺﾝﾎﾟｰﾈﾝﾄ"
       "がありません (DataSelectorB はどのﾌｨｰﾙﾄﾞの名前でもありません)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Message);
    auto* M = new TDataModule3(nullptr);
    String Message;
    try {
      ReadDataModule3(M, C.Text, SampleBook);
    } catch (const Exception& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, C.Message);
    M->Destroy();
    EXPECT_EQ(AcBook, nullptr);
  }
}

// The program's own copy of its book, in share/kiv beside its folder, comes before the stored
// name; without one the stored name stands. The build puts the copy beside this test's folder.
TEST(DataFileLocation, TheProgramsOwnCopyComesFirst) {
  ASSERT_TRUE(FileExists(OwnCopy));
  EXPECT_EQ(ResolveDataFile("/nowhere/SampleBook.kiv"), OwnCopy);
  EXPECT_EQ(ResolveDataFile("/nowhere/Other.kiv"), "/nowhere/Other.kiv");
  EXPECT_EQ(ResolveDataFile(""), "");
  EXPECT_EQ(Slurp(OwnCopy), Slurp(SampleBook));
}

// The stored form in the repository is what the build embedded, and it passes to the stored
// form's code page and back unchanged.
TEST(StoredForms, TheEmbeddedFormIsTheRepositorysAndFitsItsCodePage) {
  const String File = Slurp(String(KIV_SAMPLE_DIR) + "/Unit3.txt");
  ASSERT_FALSE(File.empty());
  EXPECT_EQ(String(Unit3FormText), File);
  EXPECT_EQ(Cp932Decode(Cp932Encode(File)), File);
}

// The book in the repository is what the command the README names makes.
TEST(SampleBook, IsWhatKivtoolSampleMakes) {
  scratch::TScratchDir Dir("browser");
  const String Made = Dir.Path + "/SampleBook.kiv";
  tooltest::TRun R = tooltest::Kivtool({"sample", Made, "--slips", "200", "--seed", "1"}, Dir.Path);
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_TRUE(Slurp(Made) == Slurp(SampleBook))
      << "sample/SampleBook.kiv is stale: make it again with "
         "build/bin/kivtool sample sample/SampleBook.kiv --slips 200 --seed 1, and check that the "
         "Data references of sample/Unit3.txt still name its objects";
}

}  // namespace
