// The bound text and edit: what they show in run time and design state, the edit's write-back at
// every change with the replaced text and the conversion errors, and what freeing the selector,
// the object or the whole book leaves behind.
#include "ControlsFixture.h"

namespace {

using TextEditTest = ControlsTest;

// A caption or edit text, whichever control it is.
String Shown(TControl* C) {
  return C->GetText();
}

// The name stands in for a missing object, not for a missing path: with an object and an empty
// path the control shows nothing, in design state too.
TEST_F(TextEditTest, WithoutAnObjectTheTextIsTheNameInDesignStateAndEmptyAtRunTime) {
  struct TCase {
    const char* What;
    bool Designing;
    bool Selector;
    bool Data;
    const char* Path;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"no selector, run time", false, false, false, "DataName", ""},
      {"no selector, design", true, false, false, "DataName", "Bound1"},
      {"no object, run time", false, true, false, "DataName", ""},
      {"no object, design", true, true, false, "DataName", "Bound1"},
      {"object, empty path, run time", false, true, true, "", ""},
      {"object, empty path, design", true, true, true, "", ""},
      {"object, design", true, true, true, "DataName", "現金"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // The selector has its object, or none, before a control is attached, so each case tests what
    // attaching alone brings, without a later pass.
    Sel2->SetData(C.Data ? Cash : nullptr);
    for (bool Edit : {false, true}) {
      SCOPED_TRACE(Edit ? "TKivEdit" : "TKivText");
      TControl* Control = Edit ? static_cast<TControl*>(new TKivEdit(Form)) : new TKivText(Form);
      // Design state and name come before the binding, because the text shown on attaching can
      // depend on both.
      Control->SetDesigning(C.Designing);
      Control->SetName("Bound1");
      if (Edit) {
        static_cast<TKivEdit*>(Control)->SetPropertyName(C.Path);
        static_cast<TKivEdit*>(Control)->SetDataSelector(C.Selector ? Sel2 : nullptr);
      } else {
        static_cast<TKivText*>(Control)->SetPropertyName(C.Path);
        static_cast<TKivText*>(Control)->SetDataSelector(C.Selector ? Sel2 : nullptr);
      }
      // A control with no selector has heard of nothing yet: what it shows comes from Loaded.
      if (!C.Selector) Control->Loaded();
      EXPECT_EQ(Shown(Control), C.Expected);
      Control->Destroy();
    }
  }
}

// The same control is loaded twice without a selector, and only the state differs: at run time the
// caption stays empty, in design state it becomes the name.
TEST_F(TextEditTest, LoadedRefreshesOnlyInDesignState) {
  auto* Text = new TKivText(Form);
  Text->SetName("KivText1");
  Text->Loaded();
  EXPECT_EQ(Text->Caption(), "");
  Text->SetDesigning(true);
  Text->Loaded();
  EXPECT_EQ(Text->Caption(), "KivText1");
}

// No pass is run after the new path is set, so the change from 現金 to 100 can only come from the
// setter itself.
TEST_F(TextEditTest, ANewPathOutsideLoadingRefreshesAtOnce) {
  auto* Text = Make<TKivText>("KivText1", Sel2, "DataName");
  auto* Edit = Make<TKivEdit>("KivEdit1", Sel2, "DataName");
  EXPECT_EQ(Text->Caption(), "現金");
  Text->SetPropertyName("Code");
  Edit->SetPropertyName("Code");
  EXPECT_EQ(Text->Caption(), "100");
  EXPECT_EQ(Edit->Text(), "100");
}

// In a label with accelerators on, one ampersand underlines the next letter and two draw as one,
// so the name A&&B&C would lose characters. The bound text must turn that reading off and keep its
// given 81 by 17 pixels.
TEST_F(TextEditTest, AnAmpersandInTheDataShowsAsItselfAndTheSizeStays) {
  UiTest::ShowForm(Form);
  auto* Text = Make<TKivText>("KivText1", Sel2, "DataName");
  Text->SetBounds(10, 10, 81, 17);
  Cash->SetDataName("A&&B&C");
  Sel2->NotifyUpdate();
  EXPECT_EQ(Text->Caption(), "A&&B&C");
  EXPECT_FALSE(Text->ShowAccelChar());
  EXPECT_FALSE(Text->AutoSize());
  EXPECT_EQ(Text->BoundsRect(), Bounds(10, 10, 81, 17));
  // What is painted is the text of a plain label that shows ampersands as text.
  auto* Plain = new TLabel(Form);
  // The comparison holds only if both labels have the same size and the same settings; just their
  // position differs.
  Plain->SetParent(Form);
  Plain->SetAutoSize(false);
  Plain->SetShowAccelChar(false);
  Plain->SetBounds(10, 40, 81, 17);
  Plain->SetCaption("A&&B&C");
  // Pending paints must be done before pixels are read.
  UiTest::ProcessEvents();
  // Every third column and every second row is compared, 27 by 9 or 243 points. The assertion ends
  // the test at the first difference instead of reporting each one.
  for (int X = 0; X < 81; X += 3)
    for (int Y = 0; Y < 17; Y += 2)
      ASSERT_EQ(UiTest::PixelAt(Text, X, Y), UiTest::PixelAt(Plain, X, Y)) << X << "," << Y;
  SaveUiImage(Form, "kivtext_ampersand");
}

// Posting alone is not relied on to refresh the text; the pass after it does. The balance adds up:
// 1,200, then 1,200 + 300 = 1,500.
TEST_F(TextEditTest, ATextBoundToValueShowsTheNewBalanceAfterALineIsAdded) {
  auto* Text = Make<TKivText>("KivText1", Sel2, "Value");
  Book->Post(Cash, Book->Profits, Currency(1200), FiscTest::Day(2000, 4, 1));
  Sel2->NotifyUpdate();
  EXPECT_EQ(Text->Caption(), "1,200");
  Book->Post(Cash, Book->Profits, Currency(300), FiscTest::Day(2000, 4, 2));
  Sel2->NotifyUpdate();
  EXPECT_EQ(Text->Caption(), "1,500");
}

// A label on a hidden form reads when it is shown or asked, never showing what a pass left behind.
TEST_F(TextEditTest, ALabelOnAHiddenFormShowsTheCurrentValueWhenShownOrAsked) {
  auto* Text = Make<TKivText>("KivText1", Sel2, "Value");
  Text->SetAutoSize(true);
  auto* Same = new TLabel(Form);  // what a label of the same text measures
  Same->SetParent(Form);
  Same->SetAutoSize(true);
  // Each call adds 1,200 and runs one pass, so after the call for day N the balance is N times
  // 1,200.
  auto Post = [&](int Day) {
    Book->Post(Cash, Book->Profits, Currency(1200), FiscTest::Day(2000, 4, Day));
    Sel2->NotifyUpdate();
  };
  // Shown: the form shows the label at its current size, before anyone asks for its caption.
  Post(1);
  UiTest::ShowForm(Form);
  Same->SetCaption("1,200");
  // The width is checked before the caption, because asking for the caption makes a stale label
  // read. In the other order the test could not tell whether showing the form had refreshed it.
  EXPECT_EQ(Text->Width(), Same->Width());
  EXPECT_EQ(Text->Caption(), "1,200");
  // Hidden again: asked, it reads at once; shown again, it shows the pass's value.
  Form->Hide();
  Post(2);
  EXPECT_EQ(Text->Caption(), "2,400");
  // Nobody asks for the caption between this pass and Show, so the label is still stale when the
  // form appears.
  Post(3);
  Form->Show();
  Same->SetCaption("3,600");
  EXPECT_EQ(Text->Width(), Same->Width());
  EXPECT_EQ(Text->Caption(), "3,600");
  // While shown every pass reads, and the picture is the current one.
  Post(4);
  Same->SetCaption("4,800");
  EXPECT_EQ(Text->Width(), Same->Width());
  // A stale label whose object goes without a pass reads nothing of it when shown.
  Form->Hide();
  // The pass for Bank reaches a hidden label, which puts off its reading. Bank is then destroyed
  // before the label has read it, so showing the form must not follow the old pointer.
  Sel2->SetData(Bank);
  Bank->Destroy();
  Bank = nullptr;
  Form->Show();
  EXPECT_EQ(Text->Caption(), "");
  UiTest::ProcessEvents();
  EXPECT_TRUE(Errors.empty());
}

// --- Write-back ----------------------------------------------------------------------------------
TEST_F(TextEditTest, EveryKeystrokeWritesTheWholeTextAndRunsOnePass) {
  UiTest::ShowForm(Form);
  auto* Edit = Make<TKivEdit>("KivEdit1", Sel2, "DataName");
  auto* Text = Make<TKivText>("KivText1", Sel2, "DataName");
  Passes = 0;
  UiTest::TypeText(Edit, "ab");
  EXPECT_EQ(Cash->DataName(), "現金ab");
  EXPECT_EQ(Text->Caption(), "現金ab");
  EXPECT_EQ(Passes, 2);
  for (int I = 0; I < 3; ++I) UiTest::PressKey(Edit, VK_BACK);
  EXPECT_EQ(Cash->DataName(), "現");
  EXPECT_EQ(Text->Caption(), "現");
  EXPECT_EQ(Passes, 5);
  EXPECT_TRUE(Errors.empty());
}

// The edit starts with 0, so the key makes 07. That is written as 7, and the pass puts the text 7
// in its place, which counts as a change and is written in turn. The second pass finds the text
// already equal and the chain ends: two changes, two passes.
TEST_F(TextEditTest, AReplacedTextRunsTheStepsOnceMoreAndThenStops) {
  UiTest::ShowForm(Form);
  auto* Edit = Make<TKivEdit>("KivEdit1", Sel2, "Tag");
  EXPECT_EQ(Edit->Text(), "0");
  std::vector<String> Changes;
  Edit->OnChange = [&](TObject*) { Changes.push_back(Edit->Text()); };
  Passes = 0;
  // "07" is written as 7 and reads back as "7": the replacement is written once more.
  UiTest::TypeText(Edit, "7");
  EXPECT_EQ(Cash->Tag(), 7);
  EXPECT_EQ(Edit->Text(), "7");
  // The control's own text and that of the widget on screen are checked apart, since a replacement
  // has to reach both.
  EXPECT_EQ(UiTest::WidgetText(Edit), "7");
  EXPECT_EQ(Changes, (std::vector<String>{"07", "7"}));
  EXPECT_EQ(Passes, 2);
}

// Showing 預金 changes the edit's text, and a changed text is written back even when the selector
// caused it. Bank receives the name it already has, and the second pass changes nothing more.
TEST_F(TextEditTest, MovingTheSelectorShowsTheNewObjectAndWritesItsTextBackOnce) {
  UiTest::ShowForm(Form);
  auto* Edit = Make<TKivEdit>("KivEdit1", Sel2, "DataName");
  int Changes = 0;
  Edit->OnChange = [&](TObject*) { ++Changes; };
  Passes = 0;
  Sel2->SetData(Bank);
  EXPECT_EQ(Edit->Text(), "預金");
  EXPECT_EQ(Bank->DataName(), "預金");
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Passes, 2);  // the move, then the write-back of the text it showed
}

