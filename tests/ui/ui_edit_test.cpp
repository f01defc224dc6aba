// The edit's change hook: raised once for every change of the text after the window exists, never
// before it.
#include "UiFixture.h"

namespace {

// What a bound edit does: overrides the change hook.
class TCountingEdit : public TCustomEdit {
  KIV_CLASS(TCountingEdit, TCustomEdit)
 public:
  explicit TCountingEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
  std::vector<String> Seen;

 protected:
  void Change() override {
    TCustomEdit::Change();
    Seen.push_back(Text());
  }
};
TClass TCountingEdit::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TCountingEdit>().Build();
  return &Info;
}

class UiEdit : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    Form = new TForm(Application);
    Edit = new TCountingEdit(Form);
    Edit->SetParent(Form);
    Edit->OnChange = [this](TObject*) { ++OnChangeCount; };
  }
  void TearDown() override {
    Form->Destroy();
    UiTestBase::TearDown();
  }
  TForm* Form = nullptr;
  TCountingEdit* Edit = nullptr;
  int OnChangeCount = 0;
};

TEST_F(UiEdit, TextSetBeforeTheWindowExistsRaisesNoChange) {
  Edit->SetText("before");
  EXPECT_TRUE(Edit->Seen.empty());
  EXPECT_FALSE(Edit->HandleAllocated());
  UiTest::ShowForm(Form);
  // Getting the window is no change either; the widget shows the text.
  EXPECT_TRUE(Edit->Seen.empty());
  EXPECT_EQ(UiTest::WidgetText(Edit), "before");
}

TEST_F(UiEdit, EveryChangeAfterTheWindowExistsRaisesTheHookOnce) {
  UiTest::ShowForm(Form);
  Edit->SetText("勘定");
  Edit->SetText("勘定");  // the same text: no change
  UiTest::TypeText(Edit, "ab");
  UiTest::PressKey(Edit, VK_BACK);
  const std::vector<String> Expected = {"勘定", "勘定a", "勘定ab", "勘定a"};
  EXPECT_EQ(Edit->Seen, Expected);
  EXPECT_EQ(OnChangeCount, 4);
  EXPECT_EQ(Edit->Text(), "勘定a");
  EXPECT_EQ(UiTest::WidgetText(Edit), "勘定a");
}

TEST_F(UiEdit, AHandlerThatReplacesTheTextChangesItOnceMore) {
  // What a bound edit does when the data formats the typed text differently.
  Edit->OnChange = [this](TObject*) {
    if (Edit->Text() == "1000") Edit->SetText("1,000");
  };
  UiTest::ShowForm(Form);
  UiTest::TypeText(Edit, "1000");
  // The replacement is a change of its own, raised inside the change of "1000" (whose hook then
  // reads the text as it is by then).
  const std::vector<String> Expected = {"1", "10", "100", "1,000", "1,000"};
  EXPECT_EQ(Edit->Seen, Expected);
  EXPECT_EQ(Edit->Text(), "1,000");
  EXPECT_EQ(UiTest::WidgetText(Edit), "1,000");
}

TEST_F(UiEdit, ReadOnlyMaxLengthAndCharCaseShapeWhatIsTyped) {
  UiTest::ShowForm(Form);
  Edit->SetMaxLength(3);
  UiTest::TypeText(Edit, "abcdef");
  EXPECT_EQ(Edit->Text(), "abc");
  Edit->SetText("");
  Edit->SetCharCase(ecUpperCase);
  UiTest::TypeText(Edit, "xy");
  EXPECT_EQ(Edit->Text(), "XY");
  Edit->SetReadOnly(true);
  UiTest::TypeText(Edit, "z");
  EXPECT_EQ(Edit->Text(), "XY");
}

TEST_F(UiEdit, TypingSetsModifiedAndSettingTheTextDoesNot) {
  UiTest::ShowForm(Form);
  Edit->SetText("現金");
  EXPECT_FALSE(Edit->Modified());
  UiTest::TypeText(Edit, "a");
  EXPECT_TRUE(Edit->Modified());
  Edit->SetModified(false);
  Edit->SetText("預金");  // the program's text is no user's change
  EXPECT_FALSE(Edit->Modified());
  UiTest::PressKey(Edit, VK_BACK);
  EXPECT_TRUE(Edit->Modified());
  EXPECT_EQ(Edit->Text(), "預");
}

// The selection counts characters, not bytes, before the window exists and after; what is typed
// replaces it.
TEST_F(UiEdit, TheSelectionIsReadSetAndTypedOver) {
  Edit->SetText("現金預金");
  Edit->SetSelStart(1);
  Edit->SetSelLength(2);
  EXPECT_EQ(Edit->SelStart(), 1);
  EXPECT_EQ(Edit->SelLength(), 2);
  EXPECT_EQ(Edit->SelText(), "金預");
  Edit->SelectAll();
  EXPECT_EQ(Edit->SelLength(), 4);
  EXPECT_EQ(Edit->SelText(), "現金預金");

  Edit->SetAutoSelect(false);
  UiTest::ShowForm(Form);
  Edit->SetSelStart(1);
  Edit->SetSelLength(2);
  EXPECT_EQ(Edit->SelStart(), 1);
  EXPECT_EQ(Edit->SelLength(), 2);
  EXPECT_EQ(Edit->SelText(), "金預");
  UiTest::TypeText(Edit, "x");
  EXPECT_EQ(Edit->Text(), "現x金");
  EXPECT_EQ(Edit->SelLength(), 0);
  EXPECT_EQ(Edit->SelStart(), 2);  // the caret after what was typed
  Edit->SelectAll();
  EXPECT_EQ(Edit->SelStart(), 0);
  EXPECT_EQ(Edit->SelText(), "現x金");
  Edit->SetSelStart(3);
  EXPECT_EQ(Edit->SelLength(), 0);
  EXPECT_EQ(Edit->SelText(), "");
}

}  // namespace
