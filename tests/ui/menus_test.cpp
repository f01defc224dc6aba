// The menu bar: items nested in a stored form and written back as they were read, shortcuts that
// choose their item wherever the focus is in the bar's window, and the keys it leaves alone.
#include "platform/ui/Menus.h"

#include <gtest/gtest.h>

#include "tests/ui/UiFixture.h"

namespace {
// Builds a form with a menu bar and an edit from stored text, then checks the writing back of that
// form and the keys that choose its items. The fixture reads text the writer itself produced, so a
// second write can be compared with it exactly. Chosen items report through ItemClick, which adds
// their names to Chosen, and the tests read that list to see which item ran and in what order.
class TMenuForm : public TForm {
  KIV_CLASS(TMenuForm, TForm)
 public:
  explicit TMenuForm(TComponent* AOwner) : TForm(AOwner) {}
  TMainMenu* Menu1 = nullptr;
  TMenuItem *FileItem = nullptr, *SaveItem = nullptr, *RedoItem = nullptr, *OffItem = nullptr, *N1 = nullptr;
  TEdit* Edit1 = nullptr;
  std::vector<String> Chosen;
  // The cast is unchecked, so only menu items may have this as their OnClick.
  void ItemClick(TObject* Sender) { Chosen.push_back(static_cast<TMenuItem*>(Sender)->Name()); }
};
}  // namespace

TClass TMenuForm::StaticClass() {
  // The reader binds stored objects to fields and OnClick to the handler by these strings, so each
  // must match the name used in the stored text.
  static const TClassInfo Info = TClassBuilder<TMenuForm>()
                                     .Field("Menu1", &TMenuForm::Menu1)
                                     .Field("FileItem", &TMenuForm::FileItem)
                                     .Field("SaveItem", &TMenuForm::SaveItem)
                                     .Field("RedoItem", &TMenuForm::RedoItem)
                                     .Field("OffItem", &TMenuForm::OffItem)
                                     .Field("N1", &TMenuForm::N1)
                                     .Field("Edit1", &TMenuForm::Edit1)
                                     .Method("ItemClick", &TMenuForm::ItemClick)
                                     .Build();
  return &Info;
}

class MenusTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    // No owner is given, so TearDown has to destroy the form itself.
    F = new TMenuForm(nullptr);
    ReadComponentText(F, Stored());
    UiTest::ShowForm(F);
  }
  void TearDown() override {
    F->Destroy();
    UiTestBase::TearDown();
  }
  // A form as the writer writes it: the items nested in the bar, after its own properties.
  static String Stored() {
    static String Text;
    // Built on the first call and kept for later tests; the draft form serves only to put the
    // hand-written text into the writer's own form.
    if (Text.empty()) {
      auto* Draft = new TMenuForm(nullptr);
      ReadComponentText(Draft,
                        "object MenuForm: TMenuForm\n"
                        "  Width = 320\n"
                        "  Height = 160\n"
                        "  object Menu1: TMainMenu\n"
                        "    object FileItem: TMenuItem\n"
                        "      Caption = 'ファイル(&F)'\n"
                        "      object SaveItem: TMenuItem\n"
                        "        Caption = '保存(&S)'\n"
                        "        ShortCut = 16467\n"
                        "        OnClick = ItemClick\n"
                        "      end\n"
                        "      object N1: TMenuItem\n"
                        "        Caption = '-'\n"
                        "      end\n"
                        "      object RedoItem: TMenuItem\n"
                        "        Caption = 'やり直し(&R)'\n"
                        "        SecondaryShortCut = 24666\n"
                        "        ShortCut = 16473\n"
                        "        OnClick = ItemClick\n"
                        "      end\n"
                        "      object OffItem: TMenuItem\n"
                        "        Caption = '使えない'\n"
                        "        Enabled = False\n"
                        "        ShortCut = 16465\n"
                        "        OnClick = ItemClick\n"
                        "      end\n"
                        "    end\n"
                        "  end\n"
                        "  object Edit1: TEdit\n"
                        "    Left = 8\n"
                        "    Top = 40\n"
                        "  end\n"
                        "end\n");
      Text = WriteComponentText(Draft);
      Draft->Destroy();
    }
    return Text;
  }
  TMenuForm* F = nullptr;
};

