// kivbooks' data module without a window, and the undo history under it: every change one step,
// undone and redone exactly (the book's text form is the witness), objects taken out of the tree
// kept alive until the history forgets them, and the refusals that keep a book sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "books/BooksData.h"
#include "books/Reports.h"
#include "books/SlipDraft.h"
#include "platform/streams/Streams.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {
Currency Yen(int64_t V) {
  return Currency::FromUnits(V);
}
}  // namespace

class BooksDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("kivbooks-data-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    D->NewBook(2026, "山田");
  }
  void TearDown() override {
    D->Destroy();
    fs::remove_all(Dir);
  }
  // The data module read from its stored form, as the program makes it.
  TBooksData* Make() {
    auto* M = new TBooksData(nullptr);
    TMemoryStream Text, Binary;
    Text.WriteBuffer(BooksDataFormText.data(), int64_t(BooksDataFormText.size()));
    Text.SetPosition(0);
    ObjectTextToBinary(Text, Binary);
    Binary.SetPosition(0);
    Binary.ReadComponent(M);
    return M;
  }
  String Text() {
    fs::path P = Dir / "now.txt";
    D->RootSelector1->SaveToFile(P.string());
    return scratch::Slurp(P);
  }
  TFiscSubject* A(const char* CodeOrName) { return D->FindAccount(CodeOrName); }
  TSlip* Post(const char* Date, const char* Summary, std::vector<TEntryLine> Lines) {
    return D->PostSlip(nullptr, D->ParseDate(Date), Summary, Lines);
  }
  std::vector<TEntryLine> Pair(const char* Dr, const char* Cr, int64_t V) {
    return {{A(Dr), dcDebtor, Yen(V)}, {A(Cr), dcCreditor, Yen(V)}};
  }

  fs::path Dir;
  TBooksData* D = Make();
};

TEST_F(BooksDataTest, EveryChangeUndoesAndRedoesToTheSameBook) {
  const String New = Text();
  EXPECT_FALSE(D->Modified());
  Post("2026/01/05", "売上", Pair("101", "601", 1000));
  TSlip* Compound = Post(
      "2026/01/06", "仕入と送料",
      {{A("501"), dcDebtor, Yen(3000)}, {A("512"), dcDebtor, Yen(500)}, {A("101"), dcCreditor, Yen(3500)}});
  const String TwoSlips = Text();
  // A correction replaces the slip whole but keeps its number and place.
  TSlip* Edited = D->PostSlip(Compound, D->ParseDate("2026/01/07"), "仕入", Pair("501", "101", 2000));
  EXPECT_EQ(Edited->SlipNo(), 2);
  EXPECT_EQ(Edited->GetComponentIndex(), 1);
  EXPECT_EQ(A("512")->GetValue(), Currency());
  D->DeleteSlip(D->Folder()->GetSlip(0));
  TFiscSubject* Water = D->AddAccount(A("513"), A("513")->ClassType(), "水道代", "5131");
  D->History().SetProperty(Water, "DataName", "上下水道代");
  D->History().SetProperty(A("101"), "CarriedValue", "50000");
  EXPECT_TRUE(D->Modified());
  EXPECT_EQ(D->Folder()->LastSlipNo(), 2);

  const String End = Text();
  int Steps = D->History().UndoCount();
  EXPECT_EQ(Steps, 7);
  for (int I = 0; I < 5; ++I) D->Undo();
  EXPECT_EQ(Text(), TwoSlips) << "the slip, the account and the edits are back as they were";
  while (D->History().CanUndo()) D->Undo();
  EXPECT_EQ(Text(), New);
  EXPECT_FALSE(D->Modified());
  EXPECT_EQ(D->Folder()->LastSlipNo(), 0);
  while (D->History().CanRedo()) D->Redo();
  EXPECT_EQ(Text(), End);
}

TEST_F(BooksDataTest, TypingIsOneStepAndAWriteThatChangesNothingIsNone) {
  TFiscSubject* Cash = A("101");
  DataHistory = &D->History();
  for (const char* T : {"現", "現金", "現金出納"}) SetPropertyText(Cash, "DataName", T);
  SetPropertyText(Cash, "DataName", "現金出納");  // a pass showing the value writes it again
  EXPECT_EQ(D->History().UndoCount(), 1);
  D->Undo();
  EXPECT_EQ(Cash->DataName(), "現金");
  D->Redo();
  EXPECT_EQ(Cash->DataName(), "現金出納");
  // Another field, or a step between, starts a step of its own.
  SetPropertyText(Cash, "Code", "1010");
  SetPropertyText(Cash, "DataName", "現金");
  EXPECT_EQ(D->History().UndoCount(), 3);
  // A text that does not convert changes nothing and records nothing.
  EXPECT_THROW(SetPropertyText(Cash, "CarriedValue", "abc"), EConvertError);
  EXPECT_EQ(D->History().UndoCount(), 3);
}

