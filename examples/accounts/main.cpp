// accounts BOOK [--print]: a form read from its stored text form, with a root selector that loads
// BOOK, a selector on the asset group and one on an account, and bound controls over them: a tree
// of the accounts that picks the account, its name (editable) and balance, and a grid of its
// journal lines. With --print it prints what the controls show, picks every account through the
// tree in turn, types a new name into the edit, and ends without an event loop.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "controls/KivCtrls.h"
#include "controls/KivGrid.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/Forms.h"

extern const std::string_view AccountsFormText;

class TAccountsForm : public TForm {
  KIV_CLASS(TAccountsForm, TForm)
 public:
  explicit TAccountsForm(TComponent* AOwner) : TForm(AOwner) {}

  // Accounts only, in the chain above; journal lines only below it.
  void DataSelector1FilterItem(TObject*, TObject* Data, bool& Accept) {
    if (dynamic_cast<TAllotNote*>(Data)) Accept = false;
  }
  void DataSelector2FilterItem(TObject*, TObject* Data, bool& Accept) {
    if (!dynamic_cast<TAllotNote*>(Data)) Accept = false;
  }
  // Remembers which titles were painted, so --print can tell the grid really drew.
  void KivGrid1DrawCell(TObject*, int32_t ACol, int32_t ARow, TRect, TGridDrawState) {
    if (ARow == 0) TitlesDrawn.push_back(ACol);
  }

  // Loads the book, shows its asset group in the tree and picks the group's first account.
  void Open(const String& FileName) {
    RootSelector1->SetDataFile(FileName);
    RootSelector1->SetActive(true);
    TFiscLedger* Ledger = AcBook ? AcBook->GetLedger() : nullptr;
    TFiscProperty* Assets = Ledger ? Ledger->GetFiscProperty() : nullptr;
    if (!Assets) throw Exception("帳簿に資産の科目がありません");
    DataSelector1->SetData(Assets);
    TTreeNode* Group = KivTreeView1->Items()->GetFirstNode();
    if (Group && Group->GetFirstChild()) KivTreeView1->SetSelected(Group->GetFirstChild());
  }

  TRootSelector* RootSelector1 = nullptr;
  TDataSelector* DataSelector1 = nullptr;
  TDataSelector* DataSelector2 = nullptr;
  TKivTreeView* KivTreeView1 = nullptr;
  TKivEdit* KivEdit1 = nullptr;
  TKivText* KivText1 = nullptr;
  TKivGrid* KivGrid1 = nullptr;
  std::vector<int32_t> TitlesDrawn;
};

TClass TAccountsForm::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TAccountsForm>()
          .Field("RootSelector1", &TAccountsForm::RootSelector1)
          .Field("DataSelector1", &TAccountsForm::DataSelector1)
          .Field("DataSelector2", &TAccountsForm::DataSelector2)
          .Field("KivTreeView1", &TAccountsForm::KivTreeView1)
          .Field("KivEdit1", &TAccountsForm::KivEdit1)
          .Field("KivText1", &TAccountsForm::KivText1)
          .Field("KivGrid1", &TAccountsForm::KivGrid1)
          .Method("DataSelector1FilterItem", &TAccountsForm::DataSelector1FilterItem)
          .Method("DataSelector2FilterItem", &TAccountsForm::DataSelector2FilterItem)
          .Method("KivGrid1DrawCell", &TAccountsForm::KivGrid1DrawCell)
          .Build();
  return &Info;
}

namespace {
// Prints, one line per item, tab-separated, each line led by what it shows.
void Print(TAccountsForm* Form) {
  for (TTreeNode* N = Form->KivTreeView1->Items()->GetFirstNode(); N; N = N->GetNext())
    std::printf("tree\t%s%s\n", String(size_t(N->Level()) * 2, ' ').c_str(), N->Text().c_str());

  TKivGrid* Grid = Form->KivGrid1;
  TColSections* Sections = Grid->ColSections();
  Application->ProcessMessages();  // the form's first paint
  Form->TitlesDrawn.clear();
  Grid->Repaint();
  std::printf("titles");
  for (int32_t Col : Form->TitlesDrawn)
    if (Col < Sections->Count()) std::printf("\t%s", Sections->Items(Col)->Title().c_str());
  std::printf("\n");
  // Each cell read through its section's path, as the grid reads it to paint.
  TObjectProperty* Cell = new TObjectProperty;
  for (int32_t Row = 0; Row < Grid->RowObjectCount(); ++Row) {
    std::printf("row");
    for (int32_t Col = 0; Col < Sections->Count(); ++Col) {
      Cell->PropertyName = Sections->Items(Col)->PropertyName();
      std::printf("\t%s", Cell->GetDisplayText(Grid->RowObject(Row)).c_str());
    }
    std::printf("\n");
  }
  Cell->Destroy();

  // Every account picked in the tree: the edit, the balance and the grid follow it.
  TTreeNode* Group = Form->KivTreeView1->Items()->GetFirstNode();
  for (TTreeNode* N = Group ? Group->GetFirstChild() : nullptr; N; N = N->GetNextSibling()) {
    Form->KivTreeView1->SetSelected(N);
    std::printf("picked\t%s\t%s\t%d\n", Form->KivEdit1->Text().c_str(), Form->KivText1->Caption().c_str(),
                int(Grid->RowObjectCount()));
  }
  // A name typed into the edit reaches the account, and the tree shows it.
  Form->KivEdit1->SetText("小口現金");
  TTreeNode* Shown = Form->KivTreeView1->Selected();
  std::printf("typed\t%s\t%s\t%s\n", Form->KivEdit1->Text().c_str(),
              GetPropertyText(Form->DataSelector2->Data(), "DataName").c_str(),
              Shown ? Shown->Text().c_str() : "");
}
}  // namespace

int main(int argc, char** argv) {
  bool PrintOnly = argc == 3 && std::strcmp(argv[2], "--print") == 0;
  if (argc != 2 && !PrintOnly) {
    std::fprintf(stderr, "usage: accounts BOOK [--print]\n");
    return 2;
  }
  Application->Initialize();
  RegisterFormText(TAccountsForm::StaticClass(), String(AccountsFormText));
  TAccountsForm* Form = nullptr;
  int Status = 0;
  try {
    Application->CreateForm(Form);
    Form->Show();
    Form->Open(argv[1]);
    if (PrintOnly)
      Print(Form);
    else
      Application->Run();
  } catch (const Exception& E) {
    std::fprintf(stderr, "accounts: %s: %s\n", argv[1], E.Message().c_str());
    Status = 1;
  }
  // The forms go while the toolkit is whole, not when the program exits.
  EndWindowSession();
  return Status;
}
