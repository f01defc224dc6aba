// The browser's data module read from its stored form, without a window: the chain of selectors on
// the sample book, the filters bound by name, a missing book, references that no longer resolve,
// and the stored form and book in the repository held to what the build embeds and kivtool makes.
#include <gtest/gtest.h>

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

std::vector<std::pair<TMessageKind, String>> Messages;
void CaptureMessage(TMessageKind Kind, const String& Text) {
  Messages.emplace_back(Kind, Text);
}

// The module as the program reads it: the stored form in its code page, through the reader that
// reads data files.
TDataModule3* ReadModule(const String& FormText) {
  TMemoryStream Text(Cp932Encode(FormText)), Binary;
  ObjectTextToBinary(Text, Binary);
  Binary.SetPosition(0);
  auto* Module = new TDataModule3(nullptr);
  Binary.ReadComponent(Module);
  return Module;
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
  void Read(const String& DataFile) {
    Module = ReadModule(WithDataFile(Unit3FormText, DataFile));
    Root = Part<TRootSelector>(Module, "RootSelector1");
    Sel1 = Part<TDataSelector>(Module, "DataSelector1");
    Sel2 = Part<TDataSelector>(Module, "DataSelector2");
    // The module's fields are bound to its components by name.
    EXPECT_EQ(Module->RootSelector1, Root);
    EXPECT_EQ(Module->DataSelector1, Sel1);
    EXPECT_EQ(Module->DataSelector2, Sel2);
  }
  TDataModule3* Module = nullptr;
  TRootSelector* Root = nullptr;
  TDataSelector *Sel1 = nullptr, *Sel2 = nullptr;

 private:
  TMessageSink FSavedSink = nullptr;
};

TEST_F(DataModule, ReadsTheBookAndChainsItsSelectorsOntoTheAssetGroupAndOneAccount) {
  Read(SampleBook);
  ASSERT_TRUE(Root && Sel1 && Sel2);
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(Root->Active());
  EXPECT_EQ(Root->DataFile(), SampleBook);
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

// A copy of the book without DataSelector2's account, or without the account that owns it: the
// selector is left without an object and the rest of the chain stands.
TEST_F(DataModule, AReferenceThatNoLongerResolvesLeavesItsSelectorEmpty) {
  String AccountName, OwnerName;
  {
    Read(SampleBook);
    ASSERT_TRUE(Sel2 && Sel2->Data());
    AccountName = Sel2->Data()->Name();
    OwnerName = Sel2->Data()->Owner()->Name();
    Module->Destroy();
    Module = nullptr;
  }
  struct TCase {
    const char* What;
    String Removed;
    size_t Pending;  // the owner gone, the reference waits for a stream that has it
  };
  for (const TCase& C : {TCase{"the account", AccountName, 0}, TCase{"its owner", OwnerName, 1}}) {
    SCOPED_TRACE(C.What);
    scratch::TScratchDir Dir("browser");
    const String Copy = Dir.Path + "/copy.kiv";
    auto* Editor = new TRootSelector(nullptr);
    Editor->LoadFromFile(SampleBook);
    auto* Gone = DynCast<TDataObject>(FindGlobalComponent(C.Removed));
    ASSERT_NE(Gone, nullptr);
    Gone->Free();
    Editor->SaveToFile(Copy);
    Editor->Destroy();

    Read(Copy);
    ASSERT_TRUE(Root && Sel1 && Sel2);
    EXPECT_TRUE(Messages.empty());
    ASSERT_NE(Root->Data(), nullptr);
    EXPECT_NE(Sel1->Data(), nullptr);
    EXPECT_EQ(Sel2->Data(), nullptr);
    EXPECT_EQ(FindGlobalComponent(C.Removed), nullptr);
    EXPECT_EQ(PendingFixupCount(), C.Pending);
    int Rows = 0;
    Sel2->ForEach(TForEachProc([&](TDataObject*) { ++Rows; }));
    EXPECT_EQ(Rows, 0);
    Module->Destroy();
    Module = nullptr;
  }
}

// The book the program reads is the stored name put in the stored form, quoted as the form
// quotes; a name the form's code page cannot hold leaves the stored one.
TEST_F(DataModule, TheDataFileIsPutIntoTheStoredFormAsTheReaderReadsIt) {
  const String Stored = StoredDataFile(Unit3FormText);
  EXPECT_EQ(Stored, "/usr/local/share/kiv/SampleBook.kiv");
  struct TCase {
    String Given, Read;
  } Cases[] = {
      {"/tmp/it's here/帳簿.kiv", "/tmp/it's here/帳簿.kiv"},
      {"/tmp/''.kiv", "/tmp/''.kiv"},
      {"/tmp/\xF0\x9F\x93\x92.kiv", Stored},  // no CP932 character
      {"/tmp/two\nlines.kiv", Stored},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Given);
    String Text = WithDataFile(Unit3FormText, C.Given);
    EXPECT_EQ(StoredDataFile(Text), C.Read);
    Messages.clear();
    Read(C.Given);
    ASSERT_NE(Root, nullptr);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].second, "ファイルが見つかりません:" + C.Read);
    Module->Destroy();
    Module = nullptr;
  }
}

// The program's own copy of its book, in share/kiv beside its folder, comes before the stored
// name; without one the stored name stands. The build puts the copy beside this test's folder.
TEST(DataFileLocation, TheProgramsOwnCopyComesFirst) {
  const String Own = String(KIV_BINARY_DIR) + "/bin/../share/kiv/SampleBook.kiv";
  ASSERT_TRUE(FileExists(Own));
  EXPECT_EQ(ResolveDataFile("/nowhere/SampleBook.kiv"), Own);
  EXPECT_EQ(ResolveDataFile("/nowhere/Other.kiv"), "/nowhere/Other.kiv");
  EXPECT_EQ(ResolveDataFile(""), "");
  EXPECT_EQ(StoredDataFile(DataModule3Text()), Own);
  EXPECT_EQ(Slurp(Own), Slurp(SampleBook));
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
