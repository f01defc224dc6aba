// accounts BOOK [--print]: a form read from its stored text form, with a root selector that loads
// BOOK, a selector on the asset group and one on an account, and bound controls that show the
// account's name (editable) and balance. With --print it types a new name into the edit, prints
// what the controls show and the name the account then has, and ends without an event loop.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "controls/KivCtrls.h"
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

  // Loads the book and shows its first asset account.
  void Open(const String& FileName) {
    RootSelector1->SetDataFile(FileName);
    RootSelector1->SetActive(true);
    TFiscLedger* Ledger = AcBook ? AcBook->GetLedger() : nullptr;
    TFiscProperty* Assets = Ledger ? Ledger->GetFiscProperty() : nullptr;
    if (!Assets) throw Exception("帳簿に資産の科目がありません");
    DataSelector1->SetData(Assets);
    TDataObject* First = nullptr;
    DataSelector1->ForEach([&First](TDataObject* Account) {
      if (!First) First = Account;
    });
    DataSelector2->SetData(First);
  }

  TRootSelector* RootSelector1 = nullptr;
  TDataSelector* DataSelector1 = nullptr;
  TDataSelector* DataSelector2 = nullptr;
  TKivEdit* KivEdit1 = nullptr;
  TKivText* KivText1 = nullptr;
};

TClass TAccountsForm::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TAccountsForm>()
          .Field("RootSelector1", &TAccountsForm::RootSelector1)
          .Field("DataSelector1", &TAccountsForm::DataSelector1)
          .Field("DataSelector2", &TAccountsForm::DataSelector2)
          .Field("KivEdit1", &TAccountsForm::KivEdit1)
          .Field("KivText1", &TAccountsForm::KivText1)
          .Method("DataSelector1FilterItem", &TAccountsForm::DataSelector1FilterItem)
          .Method("DataSelector2FilterItem", &TAccountsForm::DataSelector2FilterItem)
          .Build();
  return &Info;
}

int main(int argc, char** argv) {
  bool Print = argc == 3 && std::strcmp(argv[2], "--print") == 0;
  if (argc != 2 && !Print) {
    std::fprintf(stderr, "usage: accounts BOOK [--print]\n");
    return 2;
  }
  Application->Initialize();
  RegisterFormText(TAccountsForm::StaticClass(), String(AccountsFormText));
  TAccountsForm* Form = nullptr;
  try {
    Application->CreateForm(Form);
    Form->Open(argv[1]);
  } catch (const Exception& E) {
    std::fprintf(stderr, "accounts: %s: %s\n", argv[1], E.Message().c_str());
    return 1;
  }
  if (!Print) {
    Application->Run();
    return 0;
  }
  Form->Show();
  std::printf("%s\t%s\n", Form->KivEdit1->Text().c_str(), Form->KivText1->Caption().c_str());
  Form->KivEdit1->SetText("小口現金");
  std::printf("%s\t%s\n", Form->KivEdit1->Text().c_str(),
              GetPropertyText(Form->DataSelector2->Data(), "DataName").c_str());
  return 0;
}
