// The small dialogs of kivbooks: a new book's year and owner, and a new account's kind, name and
// code.
#pragma once

#include <string_view>
#include <vector>

#include "accounting/FiscCls.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/Grids.h"

class TNewBookForm : public TForm {
  KIV_CLASS(TNewBookForm, TForm)
 public:
  explicit TNewBookForm(TComponent* AOwner) : TForm(AOwner) {}
  void Destroy() override;

  TEdit *YearEdit = nullptr, *OwnerEdit = nullptr;
  TButton *OkButton = nullptr, *CancelButton = nullptr;

  // Asks until the year is one (1 to 9999) or the user cancels.
  bool Execute(int32_t& Year, String& Owner);
};

class TAccountForm : public TForm {
  KIV_CLASS(TAccountForm, TForm)
 public:
  explicit TAccountForm(TComponent* AOwner) : TForm(AOwner) {}
  void Destroy() override;

  TLabel* ParentText = nullptr;
  TStringGrid* KindGrid = nullptr;
  TEdit *AccNameEdit = nullptr, *AccCodeEdit = nullptr;
  TButton *OkButton = nullptr, *CancelButton = nullptr;

  // The kinds an account below Parent can be: the subject classes of Parent's group.
  static std::vector<TClass> KindsFor(TFiscSubject* Parent);
  bool Execute(TFiscSubject* Parent, TClass& Kind, String& Name, String& Code);

 private:
  std::vector<TClass> FKinds;
};

extern TNewBookForm* NewBookForm;
extern TAccountForm* AccountForm;
extern const std::string_view NewBookFormFormText;
extern const std::string_view AccountFormFormText;
