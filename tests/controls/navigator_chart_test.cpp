// The navigator over the slips of a book (moves, insert made by the application, delete asked and
// refused by a deny-delete reference, buttons enabled by position, the published set) and the
// chart of an account's monthly values, read again at every pass.
#include "ControlsFixture.h"
#include "controls/KivControls.h"
#include "tests/support/DataProbes.h"

namespace {

using FiscTest::Day;

// Posts three slips and puts a navigator over them through two selectors: Slips holds the book's
// folder, and SlipSel, made with Slips, holds the current slip. The navigator is bound to SlipSel
// alone, so a test presses a button and then reads SlipSel->Data() to see where it went. The form
// is shown last, once the data and the navigator are in place.
class NavigatorTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // M is both month and amount: 400 on 1 April, 500 on 1 May, 600 on 1 June.
    for (int M = 4; M <= 6; ++M) Book->Post(Cash, Bank, Currency(100 * M), Day(2000, M, 1));
    Slips = NewSelector("Slips", nullptr);
    Slips->SetData(Book->Folder);
    SlipSel = NewSelector("SlipSel", Slips);
    SlipSel->SetData(Slip(0));
    Nav = Make<TKivNavigator>("KivNavigator1", SlipSel);
    Nav->SetBounds(10, 10, 280, 28);
    UiTest::ShowForm(Form);
  }
  // Looked up in the folder at each call, so after an insert or a delete the same index can give
  // another slip.
  TSlip* Slip(int I) { return Book->Folder->GetSlip(I); }
  // The order of the list is the order of the flags in every expectation: first, prior, next,
  // last, insert, delete, refresh.
  std::vector<bool> Enabled() {
    std::vector<bool> E;
    for (TNavigateBtn B : {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbRefresh})
      E.push_back(Nav->ButtonEnabled(B));
    return E;
  }
  TDataSelector* Slips = nullptr;
  TDataSelector* SlipSel = nullptr;
  TKivNavigator* Nav = nullptr;
};

TEST_F(NavigatorTest, MovesEnableByPositionAndClicksReachTheButtons) {
  // On the first of three slips there is nothing before, so first and prior are off. Insert is off
  // too: this test sets no OnInsert.
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true, false, true, true}));
  const TRect Next = Nav->ButtonRect(nbNext);
  // A real mouse click in the middle of the button; the later moves call BtnClick directly.
  UiTest::Click(Nav, (Next.Left + Next.Right) / 2, Next.Height() / 2);
  EXPECT_EQ(SlipSel->Data(), Slip(1));
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, false, true, true}));
  Nav->BtnClick(nbLast);
  EXPECT_EQ(SlipSel->Data(), Slip(2));
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, false, false, false, true, true}));
  Nav->BtnClick(nbNext);  // disabled: nothing
  EXPECT_EQ(SlipSel->Data(), Slip(2));
  Nav->BtnClick(nbPrior);
  EXPECT_EQ(SlipSel->Data(), Slip(1));
  Nav->BtnClick(nbFirst);
  EXPECT_EQ(SlipSel->Data(), Slip(0));
  SaveUiImage(Form, "navigator");

  // A hidden button keeps an empty rectangle, and the two left share the whole width, so nbNext
  // ends at the client edge.
  Nav->SetVisibleButtons({nbPrior, nbNext});
  EXPECT_EQ(Nav->ButtonRect(nbFirst).Width(), 0);
  EXPECT_EQ(Nav->ButtonRect(nbNext).Right, Nav->ClientWidth());
  EXPECT_FALSE(Nav->ButtonEnabled(nbLast));  // hidden
  // nbNext was on at the first slip; without an object it goes off as well.
  SlipSel->SetData(nullptr);
  EXPECT_EQ(Enabled(), (std::vector<bool>(7, false)));
}

TEST_F(NavigatorTest, InsertSelectsWhatTheApplicationMadeAndDeleteAsksAndKeepsARefusedOne) {
  // The handler must both put the slip in the folder and hand it back through Made, which is what
  // the navigator then selects.
  Nav->OnInsert = [this](TObject*, TDataObject*& Made) {
    TSlip* S = MakeNewSlip(nullptr, Cash, Bank, Currency(1));
    Book->Folder->BindSlip(S);
    Made = S;
  };
  Nav->BtnClick(nbInsert);
  EXPECT_EQ(SlipSel->Data(), Slip(3));
  EXPECT_EQ(Book->Folder->GetSlipCount(), 4);

  BoxAnswer = mrCancel;
  Nav->BtnClick(nbDelete);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "削除しますか?");
  EXPECT_EQ(Book->Folder->GetSlipCount(), 4);

  // A slip without lines goes, and its neighbour is selected.
  BoxAnswer = mrOk;
  // The slip added here is the one deleted, so the count is back at 4 and the selection falls on
  // the slip inserted above.
  TSlip* Empty = Book->NewSlip(Day(2000, 7, 1));
  SlipSel->SetData(Empty);
  Nav->BtnClick(nbDelete);
  EXPECT_EQ(Book->Folder->GetSlipCount(), 4);
  EXPECT_EQ(SlipSel->Data(), Slip(3));
  EXPECT_TRUE(Errors.empty());

  // An account a deny-delete reference holds is refused: the error goes to the handler, the
  // account stays selected and nothing is lost.
  RegisterLockConstraint();
  auto* Savings = FiscTest::TTestBook::Account<TFiscProperty>(Book->Assets, "定期預金", "120");
  auto* Lock = new TLockProbe(Book->Book);
  Lock->SetTarget(Savings);
  auto* AccountNav = Make<TKivNavigator>("KivNavigator2", Sel2);
  AccountNav->SetConfirmDelete(false);
  Sel2->SetData(Savings);
  AccountNav->BtnClick(nbDelete);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Sel2->Data(), Savings);
  EXPECT_EQ(Book->Assets->GetDataCount(), 3);
  EXPECT_EQ(Boxes.size(), 2u);  // the two deletes of the slips asked; this one was told not to
  // Lets go of the account before the fixture is torn down.
  Lock->SetTarget(nullptr);
}