TEST_F(BooksDataTest, ASaveKeepsTheStepsAndTellsTheStateSaved) {
  Post("2026/02/01", "売上", Pair("101", "601", 100));
  fs::path P = Dir / "b.kiv";
  D->SaveBook(P.string());
  EXPECT_FALSE(D->Modified());
  EXPECT_TRUE(D->History().CanUndo());
  D->Undo();
  EXPECT_TRUE(D->Modified());
  D->Redo();
  EXPECT_FALSE(D->Modified());
  // A new step after an undo forgets the undone ones (their slip goes for good).
  D->Undo();
  Post("2026/02/02", "別の売上", Pair("101", "601", 200));
  EXPECT_FALSE(D->History().CanRedo());
  EXPECT_EQ(D->Folder()->GetSlipCount(), 1);
  D->OpenBook(P.string());
  EXPECT_EQ(D->Folder()->GetSlipCount(), 1);
  EXPECT_EQ(D->Folder()->GetSlip(0)->Summary(), "売上");
  EXPECT_FALSE(D->History().CanUndo());
}

TEST_F(BooksDataTest, RefusalsLeaveTheBookAsItWas) {
  Post("2026/03/01", "売上", Pair("101", "601", 500));
  const String Before = Text();
  int Steps = D->History().UndoCount();
  struct TCase {
    const char* What;
    std::function<void()> Do;
    const char* Message;
  };
  const TCase Cases[] = {
      {"unbalanced",
       [&] {
         Post("2026/03/02", "x", {{A("101"), dcDebtor, Yen(10)}, {A("601"), dcCreditor, Yen(9)}});
       },
       "貸借が一致しません。差額: 1"},
      {"no lines", [&] { Post("2026/03/02", "x", {}); }, "仕訳がありません"},
      {"no account",
       [&] {
         Post("2026/03/02", "x", {{nullptr, dcDebtor, Yen(1)}});
       },
       "科目が見つかりません"},
      {"account with lines", [&] { D->DeleteAccount(A("101")); }, "現金には仕訳があるため削除できません"},
      {"group", [&] { D->DeleteAccount(A("資産")); }, "科目グループは削除できません"},
      {"nameless account", [&] { D->AddAccount(A("101"), A("101")->ClassType(), "", ""); },
       "科目名がありません"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    try {
      C.Do();
      ADD_FAILURE() << "not refused";
    } catch (const Exception& E) {
      EXPECT_NE(E.Message().find(C.Message), String::npos) << E.Message();
    }
    EXPECT_EQ(D->History().UndoCount(), Steps);
    EXPECT_EQ(Text(), Before);
  }
  // Read-only: nothing changes.
  D->SetReadOnly(true);
  EXPECT_THROW(Post("2026/03/02", "x", Pair("101", "601", 1)), EFiscError);
  D->Undo();
  EXPECT_EQ(Text(), Before);
}

TEST_F(BooksDataTest, FindingAccountsSlipsAndTheJournalFilter) {
  // By code, by name, by any part of either; the first in ledger order.
  EXPECT_EQ(A("101")->DataName(), "現金");
  EXPECT_EQ(A("普通預金")->Code(), "111");
  EXPECT_EQ(A("預金")->DataName(), "当座預金");
  EXPECT_EQ(A("59")->Code(), "599") << "a part of a code";
  EXPECT_EQ(D->FindAccount("存在しない"), nullptr);
  EXPECT_EQ(D->FindAccount(""), nullptr);
  EXPECT_EQ(D->MatchAccounts("預金").size(), 3u);

  TSlip* S1 = Post("2026/01/10", "電気代 1月", Pair("513", "111", 12000));
  Post("2026/02/10", "家賃", Pair("526", "111", 80000));
  TSlip* S3 = Post("2026/02/12", "電気代 2月", Pair("513", "111", 11000));
  EXPECT_EQ(D->SuggestSlips("電気", 8), (std::vector<TSlip*>{S3, S1})) << "the most recent first";
  EXPECT_EQ(D->SuggestSlips("電気", 1), (std::vector<TSlip*>{S3}));
  EXPECT_TRUE(D->SuggestSlips("", 8).empty());

  struct TCase {
    int32_t Month;
    const char* Text;
    int Shown;
  };
  for (TCase C :
       {TCase{0, "", 3}, TCase{2, "", 2}, TCase{1, "", 1}, TCase{0, "電気", 2}, TCase{0, "80,000", 1},
        TCase{0, "80000", 1}, TCase{0, "2026/02", 2}, TCase{2, "電気", 1}, TCase{12, "", 0},
        // A day, typed as the entry takes it, or a span of days with either end open; a date
        // that is none is looked for as text.
        TCase{0, "2/1", 0}, TCase{0, "2026/1/10", 1}, TCase{0, "2/10～2/12", 2}, TCase{0, "1/11 ~ 2/11", 1},
        TCase{0, "2/11～", 1}, TCase{0, "～2/10", 2}, TCase{1, "2/1～2/28", 0}, TCase{0, "2/30～", 0},
        TCase{0, "～", 0}}) {
    SCOPED_TRACE(std::string(C.Text) + " month " + std::to_string(C.Month));
    D->SetJournalFilter(C.Month, C.Text);
    int Shown = 0;
    for (int I = 0; I < D->Folder()->GetSlipCount(); ++I) Shown += D->SlipShown(D->Folder()->GetSlip(I));
    EXPECT_EQ(Shown, C.Shown);
  }
  // Dates typed without a year or in another year are the book's.
  EXPECT_EQ(D->ParseDate("3/4"), D->ParseDate("2026/03/04"));
  EXPECT_EQ(D->ParseDate("2019/03/04"), D->ParseDate("2026/03/04"));
  EXPECT_THROW(D->ParseDate("2026/02/30"), EConvertError);
}

TEST_F(BooksDataTest, ReportsAddUp) {
  D->History().SetProperty(A("111"), "CarriedValue", "100000");
  D->History().SetProperty(A("401"), "CarriedValue", "100000");
  Post("2026/04/01", "売上", Pair("101", "601", 30000));
  Post("2026/04/02", "仕入", Pair("501", "101", 12000));
  TReportTable PL = MakeReport(D->Book(), rkProfitLoss);
  ASSERT_FALSE(PL.Plain.empty());
  EXPECT_EQ(PL.Plain.back()[0], "所得金額");
  EXPECT_EQ(StrToCurr(PL.Plain.back()[1]), Yen(18000));
  TReportTable BS = MakeReport(D->Book(), rkBalanceSheet);
  Currency Assets, Rest;
  for (const auto& R : BS.Plain) {
    if (R[0] == "資産合計") Assets = StrToCurr(R[2]);
    if (R[0] == "負債合計" || R[0] == "資本合計" || R[0] == "所得") Rest += StrToCurr(R[2]);
  }
  EXPECT_EQ(Assets, Yen(118000));
  EXPECT_EQ(Assets, Rest) << "assets are liabilities, capital and income";
}

// A slip's draft is outside the book: typing into it makes no step, while the book's objects and
// their parts (an asset's depreciation) are still recorded.
TEST_F(BooksDataTest, TheHistoryRecordsTheBookAndNothingOutsideIt) {
  BooksData = D;
  DataHistory = &D->History();
  auto* Draft = new TSlipDraft(nullptr);
  TDraftLine* Line = Draft->AddLine();
  SetPropertyText(Draft, "Summary", "売上");
  SetPropertyText(Line, "Debit", "500");
  EXPECT_EQ(D->History().UndoCount(), 0);
  SetPropertyText(A("101"), "DataName", "手元現金");
  EXPECT_EQ(D->History().UndoCount(), 1);
  SetPropertyText(A("164"), "Deprec.AcValue", "240000");
  EXPECT_EQ(D->History().UndoCount(), 2);
  Draft->Destroy();
  DataHistory = nullptr;
  BooksData = nullptr;
}

// The draft's lines as posted: blank ones left out, each fault named by its line.
TEST_F(BooksDataTest, ADraftsLinesArePostedOrTheFirstFaultIsNamed) {
  BooksData = D;
  auto* Draft = new TSlipDraft(nullptr);
  struct TLine {
    const char* Account;
    int64_t Dr, Cr;
  };
  const struct {
    std::vector<TLine> Lines;
    const char* Fault;  // null: posted
  } Cases[] = {
      {{{"101", 500, 0}, {nullptr, 0, 0}, {"601", 0, 500}}, nullptr},
      {{{"101", 500, 0}, {nullptr, 0, 500}}, "科目が見つかりません: 2行目"},
      {{{"101", 500, 300}}, "借方と貸方の両方に金額があります: 1行目"},
      {{{"101", 0, 0}}, "金額がありません: 1行目"},
  };
  for (const auto& C : Cases) {
    Draft->ClearLines(0);
    for (const TLine& L : C.Lines) {
      TDraftLine* Line = Draft->AddLine();
      if (L.Account) Line->SetAccount(A(L.Account));
      Line->SetDebit(Yen(L.Dr));
      Line->SetCredit(Yen(L.Cr));
    }
    if (!C.Fault) {
      std::vector<TEntryLine> Got = Draft->EntryLines();
      ASSERT_EQ(Got.size(), 2u);
      EXPECT_EQ(Got[1].Account, A("601"));
      EXPECT_EQ(Got[1].Side, dcCreditor);
      EXPECT_EQ(Got[1].Amount, Yen(500));
      EXPECT_EQ(Draft->DifferenceText(), "差額: 0（貸借一致）");
      continue;
    }
    try {
      Draft->EntryLines();
      ADD_FAILURE() << C.Fault;
    } catch (const EFiscError& E) {
      EXPECT_EQ(E.Message(), C.Fault);
    }
  }
  // A slip's lines taken into the draft; an account taken out of the book (an undo) is no account
  // to post to, and one freed leaves its line without one.
  TSlip* S = Post("2026/02/01", "売上", Pair("101", "601", 1200));
  Draft->TakeLines(S);
  EXPECT_EQ(Draft->Summary(), "売上");
  ASSERT_EQ(Draft->LineCount(), 2);
  EXPECT_EQ(Draft->Line(1)->AccountText(), "601 売上高");
  EXPECT_EQ(Draft->Line(1)->Credit(), Yen(1200));
  TFiscSubject* Added = D->AddAccount(A("601"), A("601")->ClassType(), "雑収入", "6019");
  Draft->Line(1)->SetAccount(Added);
  D->Undo();
  EXPECT_THROW(Draft->EntryLines(), EFiscError);
  D->History().Clear();
  EXPECT_EQ(Draft->Line(1)->Account(), nullptr);
  Draft->Destroy();
  BooksData = nullptr;
}

// An account's lines read in date order however the slips came: one entered later with an earlier
// date, and one corrected to another date, go among the others by date, and on one date by number;
// the running balance follows that order, and undo and redo keep it.
TEST_F(BooksDataTest, AnAccountsLinesStayInDateOrderWhateverOrderTheSlipsCameIn) {
  auto Cash = [&] {
    std::vector<std::pair<int32_t, Currency>> Out;  // slip number, running balance
    TFiscSubject* C = A("101");
    for (int I = 0; I < C->GetComponentCount(); ++I)
      if (auto* L = DynCast<TAllotNote>(C->ComponentAt(I)))
        Out.emplace_back(L->Slip()->SlipNo(), L->RunningBalance());
    return Out;
  };
  Post("2026/01/10", "売上", Pair("101", "601", 1000));              // 1
  Post("2026/01/20", "売上", Pair("101", "601", 2000));              // 2
  Post("2026/01/05", "仕入", Pair("501", "101", 300));               // 3, before both
  TSlip* Four = Post("2026/01/10", "売上", Pair("101", "601", 40));  // 4, after 1 on its date
  using V = std::vector<std::pair<int32_t, Currency>>;
  EXPECT_EQ(Cash(), (V{{3, Yen(-300)}, {1, Yen(700)}, {4, Yen(740)}, {2, Yen(2740)}}));
  const String Before = Text();
  // Slip 4 corrected to the month's last day goes last.
  D->PostSlip(Four, D->ParseDate("2026/01/31"), "売上", Pair("101", "601", 40));
  EXPECT_EQ(Cash(), (V{{3, Yen(-300)}, {1, Yen(700)}, {2, Yen(2700)}, {4, Yen(2740)}}));
  D->History().Undo();
  EXPECT_EQ(Text(), Before);
  D->History().Redo();
  EXPECT_EQ(Cash(), (V{{3, Yen(-300)}, {1, Yen(700)}, {2, Yen(2700)}, {4, Yen(2740)}}));
  // Slip 3 corrected to slip 1's date goes after it, by number.
  TSlip* Three = D->Folder()->GetSlip(2);
  ASSERT_EQ(Three->SlipNo(), 3);
  D->PostSlip(Three, D->ParseDate("2026/01/10"), "仕入", Pair("501", "101", 300));
  EXPECT_EQ(Cash(), (V{{1, Yen(1000)}, {3, Yen(700)}, {2, Yen(2700)}, {4, Yen(2740)}}));
}
