// A window program that returns from main with a form shown and an edit focused, without ending its
// window session: it must exit cleanly, leaving the toolkit to the system.
#include <cstdlib>

#include "platform/ui/BasicControls.h"
#include "platform/ui/Forms.h"

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  TForm* Form = new TForm(Application);
  TEdit* Edit = new TEdit(Form);
  Edit->SetParent(Form);
  Form->Show();
  Edit->SetFocus();
  Application->ProcessMessages();
  return 0;
}
