// The entry controls of the window layer: check box, memo, combo box with its narrowing list, date
// edit with its calendar, and the bar chart; each driven as a person would, and drawn.
#include <unistd.h>

#include <filesystem>

#include "UiFixture.h"
#include "platform/rtl/Cp932.h"
#include "platform/rtl/DateTime.h"
#include "platform/streams/Streams.h"
#include "platform/ui/BarChart.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Memo.h"

namespace {

class UiEntry : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 520, 420);
  }
  void TearDown() override {
    Form->Destroy();
    UiTestBase::TearDown();
  }
  template <class T>
  T* Place(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    auto* C = new T(Form);
    C->SetParent(Form);
    C->SetBounds(Left, Top, Width, Height);
    return C;
  }
  TForm* Form = nullptr;
};

TEST_F(UiEntry, CheckBoxTogglesOnClickAndSpaceAndRaisesOnClickPerChange) {
  auto* Box = Place<TCheckBox>(10, 10, 150, 20);
  Box->SetCaption("決算済");
  int Clicks = 0;
  Box->OnClick = [&](TObject*) { ++Clicks; };
  UiTest::ShowForm(Form);
  UiTest::Click(Box, 6, 10);
  EXPECT_TRUE(Box->Checked());
  UiTest::PressKey(Box, VK_SPACE);
  EXPECT_FALSE(Box->Checked());
  Box->SetChecked(false);  // no change: no click
  EXPECT_EQ(Clicks, 2);
  Box->SetAllowGrayed(true);
  Box->Toggle();
  Box->Toggle();
  EXPECT_EQ(Box->State(), cbGrayed);
  Box->SetAllowGrayed(false);  // a grayed box without grayed allowed goes back to unchecked
  EXPECT_EQ(Box->State(), cbUnchecked);
}

TEST_F(UiEntry, MemoKeepsTheLineEndsOfItsText) {
  auto* Memo = Place<TMemo>(10, 40, 200, 80);
  std::vector<String> Seen;
  Memo->OnChange = [&](TObject*) { Seen.push_back(Memo->Text()); };
  UiTest::ShowForm(Form);
  Memo->SetText("一行目\r\n二行目");
  EXPECT_EQ(Memo->LineCount(), 2);
  EXPECT_EQ(Memo->Lines(1), "二行目");
  UiTest::TypeText(Memo, "x");  // typed at the start (the cursor of a text set in code)
  ASSERT_FALSE(Seen.empty());
  EXPECT_NE(Memo->Text().find("\r\n"), String::npos) << Memo->Text();
  EXPECT_EQ(Memo->Text().find('\n') - 1, Memo->Text().find('\r'));
  Memo->SetText("a\nb");
  UiTest::PressKey(Memo, VK_END);
  UiTest::TypeText(Memo, "c");
  EXPECT_EQ(Memo->Text().find('\r'), String::npos) << Memo->Text();
  EXPECT_TRUE(Memo->Modified());
}

TEST_F(UiEntry, ComboBoxNarrowsByContainsWithTheBeginningsFirstAndChoosesWithEnter) {
  auto* Box = Place<TComboBox>(10, 130, 200, 25);
  for (const char* S : {"普通預金", "現金", "預り金", "当座預金", "売掛金"}) Box->AddItem(S);
  Box->AddItem("Cash", nullptr, "101");
  int DropDowns = 0, Selects = 0;
  Box->OnDropDown = [&](TObject*) { ++DropDowns; };
  Box->OnSelect = [&](TObject*) { ++Selects; };
  UiTest::ShowForm(Form);
  UiTest::TypeText(Box, "預");
  ASSERT_TRUE(Box->DroppedDown());
  EXPECT_EQ(DropDowns, 1);
  // "預り金" begins with it; the two deposits contain it.
  EXPECT_EQ(Box->ShownItems(), (std::vector<int32_t>{2, 0, 3}));
  EXPECT_EQ(Box->Narrow("cash"), (std::vector<int32_t>{5}));  // letter case ignored
  EXPECT_EQ(Box->Narrow("10"), (std::vector<int32_t>{5}));    // by its search text
  SaveUiImage(Form, "combobox-narrowed");
  UiTest::PressKey(Box, VK_DOWN);
  UiTest::PressKey(Box, VK_RETURN);
  EXPECT_FALSE(Box->DroppedDown());
  EXPECT_EQ(Box->ItemIndex(), 0);
  EXPECT_EQ(Box->Text(), "普通預金");
  EXPECT_EQ(Selects, 1);
  // Escape closes the list and chooses nothing.
  UiTest::TypeText(Box, "金");
  UiTest::PressKey(Box, VK_ESCAPE);
  EXPECT_FALSE(Box->DroppedDown());
  EXPECT_EQ(Selects, 1);
}

