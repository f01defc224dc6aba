// The browser's main form: the asset accounts as a tree, and for the account picked in it its
// name (editable), its balance and its journal lines; a button opens the details of a depreciable
// asset.
#pragma once

#include <string_view>

#include "controls/KivCtrls.h"
#include "controls/KivGrid.h"
#include "platform/ui/BasicControls.h"

class TForm1 : public TForm {
  KIV_CLASS(TForm1, TForm)
 public:
  explicit TForm1(TComponent* AOwner) : TForm(AOwner) {}

  TKivTreeView* KivTreeView1 = nullptr;
  TPanel* Panel1 = nullptr;
  TPanel* Panel2 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* Label5 = nullptr;
  TKivEdit* KivEdit1 = nullptr;
  TLabel* Label8 = nullptr;
  TKivText* KivText1 = nullptr;
  TPanel* Panel8 = nullptr;
  TKivGrid* KivGrid1 = nullptr;
  TPanel* Panel3 = nullptr;
  TButton* Button1 = nullptr;

  // Opens Form2 for a depreciable asset; does nothing for anything else.
  void Button1Click(TObject* Sender);
};

extern TForm1* Form1;

// The form's stored text form as the build embedded it (UTF-8).
extern const std::string_view Unit1FormText;