// With a selector but no object, the x has nowhere to go: the first pass replaces it with empty
// text, and that change runs the second. The edit without a selector runs no pass, so the count
// stays at 2 and its text is left alone.
TEST_F(TextEditTest, WithoutAnObjectTypedTextIsReplacedAtOnceAndWithoutASelectorItStays) {
  UiTest::ShowForm(Form);
  auto* Bound = Make<TKivEdit>("KivEdit1", Sel2, "DataName");
  auto* Plain = Make<TKivEdit>("KivEdit2", nullptr, "DataName");
  Sel2->SetData(nullptr);
  Passes = 0;
  UiTest::TypeText(Bound, "x");
  EXPECT_EQ(Bound->Text(), "");
  EXPECT_EQ(Passes, 2);
  UiTest::TypeText(Plain, "xy");
  EXPECT_EQ(Plain->Text(), "xy");
  EXPECT_EQ(Passes, 2);
  EXPECT_EQ(Cash->DataName(), "現金");
}

// A failed conversion stops before the object is written and before a pass is run. A pass would
// show the stored 5 again and wipe out the 5x the user still has to mend.
TEST_F(TextEditTest, TextThatDoesNotConvertIsReportedAndKeptAndRunsNoPass) {
  UiTest::ShowForm(Form);
  Cash->SetTag(5);
  auto* Edit = Make<TKivEdit>("KivEdit1", Sel2, "Tag");
  auto* Text = Make<TKivText>("KivText1", Sel2, "Tag");
  Passes = 0;
  UiTest::TypeText(Edit, "x");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(ErrorSenders[0], Edit);
  EXPECT_EQ(Edit->Text(), "5x");
  EXPECT_EQ(UiTest::WidgetText(Edit), "5x");
  EXPECT_EQ(Cash->Tag(), 5);
  EXPECT_EQ(Text->Caption(), "5");
  EXPECT_EQ(Passes, 0);
  // Mending the text writes again.
  UiTest::PressKey(Edit, VK_BACK);
  // The backspace has left 5, which converts, so this key makes 51 and no second error is added.
  UiTest::TypeText(Edit, "1");
  EXPECT_EQ(Cash->Tag(), 51);
  EXPECT_EQ(Text->Caption(), "51");
  EXPECT_EQ(Errors.size(), 1u);
}

