// A control placed on a form is not told of every other one placed after it: reading a form of n
// controls would otherwise make n * n / 2 calls (10^5 labels took 26 s to open).
#include "UiFixture.h"
#include "platform/ui/BasicControls.h"

namespace {
int Insertions = 0;
class TCountingLabel : public TLabel {
  KIV_CLASS(TCountingLabel, TLabel)
 public:
  using TLabel::TLabel;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == opInsert && AComponent != this) ++Insertions;
    TLabel::Notification(AComponent, Operation);
  }
};
TClass TCountingLabel::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TCountingLabel>().Build();
  return &Info;
}
}  // namespace

TEST_F(UiTestBase, ControlsAreNotToldOfEachSiblingPlacedAfterThem) {
  auto* Form = new TForm(nullptr);
  Insertions = 0;
  for (int I = 0; I < 200; ++I) {
    auto* L = new TCountingLabel(Form);
    L->SetParent(Form);
  }
  EXPECT_EQ(Insertions, 0);
  // What a form keeps of its components still follows them.
  auto* Named = new TLabel(Form);
  Named->SetName("Label9");
  EXPECT_EQ(Form->FindComponent("Label9"), Named);
  Form->Destroy();
}
