// The account book and the ledger: the one current book, its dates and period, typed dates moved
// into the period, the owner's details, and the search of accounts by name and code.
#include <gtest/gtest.h>

#include "FiscTestBook.h"
#include "binding/Kiv.h"

using namespace FiscTest;

namespace {

TEST(FiscBook, OnlyOneBookAtATime) {
  auto* First = new TAccountBook(nullptr);
  EXPECT_EQ(AcBook, First);
  auto* Owner = new TDataObject(nullptr);
  EXPECT_EQ(ErrorOf<EFiscError>([&] { new TAccountBook(Owner); }), "AcBookは既に生成されています");
  EXPECT_EQ(AcBook, First);
  EXPECT_EQ(Owner->GetDataCount(), 0);  // nothing of the refused book is left
  First->Destroy();
  EXPECT_EQ(AcBook, nullptr);
  auto* Second = new TAccountBook(Owner);
  EXPECT_EQ(AcBook, Second);
  Owner->Free();  // the owner takes the book along, and the book clears AcBook
  EXPECT_EQ(AcBook, nullptr);
}

TEST(FiscBook, NewBookHasTheCalendarYear) {
  int Y, M, D;
  DecodeDate(Date(), Y, M, D);
  auto* Book = new TAccountBook(nullptr);
  EXPECT_EQ(Book->Year(), Y);
  EXPECT_EQ(Book->Period(), 0);
  EXPECT_EQ(Book->GetStartDate(), EncodeDate(Y, 1, 1));
  EXPECT_EQ(Book->GetEndDate(), EncodeDate(Y, 12, 31));
  ASSERT_NE(Book->UserAttribute(), nullptr);
  for (PPropInfo P : GetPropInfos(TUserAttribute::StaticClass()))
    EXPECT_EQ(GetStrProp(Book->UserAttribute(), P), "") << P->Name;
  EXPECT_EQ(GetPropCount(TUserAttribute::StaticClass()), 12);
  // Stored dates are read only while Period is not 0.
  Book->SetStartDate(EncodeDate(Y, 4, 1));
  EXPECT_EQ(Book->GetStartDate(), EncodeDate(Y, 1, 1));
  Book->SetPeriod(1);
  EXPECT_EQ(Book->GetStartDate(), EncodeDate(Y, 4, 1));
  EXPECT_EQ(Book->GetEndDate(), TDateTime());
  Book->SetPeriod(0);
  Book->SetYear(0);
  EXPECT_THROW(Book->GetStartDate(), EConvertError);
  Book->SetYear(10000);
  EXPECT_THROW(Book->GetEndDate(), EConvertError);
  EXPECT_THROW(Book->StrToAcDate("2000/03/15"), EConvertError);

  // Writing the owner's details replaces the object the book holds.
  auto* Attr = new TUserAttribute();
  Attr->ShopName = "山田商店";
  Book->SetUserAttribute(Attr);
  EXPECT_EQ(Book->UserAttribute(), Attr);
  EXPECT_EQ(GetPropertyText(Book, "UserAttribute.ShopName"), "山田商店");
  Book->SetUserAttribute(Attr);  // the held one again: kept
  EXPECT_EQ(GetPropertyText(Book, "UserAttribute.ShopName"), "山田商店");
  Book->Destroy();
}

TEST(FiscBook, StrToAcDateMovesIntoThePeriod) {
  FormatSettings.Reset();
  TTestBook B(2000);
  struct Case {
    const char* Text;
    TDateTime Expected;
  } CalendarYear[] = {
      {"1987/03/15", Day(2000, 3, 15)},
      {"2025/03/15", Day(2000, 3, 15)},
      {"03/15", Day(2000, 3, 15)},  // no year: the typed year does not matter anyway
      {"2004/02/29", Day(2000, 2, 29)},
  };
  for (const Case& C : CalendarYear) EXPECT_EQ(B.Book->StrToAcDate(C.Text), C.Expected) << C.Text;
  B.Book->SetYear(2001);
  EXPECT_EQ(ErrorOf<EConvertError>([&] { B.Book->StrToAcDate("2004/02/29"); }),
            "日付に変換できない値が渡されました");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { B.Book->StrToAcDate("2004/2/30"); }),
            "'2004/2/30' は正しい日付ではありません");
  EXPECT_THROW(B.Book->StrToAcDate("abc"), EConvertError);

  B.Book->SetPeriod(1);
  B.Book->SetStartDate(Day(2000, 4, 1));
  B.Book->SetEndDate(Day(2001, 3, 31));
  const Case FiscalYear[] = {
      {"2001/05/15", Day(2000, 5, 15)},  // after the end: a year back
      {"2000/02/15", Day(2001, 2, 15)},  // before the start: a year forward
      {"2001/03/31", Day(2001, 3, 31)}, {"2000/04/01", Day(2000, 4, 1)},
      {"2000/02/29", Day(2001, 2, 28)},  // a shorter month: its last day
      {"1990/01/10", Day(1991, 1, 10)},  // one move at most, not checked again
  };
  for (const Case& C : FiscalYear) EXPECT_EQ(B.Book->StrToAcDate(C.Text), C.Expected) << C.Text;
}

