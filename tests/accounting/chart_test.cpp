// The standard chart of a new book: its groups and accounts in ledger order, each of the kind the
// chart names when that kind is registered, names and codes that find their account, and an empty
// year that takes slips.
#include <gtest/gtest.h>

#include <set>

#include "accounting/StandardChart.h"
#include "tests/support/Errors.h"

namespace {

TEST(StandardChart, NewBookHoldsTheChartInLedgerOrder) {
  TOwned<TAccountBook> Guard(NewStandardBook(nullptr, 2025, "山田 太郎"));
  TAccountBook* Book = Guard.get();
  EXPECT_EQ(AcBook, Book);
  EXPECT_EQ(Book->Year(), 2025);
  EXPECT_EQ(Book->Period(), 0);
  EXPECT_EQ(Book->DataName(), "山田 太郎 2025年分");
  EXPECT_EQ(Book->UserAttribute()->UserName, "山田 太郎");
  TFiscLedger* Ledger = Book->GetLedger();
  ASSERT_NE(Ledger, nullptr);
  ASSERT_NE(Book->GetIncome(), nullptr);
  ASSERT_NE(Book->GetSlipFolder(), nullptr);
  EXPECT_EQ(Book->GetSlipFolder()->GetSlipCount(), 0);

  // Walk the ledger as the chart lists it: groups directly below the ledger, accounts below them.
  std::vector<std::pair<int, TFiscSubject*>> Walked;
  for (int G = 0; G < Ledger->GetComponentCount(); ++G) {
    auto* Group = static_cast<TFiscSubject*>(Ledger->ComponentAt(G));
    Walked.emplace_back(0, Group);
    for (int A = 0; A < Group->GetComponentCount(); ++A)
      Walked.emplace_back(1, static_cast<TFiscSubject*>(Group->ComponentAt(A)));
  }
  auto Chart = StandardChart();
  ASSERT_EQ(Walked.size(), Chart.size());
  std::set<String> Names, Codes;
  for (size_t I = 0; I < Chart.size(); ++I) {
    const TStandardAccount& Want = Chart[I];
    auto [Level, S] = Walked[I];
    SCOPED_TRACE(Want.Name);
    EXPECT_EQ(Level, Want.Level);
    EXPECT_EQ(S->DataName(), Want.Name);
    EXPECT_EQ(S->Code(), Want.Code);
    EXPECT_EQ(S->ClassName(), Want.Kind);  // every kind of the chart is registered in this program
    EXPECT_EQ(S->CarriedValue(), Currency());
    EXPECT_TRUE(Names.insert(Want.Name).second) << "name twice";
    EXPECT_EQ(Ledger->FindSubject(Want.Name), S);
    if (*Want.Code) {
      EXPECT_TRUE(Codes.insert(Want.Code).second) << "code twice";
      EXPECT_EQ(Ledger->FindSubjectByCode(Want.Code), S);
    }
  }
  // The groups are the ledger's five, in the order the getters find them.
  EXPECT_EQ(Ledger->GetFiscProperty(), Walked[0].second);
  EXPECT_EQ(Ledger->GetFiscProperty()->DataName(), "資産");
  EXPECT_EQ(Ledger->GetLoss()->DataName(), "経費");
  EXPECT_EQ(Ledger->GetDebt()->DataName(), "負債");
  EXPECT_EQ(Ledger->GetCapital()->DataName(), "資本");
  EXPECT_EQ(Ledger->GetProfit()->DataName(), "収益");
  // Each account's side is its group's.
  for (auto [Level, S] : Walked)
    EXPECT_EQ(S->GetDrCr(), static_cast<TFiscSubject*>(Level ? S->Owner() : S)->GetDrCr()) << S->DataName();

  // The empty year takes a slip, and the income account follows it.
  TSlip* Slip =
      MakeNewSlip(nullptr, Ledger->FindSubject("現金"), Ledger->FindSubject("売上高"), Currency(1200));
  Book->GetSlipFolder()->BindSlip(Slip);
  EXPECT_EQ(Slip->SlipNo(), 1);
  EXPECT_EQ(Book->GetIncome()->GetValue(), Currency(1200));
  EXPECT_EQ(Ledger->GetFiscProperty()->GetValue(), Currency(1200));
}

TEST(StandardChart, WithoutOwnerTheBookIsNamedByItsYear) {
  TOwned<TAccountBook> Guard(NewStandardBook(nullptr, 1, ""));
  EXPECT_EQ(Guard->DataName(), "1年分");
  EXPECT_EQ(Guard->UserAttribute()->UserName, "");
  EXPECT_EQ(Guard->GetStartDate(), EncodeDate(1, 1, 1));
}

TEST(StandardChart, AKindNotRegisteredTakesItsGroupsKind) {
  // The depreciable kinds come from another unit: without them the fixed assets are plain assets.
  int At = -1;
  for (int I = 0; I < SubjectClassList->Count(); ++I)
    if (SubjectClassList->Get(I)->ClassName == "TDeprecProperty") At = I;
  ASSERT_GE(At, 0);
  TClass Deprec = SubjectClassList->Get(At);
  SubjectClassList->Delete(At);
  TOwned<TAccountBook> Guard;
  try {
    Guard.reset(NewStandardBook(nullptr, 2024, ""));
  } catch (...) {
    SubjectClassList->Insert(At, Deprec);
    throw;
  }
  SubjectClassList->Insert(At, Deprec);
  TFiscSubject* Vehicle = Guard->GetLedger()->FindSubject("車両運搬具");
  ASSERT_NE(Vehicle, nullptr);
  EXPECT_EQ(Vehicle->ClassName(), "TFiscProperty");
  EXPECT_EQ(Guard->GetLedger()->FindSubject("ソフトウェア")->ClassName(), "TInvisibleProperty");
}

TEST(StandardChart, RefusedBooksLeaveNothingBehind) {
  for (int Year : {0, -1, 10000}) {
    SCOPED_TRACE(Year);
    EXPECT_NE(ErrorOf<EFiscError>([&] { NewStandardBook(nullptr, Year, "x"); }), "");
    EXPECT_EQ(AcBook, nullptr);
  }
  TOwned<TAccountBook> Guard(NewStandardBook(nullptr, 2024, ""));
  // A second current book, and a second chart in the same book, are refused.
  EXPECT_EQ(ErrorOf<EFiscError>([&] { NewStandardBook(nullptr, 2024, ""); }), "AcBookは既に生成されています");
  int Before = Guard->GetComponentCount();
  EXPECT_EQ(ErrorOf<EFiscError>([&] { FillStandardBook(Guard.get(), 2024, ""); }),
            "the book already has a ledger");
  EXPECT_EQ(Guard->GetComponentCount(), Before);
  EXPECT_EQ(AcBook, Guard.get());
}

}  // namespace
