// The start-up, in its order: the data module first, so that the forms' references into it
// resolve by name when they are read.
#include "books/Books.h"

#include "books/BooksData.h"
#include "books/DialogForms.h"
#include "books/LedgerForm.h"
#include "books/MainForm.h"
#include "books/ReportForm.h"
#include "books/SlipForm.h"

// Brings the program up to the point where its event loop can run. Each form class has its stored
// text registered before the first CreateForm, since creating a form reads that text. The main
// window's Setup waits until all the forms are created, and a file is opened only after Setup, so
// that the windows are there to show it; an empty name skips that step.
void StartKivBooks(const String& FileName) {
  Application->Initialize();
  Application->SetTitle(BooksMsg::Title);
  RegisterFormText(TBooksData::StaticClass(), String(BooksDataFormText));
  RegisterFormText(TBooksMainForm::StaticClass(), String(MainFormFormText));
  RegisterFormText(TSlipForm::StaticClass(), String(SlipFormFormText));
  RegisterFormText(TReportForm::StaticClass(), String(ReportFormFormText));
  RegisterFormText(TNewBookForm::StaticClass(), String(NewBookFormFormText));
  RegisterFormText(TAccountForm::StaticClass(), String(AccountFormFormText));
  RegisterFormText(TLedgerForm::StaticClass(), String(LedgerFormFormText));
  Application->CreateForm(BooksData);
  Application->CreateForm(BooksMainForm);
  Application->CreateForm(SlipForm);
  Application->CreateForm(ReportForm);
  Application->CreateForm(NewBookForm);
  Application->CreateForm(AccountForm);
  Application->CreateForm(LedgerForm);
  BooksMainForm->Setup();
  if (!FileName.empty()) BooksMainForm->OpenFile(FileName);
}
