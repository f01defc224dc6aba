// The window layer's unit: the classes stored forms name are registered and the application
// object is made at the start, and taken back at the stop.
#include "platform/ui/BarChart.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Menus.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/UiInternal.h"

namespace {
std::vector<TClass> UiClasses() {
  return {TForm::StaticClass(),      TLabel::StaticClass(),      TEdit::StaticClass(),
          TButton::StaticClass(),    TPanel::StaticClass(),      TSplitter::StaticClass(),
          TPopupMenu::StaticClass(), TOpenDialog::StaticClass(), TTreeView::StaticClass(),
          TImageList::StaticClass(), TDrawGrid::StaticClass(),   TStringGrid::StaticClass(),
          TCheckBox::StaticClass(),  TMemo::StaticClass(),       TComboBox::StaticClass(),
          TDateEdit::StaticClass(),  TBarChart::StaticClass(),   TMainMenu::StaticClass(),
          TMenuItem::StaticClass(),  TSaveDialog::StaticClass()};
}
}  // namespace

namespace Ui {
void Initialize() {
  RegisterUnitClasses(UiClasses());
  if (!Application) Application = new TApplication(nullptr);
}
void Finalize() {
  if (Application) {
    try {
      Application->Destroy();
    } catch (...) {
    }
    Application = nullptr;
  }
  UiImpl::ShutDownToolkit();
  for (TClass C : UiClasses()) UnRegisterClass(C);
}
}  // namespace Ui
