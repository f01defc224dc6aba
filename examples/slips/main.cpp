// slips BOOK [--print [-o OUT]]: a form read from its stored text form that enters compound slips:
// a navigator over the book's slips (insert makes a new one), the slip's date and summary, an
// editing grid of its journal lines (a new row makes a line, on the side that balances the slip)
// and a look-up that moves the picked line to another account. With --print it enters a slip of
// three lines as a person would through the controls, prints what they show, saves the book to
// OUT when asked, and ends without an event loop.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "controls/KivControls.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/Forms.h"

extern const std::string_view SlipsFormText;

class TSlipsForm : public TForm {
  KIV_CLASS(TSlipsForm, TForm)
 public:
  explicit TSlipsForm(TComponent* AOwner) : TForm(AOwner) {}

  // Accounts a line may post to: no journal line, no group that holds accounts.
  void AccountsFilterItem(TObject*, TObject* Data, bool& Accept) {
    auto* A = dynamic_cast<TFiscSubject*>(Data);
    if (!A || dynamic_cast<TAllotNote*>(Data)) {
      Accept = false;
      return;
    }
    for (int32_t I = 0; I < A->GetDataCount(); ++I)
      if (!A->GetDatas(I)->Is<TAllotNote>()) Accept = false;
  }
  // A new slip, numbered by the folder, dated today within the book's year.
  void KivNavigator1Insert(TObject*, TDataObject*& Made) {
    TSlip* Slip = MakeNewSlip(nullptr, nullptr, nullptr, Currency());
    AcBook->GetSlipFolder()->BindSlip(Slip);
    Made = Slip;
  }
  // A new line of the slip: in the account last chosen (else the first the look-up offers), on
  // the side that brings the slip nearer to balance.
  void KivEditGrid1NewRow(TObject*, TDataObject* Owner, TDataObject*& NewRow) {
    auto* Slip = dynamic_cast<TSlip*>(Owner);
    TFiscSubject* Account = LastAccount;
    if (!Account) {
      KivLookup1->FillCandidates();
      Account = KivLookup1->ItemCount() > 0 ? dynamic_cast<TFiscSubject*>(KivLookup1->Candidate(0)) : nullptr;
    }
    if (!Slip || !Account) return;
    auto* Line = new TAllotNote(Account);
    Line->SetDrCr(Slip->Sum() > Currency() ? dcCreditor : dcDebtor);
    Line->SetSlip(Slip);
    NewRow = Line;
    LineSel->SetData(Line);  // the look-up shows the new line's account
  }
  // The current cell's line is the look-up's.
  void KivEditGrid1SelectCell(TObject*, int32_t, int32_t ARow, bool&) {
    LineSel->SetData(KivEditGrid1->EditRowObject(ARow - 1));
  }
  // A line changes account by moving to another owner: the model's own move, not a reference.
  void KivLookup1ChooseObject(TObject*, TDataObject* Target, TDataObject* Chosen) {
    auto* Line = dynamic_cast<TAllotNote*>(Target);
    auto* Account = dynamic_cast<TFiscSubject*>(Chosen);
    if (!Line || !Account || Line->Owner() == Account) return;
    Line->Owner()->RemoveComponent(Line);
    Account->InsertComponent(Line);
    LastAccount = Account;
  }

  void Open(const String& FileName) {
    RootSelector1->SetDataFile(FileName);
    RootSelector1->SetActive(true);
    if (!AcBook || !AcBook->GetSlipFolder() || !AcBook->GetLedger())
      throw Exception("帳簿に伝票綴りがありません");
    Accounts->SetData(AcBook->GetLedger());
    SlipFolder->SetData(AcBook->GetSlipFolder());
    SlipSel->SetData(SlipSel->GetFirst());
  }

  TRootSelector* RootSelector1 = nullptr;
  TDataSelector* SlipFolder = nullptr;
  TDataSelector* SlipSel = nullptr;
  TDataSelector* Accounts = nullptr;
  TDataSelector* LineSel = nullptr;
  TKivNavigator* KivNavigator1 = nullptr;
  TKivDateEdit* KivDateEdit1 = nullptr;
  TKivEdit* KivEdit1 = nullptr;
  TKivEditGrid* KivEditGrid1 = nullptr;
  TKivLookup* KivLookup1 = nullptr;
  TFiscSubject* LastAccount = nullptr;
};

TClass TSlipsForm::StaticClass() {
  using F = TSlipsForm;
  static const TClassInfo Info = TClassBuilder<F>()
                                     .Field("RootSelector1", &F::RootSelector1)
                                     .Field("SlipFolder", &F::SlipFolder)
                                     .Field("SlipSel", &F::SlipSel)
                                     .Field("Accounts", &F::Accounts)
                                     .Field("LineSel", &F::LineSel)
                                     .Field("KivNavigator1", &F::KivNavigator1)
                                     .Field("KivDateEdit1", &F::KivDateEdit1)
                                     .Field("KivEdit1", &F::KivEdit1)
                                     .Field("KivEditGrid1", &F::KivEditGrid1)
                                     .Field("KivLookup1", &F::KivLookup1)
                                     .Method("AccountsFilterItem", &F::AccountsFilterItem)
                                     .Method("KivNavigator1Insert", &F::KivNavigator1Insert)
                                     .Method("KivEditGrid1NewRow", &F::KivEditGrid1NewRow)
                                     .Method("KivEditGrid1SelectCell", &F::KivEditGrid1SelectCell)
                                     .Method("KivLookup1ChooseObject", &F::KivLookup1ChooseObject)
                                     .Build();
  return &Info;
}

