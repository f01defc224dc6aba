// Reference lists: adding by name and by subject, lookups by position and index, the sums, the
// cascade that frees cells with their account, and the lists found by name on the book.
#include <gtest/gtest.h>

#include "FiscTestBook.h"

using namespace FiscTest;

namespace {

// The list is owned by the book, not by the fixture, so it goes when B does. B is declared first
// because the other initialisers use it.
class FiscRefLists : public ::testing::Test {
 protected:
  TTestBook B;
  TFiscProperty* Cash = TTestBook::Account<TFiscProperty>(B.Assets, "現金");
  TFiscDebt* Loan = TTestBook::Account<TFiscDebt>(B.Debts, "借入金");
  TFiscProfit* Sales = TTestBook::Account<TFiscProfit>(B.Profits, "売上");
  TSubjectRefList* List = new TSubjectRefList(B.Book);
};

TEST_F(FiscRefLists, AddByName) {
  List->Add("現金");
  ASSERT_EQ(List->Count(), 1);
  auto* Cell = As<TSubjectRefContainer>(List->GetDatas(0));
  EXPECT_EQ(Cell->Subject(), Cash);
  EXPECT_EQ(Cell->Col(), 0);
  EXPECT_EQ(Cell->Row(), 0);
  EXPECT_EQ(Cell->Name(), "");  // cells carry no identifier
  // Names are matched as written: the last one is merely the reading of 現金 in kana and is not
  // found.
  for (const char* Missing : {"預金", "", "げんきん"})
    EXPECT_EQ(ErrorOf<EFiscSubjectError>([&] { List->Add(Missing); }),
              String("科目名：") + Missing + " が見つかりません");
  EXPECT_EQ(List->Count(), 1);
  // A null subject is passed over in silence, whereas an unknown name throws.
  List->AddSubject(nullptr, 1, 1);
  EXPECT_EQ(List->Count(), 1);
}

TEST_F(FiscRefLists, PositionsAndIndexes) {
  List->AddSubject(Cash, 1, 2);
  // Two cells may share a position, and one account may have several cells.
  List->AddSubject(Loan, 1, 2);
  List->AddSubject(Cash, 3, 4);
  EXPECT_EQ(List->GetSubjectByPos(1, 2), Cash);  // the lower index
  EXPECT_EQ(List->GetSubjectByPos(3, 4), Cash);
  EXPECT_EQ(List->GetSubjectByPos(2, 1), nullptr);
  // Cash has cells 0 and 2, and the higher index is returned, the opposite of the lookup by
  // position.
  EXPECT_EQ(List->IndexOf(Cash), 2);
  EXPECT_EQ(List->IndexOf(Sales), -1);
  EXPECT_EQ(List->IndexOf(nullptr), -1);
  EXPECT_EQ(List->GetSubjects(1), Loan);
  EXPECT_THROW(List->GetSubjects(3), EListError);
  EXPECT_THROW(List->GetSubjects(-1), EListError);

  List->RemoveSubject(Cash);  // the first cell only
  EXPECT_EQ(List->Count(), 2);
  EXPECT_EQ(List->GetSubjects(0), Loan);
  // The remaining cells moved down by one: Loan from 1 to 0, the second Cash cell from 2 to 1.
  EXPECT_EQ(List->IndexOf(Cash), 1);
  List->RemoveSubject(Sales);
  List->RemoveSubject(nullptr);
  EXPECT_EQ(List->Count(), 2);
}

// A debt is added, not subtracted, and an account counts once for each of its cells. Cash is 100 +
// 1000 = 1100 and Loan 40 + 1000 = 1040; the carried sum leaves the posting out.
TEST_F(FiscRefLists, SumsIgnoreTheSides) {
  EXPECT_EQ(List->Sum(), Currency());
  EXPECT_EQ(List->CarriedSum(), Currency());
  Cash->SetCarriedValue(100);
  Loan->SetCarriedValue(40);
  B.Post(Cash, Loan, 1000, Day(2000, 6, 1));
  List->AddSubject(Cash, 0, 0);
  List->AddSubject(Loan, 0, 1);
  List->AddSubject(Cash, 0, 2);
  EXPECT_EQ(List->Sum(), Currency(1100 + 1040 + 1100));
  EXPECT_EQ(List->CarriedSum(), Currency(100 + 40 + 100));
}

TEST_F(FiscRefLists, CellsGoWithTheirAccount) {
  List->AddSubject(Cash, 0, 0);
  List->AddSubject(Loan, 0, 1);
  List->AddSubject(Cash, 0, 2);
  auto* Other = new TSubjectRefList(B.Book);
  Other->AddSubject(Cash, 5, 5);
  B.Post(Cash, Sales, 10, Day(2000, 1, 1));
  // Cells 0 and 2 go here, and so does the one in the other list; Loan moves to index 0.
  Cash->Free();
  ASSERT_EQ(List->Count(), 1);
  EXPECT_EQ(List->GetSubjects(0), Loan);
  EXPECT_EQ(Other->Count(), 0);
  EXPECT_EQ(List->Sum(), Currency());
  // Destroyed unchecked, as with its owner: the cells go as well.
  Loan->Destroy();
  EXPECT_EQ(List->Count(), 0);
}

TEST_F(FiscRefLists, CellWithoutSubject) {
  List->AddSubject(Cash, 0, 0);
  new TSubjectRefContainer(List);  // as read from a file whose reference did not resolve
  // Lookups step over the empty cell or return null for it, but the sums refuse to work with it
  // rather than count it as zero.
  EXPECT_EQ(List->GetSubjects(1), nullptr);
  EXPECT_EQ(List->IndexOf(Cash), 0);
  EXPECT_EQ(List->GetSubjectByPos(0, 0), Cash);
  EXPECT_EQ(ErrorOf<EFiscSubjectError>([&] { List->Sum(); }), "科目を参照していない参照セルがあります");
  EXPECT_THROW(List->CarriedSum(), EFiscSubjectError);
}

TEST_F(FiscRefLists, FoundByNameOnTheBook) {
  List->SetCollectionName("貸借");
  auto* Unnamed = new TSubjectRefList(B.Book);
  auto* Twin = new TSubjectRefList(B.Book);
  Twin->SetCollectionName("貸借");
  // This list belongs to the ledger, and the search covers only the book's direct children, so its
  // name is not found below.
  auto* Nested = new TSubjectRefList(B.Ledger);
  Nested->SetCollectionName("損益");
  // Of two lists with the same name, the first among the children is returned.
  EXPECT_EQ(B.Book->FindRefCollection("貸借"), List);
  EXPECT_EQ(B.Book->FindRefCollection(""), Unnamed);
  EXPECT_EQ(B.Book->FindRefCollection("損益"), nullptr);
  EXPECT_EQ(B.Book->FindRefCollection("貸借 "), nullptr);
}

// A test outside the fixture, which would create a book. A list can be made without one, but
// adding by name needs the current book to find the account.
TEST(FiscRefListsWithoutBook, AddSaysWhatIsMissing) {
  auto* List = new TSubjectRefList(nullptr);
  EXPECT_EQ(ErrorOf<EFiscError>([&] { List->Add("現金"); }), "AcBookが生成されていません");
  EXPECT_EQ(List->Count(), 0);
  // Nothing owns this list, so the test has to free it.
  List->Free();
}

}  // namespace
