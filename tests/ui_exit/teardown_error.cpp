// A window program whose form raises while the session ends: the error is told on the error
// stream (no window is left to show it in), every form goes all the same, and the program exits.
#include <cstdio>
#include <cstdlib>

#include "platform/ui/Forms.h"

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  auto* First = new TForm(Application);
  First->OnDestroy = [](TObject*) { throw Exception("the first form cannot be closed"); };
  auto* Second = new TForm(Application);
  bool SecondGone = false;
  Second->OnDestroy = [&](TObject*) { SecondGone = true; };
  First->Show();
  Application->ProcessMessages();
  EndWindowSession();
  std::printf(SecondGone ? "every form went\n" : "a form was left\n");
  return 0;
}
