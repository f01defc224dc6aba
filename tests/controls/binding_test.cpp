// The binding a bound control holds, tried on a new control made only of it and a panel: what
// the text, the edit, the tree and the grid get from it (passes, the free notification of the
// selector, the watched object, the name in design state, every order of teardown, a published
// list built on the panel's) holds for any control that takes it in.
#include "ControlsFixture.h"

namespace {

// A panel whose caption is a path's text: all a new bound control writes.
class TKivPanel : public TCustomPanel {
  KIV_CLASS(TKivPanel, TCustomPanel)
 public:
  explicit TKivPanel(TComponent* AOwner)
      : TCustomPanel(AOwner),
        FBinding(this, new TPropertyDataViewLink(this), TNotifyEvent(this, &TKivPanel::DataChange)) {}
  void Destroy() override {
    FBinding.Release();
    TCustomPanel::Destroy();
  }
  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  String PropertyName() const { return FBinding.PropertyName(); }
  void SetPropertyName(const String& Value) { FBinding.SetPropertyName(Value); }
  void DataChange(TObject*) {
    FBinding.Watch(FBinding.SelectorData());
    SetCaption(FBinding.DisplayText());
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TCustomPanel::Notification(AComponent, Operation);
    if (FBinding.Removed(AComponent, Operation)) SetCaption(FBinding.NoObjectText());
  }

 private:
  TKivBinding FBinding;
};
TClass TKivPanel::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivPanel>()
          .PublishAs(TPanel::StaticClass(), {"Caption"})
          .Property("DataSelector", &TKivPanel::DataSelector, &TKivPanel::SetDataSelector)
          .Property("PropertyName", &TKivPanel::PropertyName, &TKivPanel::SetPropertyName)
          .Build();
  return &Info;
}

class BindingTest : public ControlsTest {};

TEST_F(BindingTest, ANewControlFollowsPassesAndLetsGoOfWhatIsFreed) {
  struct TCase {
    const char* What;
    bool Designing;
    std::function<void()> Free;
    bool SelectorGone;
  };
  const TCase Cases[] = {
      {"the object, without a pass", false, [this] { Cash->Destroy(); }, false},
      {"the object, in design state", true, [this] { Cash->Destroy(); }, false},
      {"the whole book", false, [this] { FreeBook(); }, false},
      {"the selector", false, [this] { Sel2->Destroy(); }, true},
      {"the selector, in design state", true, [this] { Sel2->Destroy(); }, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TearDown();
    SetUp();
    if (C.Designing) Form->SetDesigning(true);
    auto* Panel = Make<TKivPanel>("KivPanel1", Sel2, "DataName");
    EXPECT_EQ(Panel->Caption(), "現金");
    Sel2->SetData(Bank);
    EXPECT_EQ(Panel->Caption(), "預金");
    Sel2->SetData(Cash);
    C.Free();
    Cash = nullptr;
    if (C.SelectorGone) Sel2 = nullptr;
    EXPECT_EQ(Panel->Caption(), C.Designing ? "KivPanel1" : "");
    EXPECT_EQ(Panel->DataSelector(), C.SelectorGone ? nullptr : Sel2);
    if (Sel2) Sel2->NotifyUpdate();
    EXPECT_EQ(Panel->Caption(), C.Designing ? "KivPanel1" : "");
    EXPECT_TRUE(Errors.empty());
  }
}

TEST_F(BindingTest, EveryOrderOfTeardownIsSafe) {
  EveryOrderOfTeardown([&] { Make<TKivPanel>("KivPanel1", Sel2, "DataName"); });
}

TEST_F(BindingTest, ThePublishedListIsThePanelsWithoutTheCaption) {
  std::vector<String> Expected = PublishedNames(TPanel::StaticClass());
  std::erase(Expected, "Caption");
  Expected.push_back("DataSelector");
  Expected.push_back("PropertyName");
  EXPECT_EQ(PublishedNames(TKivPanel::StaticClass()), Expected);
}

}  // namespace