// The pass shows 1000 as 1,000, and writing that text back fails where 999 went through. The error
// is reported without leaving the pass: the amount stays 1000 and the text attached after the edit
// is still refreshed.
TEST_F(TextEditTest, AnAmountOfAThousandOrMoreShownByAPassIsReportedEachTimeAndThePassGoesOn) {
  UiTest::ShowForm(Form);
  Cash->SetCarriedValue(Currency(999));
  auto* Edit = Make<TKivEdit>("KivEdit1", Sel2, "CarriedValue");
  auto* After = Make<TKivText>("KivText1", Sel2, "DataName");  // attached after the edit
  EXPECT_EQ(Edit->Text(), "999");
  EXPECT_TRUE(Errors.empty());
  Cash->SetCarriedValue(Currency(1000));
  Cash->SetDataName("小口現金");
  Sel2->NotifyUpdate();
  EXPECT_EQ(Edit->Text(), "1,000");
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Cash->CarriedValue(), Currency(1000));
  EXPECT_EQ(After->Caption(), "小口現金");
  Sel2->SetData(Bank);
  Bank->SetCarriedValue(Currency(25000));
  // Setting the object the selector already has still runs a pass. That pass shows the new amount
  // and reports the second error.
  Sel2->SetData(Bank);
  EXPECT_EQ(Edit->Text(), "25,000");
  EXPECT_EQ(Errors.size(), 2u);
}