namespace {
// The slip as the controls show it: its number, date, summary, then a line per grid row.
void PrintSlip(TSlipsForm* F, const char* What) {
  auto* Slip = dynamic_cast<TSlip*>(F->SlipSel->Data());
  std::printf("%s\t%d\t%s\t%s\n", What, Slip ? int(Slip->SlipNo()) : 0, F->KivDateEdit1->Text().c_str(),
              F->KivEdit1->Text().c_str());
  TKivEditGrid* G = F->KivEditGrid1;
  for (int32_t R = 1; R <= G->RowCountOfObjects(); ++R)
    std::printf("line\t%s\t%s\t%s\n", G->CellText(0, R).c_str(), G->CellText(1, R).c_str(),
                G->CellText(2, R).c_str());
}

// Types Text into a cell of the grid and enters it, as the editor's Enter does.
void EnterCell(TSlipsForm* F, int32_t ACol, int32_t ARow, const String& Text) {
  TKivEditGrid* G = F->KivEditGrid1;
  G->SetCol(ACol);
  G->SetRow(ARow);
  if (!G->CommitCell(ACol, ARow, Text)) throw Exception("'" + Text + "' を入力できません");
}

// Types Text into the look-up and chooses the first entry its list offers.
void ChooseAccount(TSlipsForm* F, const String& Text) {
  TKivLookup* L = F->KivLookup1;
  L->FillCandidates();
  std::vector<int32_t> Shown = L->Narrow(Text);
  if (Shown.empty()) throw Exception("科目 '" + Text + "' がありません");
  L->ChooseItem(Shown[0]);
}

void Session(TSlipsForm* F) {
  int32_t Slips = AcBook->GetSlipFolder()->GetSlipCount();
  std::printf("slips\t%d\n", int(Slips));
  PrintSlip(F, "first");
  F->KivNavigator1->BtnClick(nbNext);
  PrintSlip(F, "next");
  F->KivNavigator1->BtnClick(nbLast);
  PrintSlip(F, "last");

  // A new slip: date, summary, and three lines entered in the grid, each moved to its account.
  F->KivNavigator1->BtnClick(nbInsert);
  F->KivDateEdit1->SetText("2024/4/30");
  F->KivDateEdit1->EnterText();
  F->KivEdit1->SetText("文具仕入");
  EnterCell(F, 2, 1, "3000");  // a debit: the slip is balanced before it
  ChooseAccount(F, "仕入");
  EnterCell(F, 2, 2, "300");       // a credit, as the slip leans to the debit
  ChooseAccount(F, "消費税");      // found anywhere in the name: 仮払消費税 first
  EnterCell(F, 1, 2, "dcDebtor");  // the side typed over
  EnterCell(F, 2, 3, "3300");
  ChooseAccount(F, "現金");
  PrintSlip(F, "entered");
  auto* Slip = dynamic_cast<TSlip*>(F->SlipSel->Data());
  std::printf("sum\t%s\n", Slip ? CurrToStr(Slip->Sum()).c_str() : "");
  std::printf("slips\t%d\n", int(AcBook->GetSlipFolder()->GetSlipCount()));
  F->KivNavigator1->BtnClick(nbFirst);
  PrintSlip(F, "back to first");
}
}  // namespace

int main(int argc, char** argv) {
  bool PrintOnly = argc >= 3 && std::strcmp(argv[2], "--print") == 0;
  const char* Out = argc == 5 && PrintOnly && std::strcmp(argv[3], "-o") == 0 ? argv[4] : nullptr;
  if (!(argc == 2 || (PrintOnly && (argc == 3 || Out)))) {
    std::fprintf(stderr, "usage: slips BOOK [--print [-o OUT]]\n");
    return 2;
  }
  Application->Initialize();
  RegisterFormText(TSlipsForm::StaticClass(), String(SlipsFormText));
  TSlipsForm* Form = nullptr;
  int Status = 0;
  try {
    Application->CreateForm(Form);
    Form->Show();
    Form->Open(argv[1]);
    if (PrintOnly) {
      Session(Form);
      if (Out) Form->RootSelector1->SaveToFile(Out);
    } else {
      Application->Run();
    }
  } catch (const Exception& E) {
    std::fprintf(stderr, "slips: %s: %s\n", argv[1], E.Message().c_str());
    Status = 1;
  }
  EndWindowSession();
  return Status;
}
