// A book holding every class of the accounting units, saved as a text form and as a resource
// file, read back after a fresh start of the units: the same balances, names and references, and
// the constraints in force on what was read.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "FiscTestBook.h"
#include "binding/Kiv.h"

using namespace FiscTest;

namespace {

String Amount(Currency C) {
  return CurrToStr(C);
}

// Everything the tests compare, as text: each object with its class, identifier, stored values,
// references (as identifiers) and computed amounts.
void Describe(TComponent* Obj, int Depth, std::ostringstream& Out) {
  Out << String(size_t(Depth) * 2, ' ') << Obj->ClassName() << " " << Obj->Name();
  if (auto* D = DynCast<TDataObject>(Obj))
    Out << " '" << D->DataName() << "'" << (D->Fixed() ? " fixed" : "");
  // A line is itself a kind of TFiscSubject, so it has to be tested first; the else keeps it out
  // of the account branch.
  if (auto* L = DynCast<TAllotNote>(Obj)) {
    // References are written as identifiers because the objects read back live at other addresses.
    Out << " side " << int(L->GetDrCr()) << " V " << Amount(L->V()) << " slip "
        << (L->Slip() ? L->Slip()->GetOID() : "-");
  } else if (auto* S = DynCast<TFiscSubject>(Obj)) {
    Out << " code " << S->Code() << " carried " << Amount(S->CarriedValue());
    if (S->ClassType() != TFiscSubject::StaticClass())  // a plain subject has no side
      Out << " value " << Amount(S->GetValue()) << " dr " << Amount(S->GetDrValue()) << " cr "
          << Amount(S->GetCrValue()) << " initial " << Amount(S->GetInitialCarryover()) << " june "
          << Amount(S->MonthlyCarry(6)) << " notes " << S->GetNoteCount();
    if (auto* I = DynCast<TInventoryProperty>(Obj))
      Out << " carring " << Amount(I->CarringValue()) << " summary " << I->InvSummary();
  }
  if (auto* S = DynCast<TSlip>(Obj))
    Out << " no " << S->SlipNo() << " date " << S->Date().Value << " summary " << S->Summary() << " notes "
        << S->GetNoteCount() << " sum " << Amount(S->Sum());
  if (auto* F = DynCast<TSlipFolder>(Obj)) Out << " last " << F->LastSlipNo();
  if (auto* R = DynCast<TSubjectRefList>(Obj))
    Out << " list " << R->CollectionName() << " sum " << Amount(R->Sum());
  if (auto* C = DynCast<TSubjectRefContainer>(Obj))
    Out << " refers " << (C->Subject() ? C->Subject()->GetOID() : "-") << " at " << C->Col() << ","
        << C->Row();
  if (auto* B = DynCast<TAccountBook>(Obj)) {
    Out << " year " << B->Year() << " period " << B->Period() << " start " << B->GetStartDate().Value
        << " end " << B->GetEndDate().Value << " user";
    for (PPropInfo P : GetPropInfos(TUserAttribute::StaticClass()))
      Out << " " << GetStrProp(B->UserAttribute(), P);
  }
  Out << "\n";
  // Children are visited in index order, so a changed order of accounts, lines or slips shows up
  // as a difference as well.
  for (int I = 0; I < Obj->GetComponentCount(); ++I) Describe(Obj->ComponentAt(I), Depth + 1, Out);
}

String Describe(TComponent* Root) {
  std::ostringstream Out;
  Describe(Root, 0, Out);
  return Out.str();
}

// The book: every class of FiscCls and Costs, nested accounts, slips of three kinds, lines on both
// sides, reference lists, a fiscal period and the owner's details.
void FillBook(TTestBook& B) {
  // Without a period the start and end would be worked out from the year, and the comparison would
  // not notice if the two stored dates were lost.
  B.Book->SetPeriod(1);
  B.Book->SetStartDate(Day(2000, 4, 1));
  B.Book->SetEndDate(Day(2001, 3, 31));
  B.Book->UserAttribute()->ShopName = "山田商店";
  B.Book->UserAttribute()->UserNameRuby = "ヤマダ タロウ";
  B.Book->UserAttribute()->AccountantPhoneNo = "03-1234-5678";
  auto* Cash = TTestBook::Account<TFiscProperty>(B.Assets, "現金", "101");
  // Four decimals are in use here, 123.4567, so an amount that loses its last digits in the file
  // changes the text.
  Cash->SetCarriedValue(Currency::FromScaled(1234567));
  auto* Petty = TTestBook::Account<TFiscProperty>(Cash, "小口現金", "102");
  auto* Stock = TTestBook::Account<TInventoryProperty>(B.Assets, "商品", "131");
  Stock->SetCarringValue(Currency(88000));
  Stock->SetInvSummary("期末棚卸 3 点");
  auto* Cost = TTestBook::Account<TBuyingCost>(B.Losses, "仕入", "501");
  auto* Supplies = TTestBook::Account<TConsumption>(B.Losses, "消耗品費", "502");
  auto* Loan = TTestBook::Account<TFiscDebt>(B.Debts, "借入金", "201");
  Loan->SetCarriedValue(500000);
  auto* Owner = TTestBook::Account<TFiscPrivateCapital>(B.Capital, "元入金", "301");
  Owner->SetFixed(true);
  auto* Sales = TTestBook::Account<TFiscProfit>(B.Profits, "売上", "401");
  TTestBook::Account<TFiscIncome>(B.Capital, "所得内訳", "399");
  new TFiscSubject(B.Book);  // a plain subject, kept outside the ledger's sums

  B.Post(Cash, Sales, Currency::FromScaled(123450000), Day(2000, 5, 10))->SetSummary("売上 5月分");
  B.Post(Cost, Cash, 40000, Day(2000, 6, 1));
  B.Post(Supplies, Petty, Currency::FromScaled(19999), Day(2000, 6, 30));
  // The fourth slip filed, hence index 3 when it is looked up after reading. Its lines balance:
  // 300000 - 200000 - 100000 = 0.
  TSlip* Three = B.NewSlip(Day(2000, 7, 7));
  Three->SetSummary("借入と返済");
  TTestBook::Line(Cash, Three, dcDebtor, 300000);
  TTestBook::Line(Loan, Three, dcCreditor, 200000);
  TTestBook::Line(Owner, Three, dcCreditor, 100000);
  B.Post(Stock, Cost, 88000, Day(2001, 3, 31), TInventorySlip::StaticClass());
  // The counter now stands above the highest slip number, so a reader that recounted the slips
  // instead of reading the stored value would be caught.
  B.Folder->SetLastSlipNo(B.Folder->LastSlipNo() + 10);  // numbers freed slips used

  auto* Sheet = new TSubjectRefList(B.Book);
  Sheet->SetCollectionName("貸借対照表");
  Sheet->AddSubject(Cash, 0, 0);
  Sheet->AddSubject(Loan, 1, 0);
  Sheet->AddSubject(Stock, 0, 1);
  auto* Pl = new TSubjectRefList(B.Book);
  Pl->SetCollectionName("損益");
  // Adding by name looks the account up in the ledger and throws if it is absent, so these calls
  // must come after the accounts are made.
  Pl->Add("売上");
  Pl->Add("仕入");
}

class FiscDataFile : public ::testing::TestWithParam<const char*> {
 protected:
  // The process id keeps test processes running side by side off each other's files. The suffix is
  // the only thing that differs between the two runs, so it alone decides the form of the file.
  String Path = testing::TempDir() + "fisc_book_" + std::to_string(::getpid()) + GetParam();
  // Runs after a failed ASSERT too, so no file is left behind when the test stops halfway.
  void TearDown() override { std::remove(Path.c_str()); }
};

TEST_P(FiscDataFile, SavedAndReadBackAfterAFreshStart) {
  String Before;
  {
    // The scope ends the first book before the file is read: only one book may exist, and loading
    // creates another. What is needed later is kept as text in Before.
    TTestBook B;
    FillBook(B);
    Before = Describe(B.Book);
    auto* Selector = new TRootSelector(nullptr);
    Selector->SetData(B.Book);
    Selector->SaveToFile(Path);
    // Detached before the selector goes, since destroying a selector takes the tree it holds
    // along, and this book still belongs to B.
    Selector->SetData(nullptr);
    Selector->Destroy();
  }
  ASSERT_EQ(AcBook, nullptr);
  RestartAccountingUnits();

  SilentReadError = false;
  auto* Selector = new TRootSelector(nullptr);
  Selector->LoadFromFile(Path);
  auto* Book = DynCast<TAccountBook>(Selector->Data());
  ASSERT_NE(Book, nullptr);
  EXPECT_EQ(AcBook, Book);
  EXPECT_EQ(Describe(Book), Before);

  // The constraints hold on what was read.
  TFiscLedger* Ledger = Book->GetLedger();
  TSlipFolder* Folder = Book->GetSlipFolder();
  TSlip* Three = Folder->GetSlip(3);
  EXPECT_EQ(Three->GetNoteCount(), 3);
  // The qualified call passes by the slip's own Free, which would free the lines first. The
  // refusal shows that the lines read from the file hold their slip under the constraint again.
  EXPECT_THROW(Three->TDataObject::Free(), EDataObjectError);
  TSubjectRefList* Sheet = Book->FindRefCollection("貸借対照表");
  ASSERT_NE(Sheet, nullptr);
  EXPECT_EQ(Sheet->Count(), 3);
  TFiscSubject* Cash = Ledger->FindSubjectByCode("101");
  ASSERT_NE(Cash, nullptr);
  // Five slips at this point; the count is taken before the account goes because the check below
  // is relative to it.
  const int Slips = Folder->GetSlipCount();
  Cash->Free();
  // The sheet had cells for cash, loan and stock; freeing the cash account takes its cell out.
  EXPECT_EQ(Sheet->Count(), 2);
  EXPECT_EQ(Folder->GetSlipCount(), Slips - 4);  // sales, cost, the petty cash slip, the three-line one
  // The loan stood at 700000, carried 500000 plus 200000 from the three-line slip. That slip went
  // as a whole with the cash account, so only the carried amount is left.
  EXPECT_EQ(Ledger->FindSubject("借入金")->GetValue(), Currency(500000));
  Selector->Destroy();  // frees the tree it read
  EXPECT_EQ(AcBook, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothForms, FiscDataFile, testing::Values(".txt", ".kiv"));

TEST(FiscDataFileText, LineNamesInTheFileAreDropped) {
  const String Path = testing::TempDir() + "fisc_names_" + std::to_string(::getpid()) + ".txt";
  {
    TTestBook B;
    auto* Cash = TTestBook::Account<TFiscProperty>(B.Assets, "現金");
    // The asset group itself serves as the credit account, so Cash gets exactly one line and the
    // slip two.
    B.Post(Cash, B.Assets, 10, Day(2000, 1, 1));
    auto* Selector = new TRootSelector(nullptr);
    Selector->SetData(B.Book);
    Selector->SaveToFile(Path);
    Selector->SetData(nullptr);
    Selector->Destroy();
  }
  // Give the first line a name in the text form.
  std::ifstream In(Path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  String Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  In.close();
  const size_t At = Text.find("object TAllotNote");
  ASSERT_NE(At, String::npos) << Text;
  // 17 is the length of "object TAllotNote": 6 + 1 + 10. Only the first match is changed.
  Text.replace(At, 17, "object Named: TAllotNote");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // selector opens the file.
  std::ofstream(Path, std::ios::binary) << Text;

  auto* Selector = new TRootSelector(nullptr);
  Selector->LoadFromFile(Path);
  ASSERT_NE(AcBook, nullptr);
  TFiscSubject* Cash = AcBook->GetLedger()->FindSubject("現金");
  ASSERT_EQ(Cash->GetNoteCount(), 1);
  EXPECT_EQ(Cash->GetNotes(0)->Name(), "");
  // Both lines are still attached, so dropping the name did not cost the line its reference to the
  // slip.
  EXPECT_EQ(Cash->GetNotes(0)->Slip()->GetNoteCount(), 2);
  Selector->Destroy();
  std::remove(Path.c_str());
}

// B stays alive throughout, so the book in the file meets an existing one while it is being read.
// Afterwards the current book must be unchanged and the selector must hold nothing of the failed
// read.
TEST(FiscDataFileText, ASecondBookInAFileIsRefused) {
  TTestBook B;
  const String Path = testing::TempDir() + "fisc_second_" + std::to_string(::getpid()) + ".kiv";
  auto* Other = new TRootSelector(nullptr);
  Other->SetData(B.Book);
  Other->SaveToFile(Path);
  // Without this the selector would take B's book along, and the load below would find no book in
  // its way.
  Other->SetData(nullptr);
  Other->Destroy();
  auto* Selector = new TRootSelector(nullptr);
  EXPECT_THROW(Selector->LoadFromFile(Path), Exception);
  EXPECT_EQ(AcBook, B.Book);
  EXPECT_EQ(Selector->Data(), nullptr);
  Selector->Destroy();
  std::remove(Path.c_str());
}

}  // namespace