// A list that cannot be edited: each key picks the first entry beginning with what was typed in
// a row, or else with that key alone; a key no entry begins with changes nothing.
TEST_F(UiEntry, DropDownListPicksTheFirstEntryBeginningWithWhatWasTyped) {
  auto* Box = Place<TComboBox>(10, 130, 200, 25);
  Box->SetStyle(csDropDownList);
  for (const char* S : {"東京", "北海道", "北陸", "大阪", "Osaka"}) Box->AddItem(S);
  int Selects = 0;
  Box->OnSelect = [&](TObject*) { ++Selects; };
  UiTest::ShowForm(Form);
  const struct {
    const char* Typed;
    int32_t Index;
    int Selects;
  } Steps[] = {{"北", 1, 1}, {"陸", 2, 2}, {"大", 3, 3}, {"o", 4, 4}, {"x", 4, 4}, {"S", 4, 4}};
  for (const auto& S : Steps) {
    UiTest::TypeText(Box, S.Typed);
    EXPECT_EQ(Box->ItemIndex(), S.Index) << S.Typed;
    EXPECT_EQ(Box->Text(), Box->Items(S.Index)) << S.Typed;
    EXPECT_EQ(Selects, S.Selects) << S.Typed;
  }
  SaveUiImage(Form, "combobox-picked");
}

// The entries' texts are stored by the text and the resource forms and read back; the stored
// text marks its entry. A box without entries stores none.
TEST_F(UiEntry, ComboBoxItemsAreStoredAndReadBackInBothForms) {
  Form->SetName("ComboForm");
  auto* Box = Place<TComboBox>(10, 10, 200, 25);
  Box->SetName("Box1");
  Box->SetStyle(csDropDownList);
  const std::vector<String> Items = {"普通預金", "現金", "it's", ""};
  for (const String& S : Items) Box->AddItem(S);
  Box->SetItemIndex(1);
  Place<TComboBox>(10, 40, 200, 25)->SetName("Empty1");
  const String Text = WriteComponentText(Form);
  EXPECT_NE(Text.find("Items = ("), String::npos) << Text;
  EXPECT_EQ(Text.find("Items", Text.find("Empty1")), String::npos) << Text;
  const std::string File =
      (std::filesystem::temp_directory_path() / ("combo-items-" + std::to_string(::getpid()) + ".dfm"))
          .string();
  WriteComponentResFile(File, Form);

  auto Check = [&](TForm* Read, const char* Form) {
    auto* B = DynCast<TComboBox>(Read->FindComponent("Box1"));
    ASSERT_TRUE(B) << Form;
    ASSERT_EQ(B->ItemCount(), int32_t(Items.size())) << Form;
    for (int32_t I = 0; I < B->ItemCount(); ++I) EXPECT_EQ(B->Items(I), Items[size_t(I)]) << Form;
    EXPECT_EQ(B->ItemIndex(), 1) << Form;
    EXPECT_EQ(B->Text(), "現金") << Form;
    auto* E = DynCast<TComboBox>(Read->FindComponent("Empty1"));
    ASSERT_TRUE(E) << Form;
    EXPECT_EQ(E->ItemCount(), 0) << Form;
  };
  {
    auto* Read = new TForm(nullptr);
    std::string Cp932 = Cp932Encode(Text);
    TMemoryStream In(Cp932), Binary;
    ObjectTextToBinary(In, Binary);
    Binary.SetPosition(0);
    TReader Reader(Binary);
    Reader.ReadRootComponent(Read);
    Check(Read, "text");
    Read->Destroy();
  }
  {
    auto* Read = new TForm(nullptr);
    ReadComponentResFile(File, Read);
    Check(Read, "resource");
    Read->Destroy();
  }
  std::filesystem::remove(File);
}

