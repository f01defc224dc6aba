// LedgerBrowserPictures OUTDIR [BOOK]: the browser on its book (or BOOK) without a display. It
// starts as the program does, on the toolkit's offscreen display, and writes what a person would
// see to OUTDIR: Form1.png with an account picked in the tree, Form2.png with the details of a
// depreciable asset. A box the browser shows is written to stderr, as there is no one to read it.
#include <cstdio>
#include <cstdlib>

#include "accounting/FiscCls.h"
#include "depreciation/Deprec.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "sample/Browser.h"
#include "sample/Unit1.h"
#include "sample/Unit2.h"
#include "sample/Unit3.h"

namespace {
// The first account of the asset group of class C (a plain asset: exactly C), in tree order.
TDataObject* FirstAccount(TDataObject* Group, TClass C, bool Exactly) {
  for (int I = 0; I < Group->GetDataCount(); ++I) {
    TDataObject* O = Group->GetDatas(I);
    if (O->Is<TAllotNote>()) continue;
    if (Exactly ? O->ClassType() == C : O->InheritsFrom(C)) return O;
    if (TDataObject* Found = FirstAccount(O, C, Exactly)) return Found;
  }
  return nullptr;
}

bool Save(TControl* Form, const String& File) {
  if (UiTest::SaveImage(Form, File)) return std::printf("  %s\n", File.c_str()), true;
  std::fprintf(stderr, "LedgerBrowserPictures: cannot write %s\n", File.c_str());
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: LedgerBrowserPictures OUTDIR [BOOK]\n");
    return 2;
  }
  const String Dir = argv[1];
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  MessageBoxHook = [](const TMessageBoxRequest& R) {
    std::fprintf(stderr, "LedgerBrowserPictures: box: %s\n", R.Text.c_str());
    return mrOk;
  };
  try {
    StartLedgerBrowser(argc == 3 ? String(argv[2]) : String());
  } catch (const Exception& E) {
    std::fprintf(stderr, "LedgerBrowserPictures: %s\n", E.Message().c_str());
    EndWindowSession();
    return 1;
  }
  TDataObject* Group = DataModule3->DataSelector1->Data();
  TDataObject* Cash = Group ? FirstAccount(Group, TFiscProperty::StaticClass(), true) : nullptr;
  TDataObject* Asset = Group ? FirstAccount(Group, TDeprecProperty::StaticClass(), false) : nullptr;
  if (!Cash || !Asset) {
    std::fprintf(stderr, "LedgerBrowserPictures: the book has no asset accounts to show\n");
    EndWindowSession();
    return 1;
  }
  UiTest::ShowForm(Form1);
  bool Ok = true;
  // Picking an account for the child selector is what selecting its node does; the tree selects
  // the node again when it hears of it.
  DataModule3->DataSelector2->SetData(Cash);
  UiTest::ProcessEvents();
  Ok &= Save(Form1, Dir + "/Form1.png");

  DataModule3->DataSelector2->SetData(Asset);
  UiTest::ProcessEvents();
  bool Shown = false;
  UiTest::Later([&] {
    Shown = Form2->Modal();
    Ok &= Save(Form2, Dir + "/Form2.png");
    Form2->Close();
  });
  UiTest::Click(Form1->Button1);
  if (!Shown) {
    std::fprintf(stderr, "LedgerBrowserPictures: the detail form did not open\n");
    Ok = false;
  }
  Form1->Close();
  // The forms go while the descriptions of their classes, statics of this program, still exist.
  EndWindowSession();
  return Ok ? 0 : 1;
}