// --- Freed selectors, objects and trees ------------------------------------------------------------
TEST_F(TextEditTest, DestroyingTheSelectorDetachesAndEmpties) {
  auto* Text = Make<TKivText>("KivText1", Sel2, "DataName");
  auto* Edit = Make<TKivEdit>("KivEdit1", Sel2, "DataName");
  Sel2->Destroy();
  Sel2 = nullptr;
  EXPECT_EQ(Text->DataSelector(), nullptr);
  EXPECT_EQ(Edit->DataSelector(), nullptr);
  EXPECT_EQ(Text->Caption(), "");
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_EQ(Cash->DataName(), "現金");
}

TEST_F(TextEditTest, AnObjectFreedWithoutAPassEmptiesTheControlsAndIsNotWrittenTo) {
  struct TCase {
    const char* What;
    bool Designing;
    bool Shown;  // the form has its window (the edit then writes back)
    std::function<void()> Free;
  };
  // The handlers capture the fixture and not the account, so they read Cash when they are called,
  // after SetUp has made a new one for the case.
  const TCase Cases[] = {
      {"the account, checked", false, true, [this] { Cash->Free(); }},
      {"the account, unchecked", false, true, [this] { Cash->Destroy(); }},
      {"the account, in design state", true, false, [this] { Cash->Destroy(); }},
      {"the whole book", false, true, [this] { FreeBook(); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // Each case destroys part of the fixture, so it is built anew every time. The set made for the
    // last case is left for the test's own TearDown.
    TearDown();
    SetUp();
    if (C.Designing) Form->SetDesigning(true);
    if (C.Shown) UiTest::ShowForm(Form);
    auto* Text = Make<TKivText>("KivText1", Sel2, "DataName");
    auto* Edit = Make<TKivEdit>("KivEdit1", Sel2, "DataName");
    ASSERT_EQ(Edit->Text(), "現金");
    Passes = 0;
    // Nothing runs a pass after this, as the count of 0 confirms, so the controls have to notice
    // the loss of the object by other means.
    C.Free();
    Cash = nullptr;
    const char* NoObject = C.Designing ? "KivText1" : "";
    EXPECT_EQ(Text->Caption(), NoObject);
    EXPECT_EQ(Edit->Text(), C.Designing ? "KivEdit1" : "");
    EXPECT_EQ(Passes, 0);
    // A later pass must find no object either and must not bring back the old text.
    if (Sel2) {
      Sel2->NotifyUpdate();
      EXPECT_EQ(Text->Caption(), NoObject);
    }
    UiTest::ProcessEvents();
    EXPECT_TRUE(Errors.empty());
  }
}

// One control only reads and the other also writes back, so both kinds of binding go through the
// teardown.
TEST_F(TextEditTest, EveryOrderOfTeardownIsSafe) {
  EveryOrderOfTeardown([&] {
    Make<TKivText>("KivText1", Sel2, "Value");
    Make<TKivEdit>("KivEdit1", Sel2, "DataName");
  });
}

// --- Published properties and stored forms -----------------------------------------------------
TEST_F(TextEditTest, PublishedPropertiesComeInTheirOrder) {
  const std::vector<String> TextProps = {
      "Align",       "Alignment",    "AutoSize",    "Color",       "DataSelector", "DragCursor",
      "DragMode",    "Enabled",      "Font",        "ParentColor", "ParentFont",   "ParentShowHint",
      "PopupMenu",   "PropertyName", "Transparent", "ShowHint",    "Visible",      "WordWrap",
      "OnClick",     "OnDblClick",   "OnDragDrop",  "OnDragOver",  "OnEndDrag",    "OnMouseDown",
      "OnMouseMove", "OnMouseUp",    "OnStartDrag"};
  const std::vector<String> EditProps = {
      "AutoSelect",   "AutoSize",       "BorderStyle",  "CharCase",    "Color",        "Ctl3D",
      "DataSelector", "DragCursor",     "DragMode",     "Enabled",     "Font",         "HideSelection",
      "ImeMode",      "ImeName",        "MaxLength",    "OEMConvert",  "ParentColor",  "ParentCtl3D",
      "ParentFont",   "ParentShowHint", "PasswordChar", "PopupMenu",   "PropertyName", "ReadOnly",
      "ShowHint",     "TabOrder",       "TabStop",      "Visible",     "OnChange",     "OnClick",
      "OnDblClick",   "OnDragDrop",     "OnDragOver",   "OnEndDrag",   "OnEnter",      "OnExit",
      "OnKeyDown",    "OnKeyPress",     "OnKeyUp",      "OnMouseDown", "OnMouseMove",  "OnMouseUp",
      "OnStartDrag"};
  EXPECT_EQ(PublishedNames(TKivText::StaticClass()), TextProps);
  EXPECT_EQ(PublishedNames(TKivEdit::StaticClass()), EditProps);
}

// The two pointers are filled by name when the form is read, and stay null until then.
class TBoundForm : public TForm {
  KIV_CLASS(TBoundForm, TForm)
 public:
  explicit TBoundForm(TComponent* AOwner) : TForm(AOwner) {}
  TKivText* KivText1 = nullptr;
  TKivEdit* KivEdit1 = nullptr;
};
// The names given here must equal the object names in the form text, or the fields stay null. The
// static is built at the first call and lives on, so the returned address remains valid.
TClass TBoundForm::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TBoundForm>()
                                     .Field("KivText1", &TBoundForm::KivText1)
                                     .Field("KivEdit1", &TBoundForm::KivEdit1)
                                     .Build();
  return &Info;
}

// Module1.DataSelector2 names a component outside this form, which the test expects to be the
// fixture's Sel2. AutoSize is not stored here, so the check on it sees the value a new control
// has.
const char* const BoundFormText = R"(object BoundForm1: TBoundForm
  Left = 0
  Top = 0
  Width = 300
  Height = 200
  object KivText1: TKivText
    Left = 436
    Top = 8
    Width = 81
    Height = 17
    Alignment = taRightJustify
    DataSelector = Module1.DataSelector2
    PropertyName = 'Value'
  end
  object KivEdit1: TKivEdit
    Left = 205
    Top = 4
    Width = 156
    Height = 23
    DataSelector = Module1.DataSelector2
    PropertyName = 'DataName'
    TabOrder = 0
  end
end
)";

