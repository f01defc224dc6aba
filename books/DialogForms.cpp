// The new-book and new-account dialogs.
#include "books/DialogForms.h"

#include "books/BooksData.h"
#include "platform/ui/Dialogs.h"

// Asks for the year and owner of a new book, and for the kind, name and code of a new account.
// Each Execute fills its controls afresh, shows the form modally and repeats until the entry is
// accepted or the user cancels; the caller's variables are written only on acceptance. The kinds
// offered come from KindsFor, and row N of the kind grid stands for element N - 1 of FKinds.
TNewBookForm* NewBookForm = nullptr;
TAccountForm* AccountForm = nullptr;

TClass TNewBookForm::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TNewBookForm>()
                                     .Field("YearEdit", &TNewBookForm::YearEdit)
                                     .Field("OwnerEdit", &TNewBookForm::OwnerEdit)
                                     .Field("OkButton", &TNewBookForm::OkButton)
                                     .Field("CancelButton", &TNewBookForm::CancelButton)
                                     .Build();
  return &Info;
}

TClass TAccountForm::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TAccountForm>()
                                     .Field("ParentText", &TAccountForm::ParentText)
                                     .Field("KindGrid", &TAccountForm::KindGrid)
                                     .Field("AccNameEdit", &TAccountForm::AccNameEdit)
                                     .Field("AccCodeEdit", &TAccountForm::AccCodeEdit)
                                     .Field("OkButton", &TAccountForm::OkButton)
                                     .Field("CancelButton", &TAccountForm::CancelButton)
                                     .Build();
  return &Info;
}

void TNewBookForm::Destroy() {
  // The global is cleared only when it points to this form, so destroying another instance leaves
  // it as it is.
  if (NewBookForm == this) NewBookForm = nullptr;
  TForm::Destroy();
}

bool TNewBookForm::Execute(int32_t& Year, String& Owner) {
  int Y, M, D;
  DecodeDate(::Date(), Y, M, D);
  YearEdit->SetText(IntToStr(Y));
  OwnerEdit->SetText(String());
  SetActiveControl(YearEdit);
  for (;;) {
    if (ShowModal() != mrOk) return false;
    int64_t V = 0;
    // The range is tested in 64 bits before the narrowing: 4294967297 is refused, where casting
    // first would have made it 1.
    if (TryStrToInt64(YearEdit->Text(), V) && V >= 1 && V <= 9999) {
      Year = int32_t(V);
      Owner = OwnerEdit->Text();
      return true;
    }
    MessageDlg(BooksMsg::BadYear + YearEdit->Text(), mtError, {mbOK});
  }
}

void TAccountForm::Destroy() {
  if (AccountForm == this) AccountForm = nullptr;
  TForm::Destroy();
}

std::vector<TClass> TAccountForm::KindsFor(TFiscSubject* Parent) {
  std::vector<TClass> Kinds;
  // The group is the top-level account above Parent (Parent itself when it is one).
  TComponent* Group = Parent;
  while (Group && Group->Owner() && !Group->Owner()->Is<TFiscLedger>()) Group = Group->Owner();
  if (!Group || !SubjectClassList) return Kinds;
  for (int I = 0; I < SubjectClassList->Count(); ++I) {
    TClass C = (*SubjectClassList)[I];
    // Execute makes an object of each kind through CreateComponent, so a class without one is left
    // out.
    if (C->CreateComponent && IsClassInherits(C, Group->ClassType()) &&
        !IsClassInherits(C, TAllotNote::StaticClass()))
      Kinds.push_back(C);
  }
  return Kinds;
}

bool TAccountForm::Execute(TFiscSubject* Parent, TClass& Kind, String& Name, String& Code) {
  FKinds = KindsFor(Parent);
  ParentText->SetCaption("「" + Parent->DataName() + "」の下に科目を追加します");
  // There are at least two rows, so one stands below the title even without kinds; three kinds
  // make four rows.
  KindGrid->SetRowCount(std::max<int32_t>(2, int32_t(FKinds.size()) + 1));
  KindGrid->SetCells(0, 0, "種類");
  // Without kinds the loop below writes nothing, and a text from an earlier run would stay.
  KindGrid->SetCells(0, 1, String());
  for (size_t I = 0; I < FKinds.size(); ++I) {
    // A kind is told by its explanation, which an object of it gives.
    String Explain = FKinds[I]->ClassName;
    // The probe has no owner and is destroyed at once; if it throws, the class name set above
    // remains as the text.
    try {
      auto* Probe = static_cast<TFiscSubject*>(FKinds[I]->CreateComponent(nullptr));
      Explain = Probe->GetExplain();
      Probe->Destroy();
    } catch (const Exception&) {
    }
    KindGrid->SetCells(0, int32_t(I + 1), Explain);
  }
  // Parent's own kind is picked to start with, or the first row when it is not in the list.
  int32_t Own = 1;
  for (size_t I = 0; I < FKinds.size(); ++I)
    if (FKinds[I] == Parent->ClassType()) Own = int32_t(I + 1);
  KindGrid->SetRow(Own);
  AccNameEdit->SetText(String());
  AccCodeEdit->SetText(String());
  SetActiveControl(AccNameEdit);
  for (;;) {
    if (ShowModal() != mrOk) return false;
    int32_t Row = KindGrid->Row();
    if (AccNameEdit->Text().empty()) {
      MessageDlg(BooksMsg::NoAccountName, mtError, {mbOK});
      continue;
    }
    // Without kinds the empty row 1 can still be picked; 1 > 0 refuses it and the dialog opens
    // again.
    if (Row < 1 || size_t(Row) > FKinds.size()) continue;
    Kind = FKinds[size_t(Row - 1)];
    Name = AccNameEdit->Text();
    Code = AccCodeEdit->Text();
    return true;
  }
}
