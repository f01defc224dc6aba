// balances BOOK: the asset accounts of a book with their balances and journal lines, read through
// the chain of selectors a window would bind its controls to: a root selector that loads the file,
// a selector on the asset group and one below it that keeps only journal lines.
#include <cstdio>

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"

namespace {
// Handlers are bound to an object, as a form binds its stored event names.
class TAccounts : public TComponent {
 public:
  explicit TAccounts(TComponent* AOwner) : TComponent(AOwner) {
    Root = new TRootSelector(this);
    Accounts = new TDataSelector(this);
    Accounts->SetParentSelector(Root);
    Lines = new TDataSelector(this);
    Lines->SetParentSelector(Accounts);
    Lines->OnFilterItem = TFilterItemEvent(this, &TAccounts::LinesFilterItem);
  }

  void LinesFilterItem(TObject*, TObject* Data, bool& Accept) {
    if (!dynamic_cast<TAllotNote*>(Data)) Accept = false;
  }

  void Print() {
    TFiscLedger* Ledger = AcBook ? AcBook->GetLedger() : nullptr;
    TFiscProperty* Assets = Ledger ? Ledger->GetFiscProperty() : nullptr;
    if (!Assets) throw Exception("帳簿に資産の科目がありません");
    Accounts->SetData(Assets);
    std::printf("%s\t%s\n", GetPropertyText(Assets, "DataName").c_str(),
                GetPropertyText(Assets, "Value").c_str());
    Accounts->ForEach([this](TDataObject* Account) {
      if (dynamic_cast<TAllotNote*>(Account)) return;
      Lines->SetData(Account);
      int Count = 0;
      Lines->ForEach([&Count](TDataObject*) { ++Count; });
      std::printf("  %s\t%s\t%d\n", GetPropertyText(Account, "DataName").c_str(),
                  GetPropertyText(Account, "Value").c_str(), Count);
    });
  }

  TRootSelector* Root;
  TDataSelector* Accounts;
  TDataSelector* Lines;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: balances BOOK\n");
    return 2;
  }
  TAccounts* App = new TAccounts(nullptr);
  int Status = 0;
  try {
    App->Root->LoadFromFile(argv[1]);
    App->Print();
  } catch (const Exception& E) {
    std::fprintf(stderr, "balances: %s: %s\n", argv[1], E.Message().c_str());
    Status = 1;
  }
  App->Free();
  return Status;
}