TEST_F(MenusTest, ItemsNestInTheStoredFormAndAreWrittenBackAsRead) {
  ASSERT_TRUE(F->Menu1 && F->SaveItem && F->RedoItem);
  // Asserted rather than expected, since Items(0) below needs an entry to be there.
  ASSERT_EQ(F->Menu1->Count(), 1);
  EXPECT_EQ(F->Menu1->Items(0), F->FileItem);
  // The separator counts as an item: SaveItem, N1, RedoItem and OffItem make four.
  ASSERT_EQ(F->FileItem->Count(), 4);
  EXPECT_EQ(F->FileItem->Items(1), F->N1);
  // The stored 16467 is 0x4053: 0x53 is 'S' and 0x4000 marks Ctrl.
  EXPECT_EQ(F->SaveItem->GetShortCut(), ShortCut('S', {ssCtrl}));
  // Showing the form in SetUp changed its visible state, which would otherwise differ from the
  // stored text.
  F->Hide();  // as it was read
  EXPECT_EQ(WriteComponentText(F), Stored());
  // Each item once, inside the bar: not again among the form's other components.
  String T = Stored();
  // The first and last match coincide only if there is one match or none; the next check rules out
  // none, because npos is less than no position.
  EXPECT_EQ(T.find("object SaveItem"), T.rfind("object SaveItem"));
  EXPECT_LT(T.find("object SaveItem"), T.find("object Edit1"));
  EXPECT_EQ(ShortCutToText(ShortCut('Z', {ssCtrl, ssShift})), "Ctrl+Shift+Z");
  EXPECT_EQ(ShortCutToText(ShortCut(VK_DELETE, {ssCtrl})), "Ctrl+Del");
  // A single & marks the hot key and is dropped, while && stands for one literal &.
  EXPECT_EQ(StripHotKey("保存(&S)... && 終了"), "保存(S)... & 終了");
}

TEST_F(MenusTest, ShortcutsChooseTheirItemWhereverTheFocusIs) {
  UiTest::TypeText(F->Edit1, "abc");
  EXPECT_EQ(F->Edit1->Text(), "abc") << "plain keys are typing";
  UiTest::PressKey(F->Edit1, 'S', {ssCtrl});
  UiTest::PressKey(F->Edit1, 'Y', {ssCtrl});
  // RedoItem answers to both its ShortCut and its SecondaryShortCut, hence its two entries in
  // Chosen.
  UiTest::PressKey(F->Edit1, 'Z', {ssCtrl, ssShift});
  UiTest::PressKey(F->Edit1, 'Q', {ssCtrl});  // disabled: nothing
  EXPECT_EQ(F->Chosen, (std::vector<String>{"SaveItem", "RedoItem", "RedoItem"}));
  EXPECT_EQ(F->Edit1->Text(), "abc") << "the edit did not see the keys taken";
  // Items are named by caption without the & mark, so the stored '保存(&S)' is asked for as "保存(S)".
  EXPECT_TRUE(F->Menu1->ChooseItem("ファイル(F)", "保存(S)"));
  EXPECT_FALSE(F->Menu1->ChooseItem("ファイル(F)", "使えない"));
  // Three choices by key and one by caption; the disabled item added nothing.
  EXPECT_EQ(F->Chosen.size(), 4u);
  // An item freed leaves its parent, and its shortcut with it.
  F->SaveItem->Destroy();
  F->SaveItem = nullptr;
  EXPECT_EQ(F->FileItem->Count(), 3);
  // Ctrl+S now finds no item, so the count stays at 4.
  UiTest::PressKey(F->Edit1, 'S', {ssCtrl});
  EXPECT_EQ(F->Chosen.size(), 4u);
  SaveUiImage(F, "MenuForm");
}
