// The main form's one handler.
#include "sample/Unit1.h"

#include "depreciation/Deprec.h"
#include "sample/Unit2.h"

// Links the main form's stored text to its C++ members and opens the detail form. StaticClass
// publishes the controls and the click handler by name, and Button1Click goes from the tree's
// selected node to its data object to decide whether Form2 is shown.
TForm1* Form1 = nullptr;

TClass TForm1::StaticClass() {
  // A static, so the table is built on the first call and the returned pointer stays good until
  // the program's statics go.
  static const TClassInfo Info = TClassBuilder<TForm1>()
                                     .Field("KivTreeView1", &TForm1::KivTreeView1)
                                     .Field("Panel1", &TForm1::Panel1)
                                     .Field("Panel2", &TForm1::Panel2)
                                     .Field("Label4", &TForm1::Label4)
                                     .Field("Label5", &TForm1::Label5)
                                     .Field("KivEdit1", &TForm1::KivEdit1)
                                     .Field("Label8", &TForm1::Label8)
                                     .Field("KivText1", &TForm1::KivText1)
                                     .Field("Panel8", &TForm1::Panel8)
                                     .Field("KivGrid1", &TForm1::KivGrid1)
                                     .Field("Panel3", &TForm1::Panel3)
                                     .Field("Button1", &TForm1::Button1)
                                     .Method("Button1Click", &TForm1::Button1Click)
                                     .Build();
  return &Info;
}

void TForm1::Button1Click(TObject*) {
  TTreeNode* Node = KivTreeView1->Selected();
  TDataObject* Object = Node ? KivTreeView1->NodeObject(Node) : nullptr;
  // Null, from an empty selection, is ruled out before Is is called on the object.
  if (Object && Object->Is<TDeprecProperty>()) Form2->ShowModal();
}
