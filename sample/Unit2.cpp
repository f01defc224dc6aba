// The detail form has no code: everything it shows comes through its stored bindings.
#include "sample/Unit2.h"

// Gives the detail form its class description and the global through which the main form's button
// reaches it. StaticClass pairs the name of each control with the member of that name, so that
// reading the stored text can fill pointers that start out null.
TForm2* Form2 = nullptr;

TClass TForm2::StaticClass() {
  // A new control needs both a member in the class and an entry here, under the name the stored
  // text uses; the compiler does not compare these strings with that text.
  static const TClassInfo Info = TClassBuilder<TForm2>()
                                     .Field("Panel1", &TForm2::Panel1)
                                     .Field("Label2", &TForm2::Label2)
                                     .Field("Label5", &TForm2::Label5)
                                     .Field("KivEdit1", &TForm2::KivEdit1)
                                     .Field("Panel7", &TForm2::Panel7)
                                     .Field("Label3", &TForm2::Label3)
                                     .Field("KivText1", &TForm2::KivText1)
                                     .Field("Panel3", &TForm2::Panel3)
                                     .Field("Label6", &TForm2::Label6)
                                     .Field("KivText2", &TForm2::KivText2)
                                     .Field("Panel5", &TForm2::Panel5)
                                     .Field("Label7", &TForm2::Label7)
                                     .Field("KivText3", &TForm2::KivText3)
                                     .Field("Panel6", &TForm2::Panel6)
                                     .Field("Label4", &TForm2::Label4)
                                     .Field("KivText4", &TForm2::KivText4)
                                     .Field("Panel2", &TForm2::Panel2)
                                     .Field("Label1", &TForm2::Label1)
                                     .Field("KivText5", &TForm2::KivText5)
                                     .Field("Panel4", &TForm2::Panel4)
                                     .Field("Label8", &TForm2::Label8)
                                     .Field("KivText6", &TForm2::KivText6)
                                     .Build();
  // Start-up hands this address to RegisterFormText before the form is created; the static keeps
  // it valid after the return.
  return &Info;
}