TEST(FiscLedger, FindsSubjectsInPreOrder) {
  TTestBook B;
  auto* Cash = TTestBook::Account<TFiscProperty>(B.Assets, "現金", "101");
  auto* Petty = TTestBook::Account<TFiscProperty>(Cash, "小口", "102");
  auto* Twin1 = TTestBook::Account<TFiscProperty>(B.Assets, "雑", "900");
  auto* Twin2 = TTestBook::Account<TFiscLoss>(B.Losses, "雑", "900");
  auto* Deep = TTestBook::Account<TFiscLoss>(TTestBook::Account<TFiscLoss>(B.Assets, "A"), "深い");
  auto* Unnamed = TTestBook::Account<TFiscProperty>(B.Assets, "", "");
  TSlip* S = B.Post(Cash, Petty, 5, Day(2000, 1, 1));
  S->GetNotes(0)->SetDataName("仕訳");
  S->GetNotes(0)->SetCode("L1");
  // Below a child that is no subject, nothing is found.
  auto* Folder = new TSlipFolder(B.Ledger);
  TTestBook::Account<TFiscProperty>(Folder, "隠れ", "777");

  struct Case {
    const char* Key;
    TFiscSubject* ByName;
    TFiscSubject* ByCode;
  } Cases[] = {
      {"現金", Cash, nullptr},         {"101", nullptr, Cash},
      {"雑", Twin1, nullptr},          {"900", nullptr, Twin1},
      {"深い", Deep, nullptr},         {"総勘定元帳", B.Ledger, nullptr},
      {"", nullptr, nullptr},          {"仕訳", S->GetNotes(0), nullptr},
      {"L1", nullptr, S->GetNotes(0)}, {"隠れ", nullptr, nullptr},
      {"777", nullptr, nullptr},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(B.Ledger->FindSubject(C.Key), C.ByName) << C.Key;
    EXPECT_EQ(B.Ledger->FindSubjectByCode(C.Key), C.ByCode) << C.Key;
  }
  // Letter case matters.
  TTestBook::Account<TFiscProperty>(B.Assets, "Bank", "B1");
  EXPECT_EQ(B.Ledger->FindSubject("bank"), nullptr);
  EXPECT_EQ(B.Ledger->FindSubjectByCode("b1"), nullptr);
  (void)Twin2;
  (void)Unnamed;
}

TEST(FiscLedger, GroupGettersLookAtDirectChildrenOnly) {
  TTestBook B;
  EXPECT_EQ(B.Ledger->GetFiscProperty(), B.Assets);
  EXPECT_EQ(B.Ledger->GetLoss(), B.Losses);
  EXPECT_EQ(B.Ledger->GetDebt(), B.Debts);
  EXPECT_EQ(B.Ledger->GetProfit(), B.Profits);
  EXPECT_EQ(B.Ledger->GetCapital(), B.Capital);
  EXPECT_EQ(B.Book->GetLedger(), B.Ledger);
  EXPECT_EQ(B.Book->GetIncome(), B.Income);
  // A derived kind standing first counts.
  B.Capital->Free();
  auto* Income = new TFiscIncome(B.Ledger);
  new TFiscCapital(B.Ledger);
  EXPECT_EQ(B.Ledger->GetCapital(), Income);
  TTestBook::Account<TFiscDebt>(B.Assets, "deep");
  B.Debts->Free();
  EXPECT_EQ(B.Ledger->GetDebt(), nullptr);
}

}  // namespace