// No pass is run after reading: the texts 2,500 and 現金 have to come from the resolved reference
// alone, in both states.
TEST_F(TextEditTest, AStoredFormReadsBackAndTheFirstTextArrivesWhenTheReferenceResolves) {
  Book->Post(Cash, Book->Profits, Currency(2500), FiscTest::Day(2000, 5, 1));
  for (bool Designing : {false, true}) {
    SCOPED_TRACE(Designing ? "design state" : "run time");
    auto* F = new TBoundForm(Application);
    // The state is set before the text is read, so that the whole reading takes place in it.
    if (Designing) F->SetDesigning(true);
    ReadComponentText(F, BoundFormText);
    // The lines below go through both pointers, so a field left unfilled ends the test here.
    ASSERT_TRUE(F->KivText1 && F->KivEdit1);
    EXPECT_EQ(F->KivText1->DataSelector(), Sel2);
    EXPECT_EQ(F->KivText1->Caption(), "2,500");
    EXPECT_EQ(F->KivEdit1->Text(), "現金");
    EXPECT_EQ(F->KivText1->BoundsRect(), Bounds(436, 8, 81, 17));
    EXPECT_EQ(F->KivText1->Alignment(), taRightJustify);
    EXPECT_FALSE(F->KivText1->AutoSize());
    // Written back: the edit's text is data and is not stored, nor is the label's caption.
    String Written = WriteComponentText(F);
    // The search starts at the first control, so that a Caption stored for the form itself cannot
    // match.
    String Controls = Written.substr(Written.find("object KivText1"));
    EXPECT_EQ(Controls.find("Text ="), String::npos) << Written;
    EXPECT_EQ(Controls.find("Caption"), String::npos) << Written;
    EXPECT_NE(Written.find("PropertyName = 'DataName'"), String::npos) << Written;
    EXPECT_NE(Written.find("DataSelector = Module1.DataSelector2"), String::npos) << Written;
    F->Destroy();
  }
}

}  // namespace
