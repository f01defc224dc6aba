// KivBooksPictures OUTDIR: kivbooks' windows without a display, on a small book made for them. It
// starts as the program does, on the toolkit's offscreen display, and writes each window as a
// person would see it to OUTDIR (MainForm.png, SlipForm.png, the four reports, the two dialogs).
#include <cstdio>
#include <cstdlib>

#include "books/Books.h"
#include "books/BooksData.h"
#include "books/DialogForms.h"
#include "books/LedgerForm.h"
#include "books/MainForm.h"
#include "books/ReportForm.h"
#include "books/SlipForm.h"
#include "platform/ui/testing/UiTesting.h"

namespace {
// Walks the real program through a small made-up year and captures its windows in one state after
// another. main starts the program, fills a new book through Post and Account, then sets up each
// window, lets its events run and hands it to Save. Both helpers work on the book open in
// BooksData, so they need StartKivBooks and NewBook first. A picture that cannot be written only
// clears Ok and the run goes on, while an exception skips the remaining pictures; either way the
// exit code is 1.
bool Save(TControl* Form, const String& File) {
  if (UiTest::SaveImage(Form, File)) return std::printf("  %s\n", File.c_str()), true;
  std::fprintf(stderr, "KivBooksPictures: cannot write %s\n", File.c_str());
  return false;
}

TFiscSubject* Account(const char* Code) {
  return BooksData->FindAccount(Code);
}

// The sign of an amount picks its side: above zero is debit, anything else credit, and the line
// stores the amount without its sign. So {"111", 1000000}, {"401", -1000000} debits 111 and
// credits 401 with 1,000,000 each, and a slip balances when its amounts add up to zero.
void Post(const char* Date, const char* Summary, std::vector<std::pair<const char*, int64_t>> Lines) {
  std::vector<TEntryLine> L;
  for (auto [Code, Amount] : Lines)
    L.push_back({Account(Code), Amount > 0 ? dcDebtor : dcCreditor,
                 Currency::FromUnits(Amount > 0 ? Amount : -Amount)});
  BooksData->PostSlip(nullptr, BooksData->ParseDate(Date), Summary, L);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: KivBooksPictures OUTDIR\n");
    return 2;
  }
  const String Dir = argv[1];
  // Has to come before StartKivBooks, because Qt reads this variable when its application object
  // is created. The 1 replaces a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bool Ok = true;
  try {
    StartKivBooks();
    BooksData->NewBook(2026, "山田商店");
    Post("2026/01/05", "開業資金の預け入れ", {{"111", 1000000}, {"401", -1000000}});
    Post("2026/01/10", "商品の仕入れ", {{"501", 220000}, {"111", -220000}});
    Post("2026/01/15", "売上（現金）", {{"101", 88000}, {"601", -88000}});
    Post("2026/01/20", "電気代", {{"513", 12300}, {"111", -12300}});
    Post("2026/02/02", "パソコン購入", {{"164", 240000}, {"111", -240000}});
    // A slip of four lines: 150,000 and 1,200 on the debit side against 150,000 and 1,200 on the
    // credit side.
    Post("2026/02/10", "売上（掛け）と送料",
         {{"130", 150000}, {"512", 1200}, {"601", -150000}, {"101", -1200}});
    Post("2026/02/25", "家賃", {{"526", 80000}, {"111", -80000}});
    TFiscSubject* Pc = Account("164");
    // The date property is given the date's number as decimal text, not a written date. The day
    // and the 240,000 below match the purchase slip posted to account 164.
    SetPropertyText(Pc, "Deprec.AcquisitionDate",
                    IntToStr(int64_t(BooksData->ParseDate("2026/02/02").Value)));
    SetPropertyText(Pc, "Deprec.AcValue", "240000");
    SetPropertyText(Pc, "Deprec.Durable", "4");
    SetPropertyText(Pc, "Deprec.OccRatio", "80");
    BooksMainForm->UpdateState();
    UiTest::ShowForm(BooksMainForm);
    BooksData->AccountSelector->SetData(Account("111"));
    UiTest::ProcessEvents();
    BooksMainForm->UpdateState();
    UiTest::ProcessEvents();
    // With &= the call to Save runs even when Ok is already false, so one failed picture does not
    // hold back the next.
    Ok &= Save(BooksMainForm, Dir + "/MainForm.png");
    BooksData->AccountSelector->SetData(Pc);
    BooksMainForm->UpdateState();
    UiTest::ProcessEvents();
    Ok &= Save(BooksMainForm, Dir + "/MainForm-asset.png");

    BooksData->AccountSelector->SetData(Account("111"));
    LedgerForm->Refresh();
    LedgerForm->Show();
    UiTest::ProcessEvents();
    Ok &= Save(LedgerForm, Dir + "/LedgerForm.png");
    LedgerForm->Hide();

    SlipForm->StartNew();
    {
      // A slip half entered: two lines that do not balance yet, the summary's suggestions.
      TSlipDraft* D = SlipForm->Draft();
      D->SetDate(EncodeDate(2026, 3, 1));
      D->SetSummary("売上");
      TDraftLine* L = D->AddLine();
      L->SetAccount(Account("101"));
      L->SetDebit(Currency::FromUnits(55000));
      L = D->AddLine();
      L->SetAccount(Account("601"));
      L->SetCredit(Currency::FromUnits(50000));
      // The draft was filled directly, not through the window's controls, so its selector is told
      // once after the last change. The lines stand at 55,000 debit against 50,000 credit, 5,000
      // apart.
      SlipForm->DraftSelector->NotifyUpdate();
    }
    UiTest::ProcessEvents();
    Ok &= Save(SlipForm, Dir + "/SlipForm.png");
    // The third line's account being typed: the look-up over its cell, the accounts found.
    SlipForm->LinesGrid->SetFocus();
    SlipForm->LinesGrid->SetCol(0);
    // The draft above has two lines, so row 3 is the first one still empty.
    SlipForm->LinesGrid->SetRow(3);
    SlipForm->LinesGrid->ShowLookup("60");
    UiTest::ProcessEvents();
    Ok &= Save(SlipForm, Dir + "/SlipForm-lookup.png");
    // Ends the look-up with the Escape key before the window is hidden.
    SlipForm->LinesGrid->LookupDone(SlipForm->AccountLookup, VK_ESCAPE, {});
    SlipForm->Hide();

    // Indexed by the value of TReportKind, so the names must keep that type's order, and a new
    // kind needs a name here because the loop runs to ReportKindCount.
    const char* Names[] = {"TrialBalance", "ProfitLoss", "BalanceSheet", "Depreciation"};
    for (int K = 0; K < ReportKindCount; ++K) {
      ReportForm->ShowReport(TReportKind(K));
      UiTest::ProcessEvents();
      Ok &= Save(ReportForm, Dir + "/Report-" + Names[K] + ".png");
      // Prints what ShowReport has just put in the grid, so it has to follow that call for the
      // same kind.
      ReportForm->PrintPdf(Dir + "/Report-" + Names[K] + ".pdf");
    }
    ReportForm->Hide();

    // Queued before Execute, which does not return until the dialog is closed: the picture is
    // taken while the dialog is up, and Close then lets Execute return.
    UiTest::Later([&] {
      Ok &= Save(NewBookForm, Dir + "/NewBookForm.png");
      NewBookForm->Close();
    });
    int32_t Year;
    String Owner;
    NewBookForm->Execute(Year, Owner);
    BooksData->AccountSelector->SetData(Account("513"));
    UiTest::Later([&] {
      AccountForm->AccNameEdit->SetText("水道代");
      AccountForm->AccCodeEdit->SetText("5131");
      UiTest::ProcessEvents();
      Ok &= Save(AccountForm, Dir + "/AccountForm.png");
      AccountForm->Close();
    });
    TClass Kind;
    String Name, Code;
    AccountForm->Execute(Account("513"), Kind, Name, Code);
  } catch (const Exception& E) {
    std::fprintf(stderr, "KivBooksPictures: %s\n", E.Message().c_str());
    Ok = false;
  }
  // Stands after the try block, so the session is ended after a caught exception too.
  EndWindowSession();
  return Ok ? 0 : 1;
}
