// The browser's detail form: the depreciation of the account the main form shows, through the
// same selector.
#pragma once

#include <string_view>

#include "controls/KivCtrls.h"
#include "platform/ui/BasicControls.h"

class TForm2 : public TForm {
  KIV_CLASS(TForm2, TForm)
 public:
  explicit TForm2(TComponent* AOwner) : TForm(AOwner) {}

  TPanel* Panel1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label5 = nullptr;
  TKivEdit* KivEdit1 = nullptr;
  TPanel* Panel7 = nullptr;
  TLabel* Label3 = nullptr;
  TKivText* KivText1 = nullptr;
  TPanel* Panel3 = nullptr;
  TLabel* Label6 = nullptr;
  TKivText* KivText2 = nullptr;
  TPanel* Panel5 = nullptr;
  TLabel* Label7 = nullptr;
  TKivText* KivText3 = nullptr;
  TPanel* Panel6 = nullptr;
  TLabel* Label4 = nullptr;
  TKivText* KivText4 = nullptr;
  TPanel* Panel2 = nullptr;
  TLabel* Label1 = nullptr;
  TKivText* KivText5 = nullptr;
  TPanel* Panel4 = nullptr;
  TLabel* Label8 = nullptr;
  TKivText* KivText6 = nullptr;
};

extern TForm2* Form2;

// The form's stored text form as the build embedded it (UTF-8).
extern const std::string_view Unit2FormText;
