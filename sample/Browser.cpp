// The start-up, in its order: the data module first, so that the forms' references into it resolve
// by name when they are read.
#include "sample/Browser.h"

#include "sample/Unit1.h"
#include "sample/Unit2.h"
#include "sample/Unit3.h"

void StartLedgerBrowser(const String& DataFile) {
  Application->Initialize();
  RegisterFormText(TDataModule3::StaticClass(),
                   DataFile.empty() ? DataModule3Text() : WithDataFile(Unit3FormText, DataFile));
  RegisterFormText(TForm1::StaticClass(), String(Unit1FormText));
  RegisterFormText(TForm2::StaticClass(), String(Unit2FormText));
  Application->CreateForm(DataModule3);
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
}