TEST_F(UiEntry, DateEditEntersTypedDatesAndKeepsTheDateOnTextThatIsNone) {
  auto* Edit = Place<TDateEdit>(10, 170, 130, 25);
  int Changes = 0;
  Edit->OnDateChange = [&](TObject*) { ++Changes; };
  UiTest::ShowForm(Form);
  Edit->SetDate(EncodeDate(2026, 3, 31));
  EXPECT_EQ(Edit->Text(), "2026/03/31");
  Edit->SelectAll();
  UiTest::TypeText(Edit, "2026/4/1");
  UiTest::PressKey(Edit, VK_RETURN);
  EXPECT_EQ(Edit->Date(), EncodeDate(2026, 4, 1));
  EXPECT_EQ(Edit->Text(), "2026/04/01");
  EXPECT_EQ(Changes, 1);
  Edit->SelectAll();
  UiTest::TypeText(Edit, "4月32日");
  UiTest::PressKey(Edit, VK_RETURN);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Edit->Date(), EncodeDate(2026, 4, 1));
  EXPECT_EQ(Edit->Text(), "4月32日");  // kept to be mended
  UiTest::PressKey(Edit, VK_ESCAPE);
  EXPECT_EQ(Edit->Text(), "2026/04/01");
  Edit->SetDroppedDown(true);
  EXPECT_TRUE(Edit->DroppedDown());
  Edit->PickDate(EncodeDate(2026, 4, 15));
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->Date(), EncodeDate(2026, 4, 15));
  EXPECT_EQ(Changes, 2);
}

// A date typed without its year takes the edit's default year (a book's), else the current one;
// 29 February in a leap default year is a date even when this year is none.
TEST_F(UiEntry, DateEditGivesADateTypedWithoutYearItsDefaultYear) {
  auto* Edit = Place<TDateEdit>(10, 170, 130, 25);
  UiTest::ShowForm(Form);
  int ThisYear, M, D;
  DecodeDate(::Date(), ThisYear, M, D);
  const struct {
    int DefaultYear;
    const char* Typed;
    TDateTime Entered;
  } Cases[] = {{2026, "6/10", EncodeDate(2026, 6, 10)},
               {2024, "2/29", EncodeDate(2024, 2, 29)},
               {2026, "2025/12/31", EncodeDate(2025, 12, 31)},
               {0, "1/2", EncodeDate(ThisYear, 1, 2)}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Typed);
    Edit->SetDefaultYear(C.DefaultYear);
    Edit->SelectAll();
    UiTest::TypeText(Edit, C.Typed);
    UiTest::PressKey(Edit, VK_RETURN);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Edit->Date(), C.Entered);
  }
  Edit->SetDefaultYear(2025);
  Edit->SelectAll();
  UiTest::TypeText(Edit, "2/29");
  UiTest::PressKey(Edit, VK_RETURN);
  EXPECT_EQ(Errors.size(), 1u) << "no 29 February in 2025";
  EXPECT_EQ(Edit->Date(), EncodeDate(ThisYear, 1, 2));
}

TEST_F(UiEntry, BarChartLaysItsAxisOutInRoundStepsAndDrawsBarsBothSidesOfZero) {
  auto* Chart = Place<TBarChart>(10, 200, 480, 200);
  Chart->SetTitle("月別残高");
  Chart->SetCategories({"4月", "5月", "6月"});
  Chart->AddSeries("借方", clNavy, {Currency(120000), Currency(-30000), Currency(45000)});
  Chart->AddSeries("貸方", clMaroon, {Currency(80000)});
  TCustomBarChart::TAxis Axis = Chart->ValueAxis();
  EXPECT_EQ(Axis.Low, Currency(-50000));  // a step of 1, 2 or 5 times a power of ten
  EXPECT_EQ(Axis.High, Currency(150000));
  EXPECT_EQ(Axis.Step, Currency(50000));
  UiTest::ShowForm(Form);
  TRect Up = Chart->BarRect(0, 0), Down = Chart->BarRect(0, 1), Missing = Chart->BarRect(1, 2);
  EXPECT_EQ(Up.Bottom, Down.Top);  // both stand on the zero line
  EXPECT_GT(Up.Height(), 3 * Down.Height());
  EXPECT_EQ(Missing.Height(), 0);
  EXPECT_EQ(UiTest::PixelAt(Chart, (Up.Left + Up.Right) / 2, (Up.Top + Up.Bottom) / 2), clNavy);
  SaveUiImage(Form, "entry-controls");
}

}  // namespace