TEST_F(NavigatorTest, FreedSelectorAndTeardown) {
  // The navigator must drop its link by itself; the click and the repaint then run without a
  // selector.
  SlipSel->Destroy();
  SlipSel = nullptr;
  EXPECT_EQ(Nav->DataSelector(), nullptr);
  Nav->BtnClick(nbNext);
  Nav->Repaint();
  EXPECT_TRUE(Errors.empty());
  // Sel2 is read through this when the lambda runs, so it is the selector of that moment.
  EveryOrderOfTeardown([this] { Make<TKivNavigator>("KivNavigator2", Sel2); });
}

class ChartTest : public ControlsTest {};

TEST_F(ChartTest, MonthlyValuesFromTheHandlerAreReadAgainAtEveryPass) {
  Book->Post(Cash, Bank, Currency(50000), Day(2000, 1, 10));
  Book->Post(Bank, Cash, Currency(20000), Day(2000, 3, 5));
  auto* Chart = Make<TKivChart>("KivChart1", Sel2);
  Chart->SetBounds(0, 0, 400, 260);
  Chart->SetTitle("現金 月別");
  int Reads = 0;
  // Index counts from 0 and the account's months from 1, hence Index + 1: index 2 is March.
  Chart->OnGetValue = [&](TObject*, TDataObject* Obj, TKivChartSeries S, int32_t Index, Currency& Value) {
    ++Reads;
    auto* A = static_cast<TFiscSubject*>(Obj);
    Value = S == kcBalance ? A->MonthlyCarry(Index + 1)
            : S == kcDebit ? A->MonthlyDrValue(Index + 1)
                           : A->MonthlyCrValue(Index + 1);
  };
  Chart->OnGetLabel = [](TObject*, int32_t Index, String& Label) { Label = IntToStr(Index + 1) + "月"; };
  // The position here is the series number below: 0 balance, 1 debit, 2 credit.
  Chart->SetSeries({kcBalance, kcDebit, kcCredit});
  ASSERT_EQ(Chart->SeriesCount(), 3);
  EXPECT_EQ(Chart->SeriesTitle(1), "借方");
  EXPECT_EQ(Chart->Categories()[2], "3月");
  EXPECT_EQ(Chart->Value(0, 0), Currency(50000));
  // The balance carries over: 50000 from January less 20000 in March.
  EXPECT_EQ(Chart->Value(0, 2), Currency(30000));
  EXPECT_EQ(Chart->Value(2, 2), Currency(20000));
  int Before = Reads;
  Book->Post(Cash, Bank, Currency(5000), Day(2000, 3, 6));
  Sel2->NotifyUpdate();
  // One pass reads 3 series of 12 months, 36 values. Before was taken ahead of the posting, so the
  // posting alone reads nothing.
  EXPECT_EQ(Reads, Before + 36);
  EXPECT_EQ(Chart->Value(0, 2), Currency(35000));
  UiTest::ShowForm(Form);
  SaveUiImage(Form, "chart-monthly");

  Sel2->SetData(nullptr);
  EXPECT_EQ(Chart->SeriesCount(), 0);
}

TEST_F(ChartTest, WithoutTheHandlerTheObjectsBelowAreTheIndexAndTheirPathTheValue) {
  Book->Post(Cash, Bank, Currency(1200), Day(2000, 2, 1));
  // The third argument is the path read from each object below Sel1's; with no handler it makes a
  // single series.
  auto* Chart = Make<TKivChart>("KivChart1", Sel1, "Value");
  Chart->SetLabelName("DataName");
  ASSERT_EQ(Chart->SeriesCount(), 1);
  EXPECT_EQ(Chart->Categories(), (std::vector<String>{"現金", "預金"}));
  EXPECT_EQ(Chart->Value(0, 0), Currency(1200));
  // The posting debits Cash and credits Bank, so the same 1200 counts against Bank.
  EXPECT_EQ(Chart->Value(0, 1), Currency(-1200));
  Cash->Destroy();  // freed without a pass: the chart reads it no more
  Cash = nullptr;
  Sel1->NotifyUpdate();
  EXPECT_EQ(Chart->Categories(), (std::vector<String>{"預金"}));
  EveryOrderOfTeardown([this] { Make<TKivChart>("KivChart2", Sel1, "Value"); });
}

}  // namespace
