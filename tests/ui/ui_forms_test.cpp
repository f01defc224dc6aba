// Forms and the application: modal results, the error handler at the toolkit's boundary, forms
// read from their stored text form, design state and every order of teardown.
#include <functional>

#include "UiFixture.h"
#include "platform/streams/Streams.h"

namespace {

// A non-visual component that refers to a component of another module.
class TTestLinker : public TComponent {
  // The test form's Link1 and the module's Probe1 are both of this class, so one type serves as
  // the referring end and as the end referred to.
  KIV_CLASS(TTestLinker, TComponent)
 public:
  explicit TTestLinker(TComponent* AOwner) : TComponent(AOwner) {}
  // Not owned. The target may be destroyed first, and Notification then sets this back to null.
  TComponent* FTarget = nullptr;
  // Keeps one rule: while FTarget is set, the target has this component on its notification list.
  // The old registration goes before the new one is made, so giving the same target twice ends
  // with it registered. Null only drops the old one.
  void SetTarget(TComponent* Value) {
    if (FTarget) RemoveFreeNotification(FTarget);
    FTarget = Value;
    if (Value) Value->FreeNotification(this);
  }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    // Removal notices can name other components too, so only the one held clears the field.
    // Without this, FTarget would point at a destroyed component.
    if (Op == opRemove && C == FTarget) FTarget = nullptr;
  }
};
TClass TTestLinker::StaticClass() {
  // Built on the first call and kept for the life of the process. Target is read straight from the
  // field but written through SetTarget, so a reference resolved while a form is read registers
  // for removal notices as well.
  static const TClassInfo Info =
      TClassBuilder<TTestLinker>().Property("Target", &TTestLinker::FTarget, &TTestLinker::SetTarget).Build();
  return &Info;
}

class TTestModule : public TDataModule {
  KIV_CLASS(TTestModule, TDataModule)
 public:
  explicit TTestModule(TComponent* AOwner) : TDataModule(AOwner) {}
  // Filled by the reader when it meets an object named Probe1, through the Field entry in
  // StaticClass.
  TTestLinker* Probe1 = nullptr;
};
TClass TTestModule::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TTestModule>().Field("Probe1", &TTestModule::Probe1).Build();
  return &Info;
}

class TTestForm : public TForm {
  KIV_CLASS(TTestForm, TForm)
 public:
  explicit TTestForm(TComponent* AOwner) : TForm(AOwner) {}
  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  TTestLinker* Link1 = nullptr;
  // The handlers below only record that they ran, and with what, for the tests to compare
  // afterwards.
  int Clicks = 0;
  std::vector<String> Changes;
  std::vector<String> Created;
  void Button1Click(TObject*) { ++Clicks; }
  void Edit1Change(TObject*) { Changes.push_back(Edit1->Text()); }
  // Records how far reading had got when OnCreate ran: "complete" needs the panel, the linker and
  // the linker's target in the other module. Link1 is tested before its FTarget, so a missing
  // linker gives "partial" instead of a null access.
  void FormCreate(TObject*) { Created.push_back(Panel1 && Link1 && Link1->FTarget ? "complete" : "partial"); }
};
TClass TTestForm::StaticClass() {
  // The strings are what the stored form is matched against: field names against object names,
  // method names against event values such as OnClick = Button1Click. Renaming one here means
  // changing FormText too.
  static const TClassInfo Info = TClassBuilder<TTestForm>()
                                     .Field("Panel1", &TTestForm::Panel1)
                                     .Field("Label1", &TTestForm::Label1)
                                     .Field("Edit1", &TTestForm::Edit1)
                                     .Field("Button1", &TTestForm::Button1)
                                     .Field("Link1", &TTestForm::Link1)
                                     .Method("Button1Click", &TTestForm::Button1Click)
                                     .Method("Edit1Change", &TTestForm::Edit1Change)
                                     .Method("FormCreate", &TTestForm::FormCreate)
                                     .Build();
  return &Info;
}

// Holds the one component that FormText refers to as TestModule1.Probe1, so the tests create the
// module before they read the form.
const char* const ModuleText = R"(object TestModule1: TTestModule
  Left = 0
  Top = 0
  object Probe1: TTestLinker
    Left = 40
    Top = 16
  end
end
)";

// Several expectations depend on these values: five components are stored below the form, and
// Panel1 is stored 100 wide though alTop must stretch it. One test also replaces exact pieces of
// this text, indentation included, so a change of layout here can break its search.
const char* const FormText = R"(object TestForm1: TTestForm
  Left = 10
  Top = 20
  Width = 408
  Height = 328
  Caption = 'テスト'
  Color = clBtnFace
  Font.Charset = SHIFTJIS_CHARSET
  Font.Color = clWindowText
  Font.Height = -15
  Font.Name = 'ＭＳ Ｐゴシック'
  Font.Style = []
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 15
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 100
    Height = 41
    Align = alTop
    BevelOuter = bvNone
    Color = clWindow
    TabOrder = 0
    object Label1: TLabel
      Left = 8
      Top = 12
      Width = 45
      Height = 15
      Caption = '科目名'
    end
    object Edit1: TEdit
      Left = 80
      Top = 8
      Width = 150
      Height = 23
      TabOrder = 0
      OnChange = Edit1Change
    end
  end
  object Button1: TButton
    Left = 8
    Top = 60
    Width = 75
    Height = 25
    Caption = '実行'
    ModalResult = mrOk
    TabOrder = 1
    OnClick = Button1Click
  end
  object Link1: TTestLinker
    Target = TestModule1.Probe1
    Left = 200
    Top = 100
  end
end
)";

class UiForms : public UiTestBase {
 protected:
  // Runs once for the suite, before the first test. The class names let the reader turn
  // "TTestLinker" in a text into a type, and the form texts are looked up by class when the
  // application creates one.
  static void SetUpTestSuite() {
    RegisterClasses({TTestLinker::StaticClass(), TTestModule::StaticClass(), TTestForm::StaticClass()});
    RegisterFormText(TTestModule::StaticClass(), ModuleText);
    RegisterFormText(TTestForm::StaticClass(), FormText);
  }
  static void TearDownTestSuite() {
    UnregisterFormText(TTestModule::StaticClass());
    UnregisterFormText(TTestForm::StaticClass());
  }
  void TearDown() override {
    // Goes in the order of making, so a module is destroyed before a form that links into it; the
    // linker's Notification clears the reference. The forms must be gone before the base class
    // takes down what they run on.
    for (TComponent* C : Made) C->Destroy();
    UiTestBase::TearDown();
  }
  // Creates a form or module as a program does at start, through the application, which finds the
  // stored text by the class of T. The result is recorded for TearDown, so the test must not
  // destroy it without calling Forget.
  template <class T>
  T* Create() {
    T* Made1 = nullptr;
    Application->CreateForm(Made1);
    Made.push_back(Made1);
    return Made1;
  }
  // Frees one of the objects made (the test's teardown then leaves it alone).
  void Forget(TComponent* C) { Made.erase(std::remove(Made.begin(), Made.end(), C), Made.end()); }
  // What TearDown still has to destroy. An object a test has already destroyed must be taken out
  // first, or it would be destroyed twice.
  std::vector<TComponent*> Made;
};

// --- Modal forms and the error handler ----------------------------------------------------------
TEST_F(UiForms, ShowModalAnswersTheModalResultOfTheButtonPressed) {
  auto* Form = new TForm(Application);
  Made.push_back(Form);
  auto* Ok = new TButton(Form);
  Ok->SetParent(Form);
  Ok->SetModalResult(mrOk);
  Ok->SetDefault(true);
  auto* Cancel = new TButton(Form);
  Cancel->SetParent(Form);
  Cancel->SetLeft(100);
  Cancel->SetModalResult(mrCancel);
  Cancel->SetCancel(true);

  // One form serves all the cases, so a result left over from one showing must not end the next.
  // In the Enter case the key goes to Cancel while OK is the default button: the button that has
  // the key wins, hence mrCancel.
  const struct {
    const char* What;
    std::function<void()> Press;
    TModalResult Expected;
  } Cases[] = {
      {"click OK", [&] { UiTest::Click(Ok); }, mrOk},
      {"click Cancel", [&] { UiTest::Click(Cancel); }, mrCancel},
      {"Escape", [&] { UiTest::PressKey(Ok, VK_ESCAPE); }, mrCancel},
      {"Enter on the other button", [&] { UiTest::PressKey(Cancel, VK_RETURN); }, mrCancel},
      {"the window's close button", [&] { Form->Close(); }, mrCancel},
      {"a handler setting the result", [&] { Form->SetModalResult(mrRetry); }, mrRetry},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    // Queued before the form is shown, because ShowModal does not return until a result is set.
    // The press runs inside its event loop.
    UiTest::Later(C.Press);
    EXPECT_EQ(Form->ShowModal(), C.Expected);
    EXPECT_FALSE(UiTest::WidgetVisible(Form));
    EXPECT_FALSE(Form->Modal());
  }
}

TEST_F(UiForms, OnCloseQueryCanKeepAModalFormOpen) {
  auto* Form = new TForm(Application);
  Made.push_back(Form);
  int Asked = 0;
  // The first question counts to 1, and 1 > 1 refuses; the second counts to 2 and allows. Asked
  // ends at 2 only if each result set was put to the query once.
  Form->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++Asked > 1; };
  UiTest::Later([&] {
    Form->SetModalResult(mrOk);  // refused: the form stays
    UiTest::Later([&] { Form->SetModalResult(mrYes); });
  });
  EXPECT_EQ(Form->ShowModal(), mrYes);
  EXPECT_EQ(Asked, 2);
}

// The window tests' watchdog: a modal loop that nothing closes, even one whose form refuses to
// close, ends as if cancelled and is told of, so that the test fails instead of hanging.
TEST_F(UiForms, TheWatchdogEndsAModalLoopNobodyCloses) {
  auto* Form = new TForm(Application);
  Made.push_back(Form);
  Form->SetName("Stuck");
  Form->OnCloseQuery = [](TObject*, bool& CanClose) { CanClose = false; };
  std::vector<String> Told;
  ModalWatchdogMs = 50;
  ModalWatchdogHook = [&](TCustomForm* F) { Told.push_back(F->Name()); };
  EXPECT_EQ(Form->ShowModal(), mrCancel);
  EXPECT_EQ(Told, std::vector<String>{"Stuck"});
  EXPECT_FALSE(UiTest::WidgetVisible(Form));
  EXPECT_FALSE(Form->Modal());
  // A loop that ends in time is not told of, and the form can be shown modally again.
  Form->OnCloseQuery = nullptr;
  ModalWatchdogMs = 5000;
  UiTest::Later([&] { Form->SetModalResult(mrOk); });
  EXPECT_EQ(Form->ShowModal(), mrOk);
  EXPECT_EQ(Told.size(), 1u);
}

TEST_F(UiForms, AnExceptionInAClickHandlerReachesTheErrorHandler) {
  auto* Form = new TForm(Application);
  Made.push_back(Form);
  auto* Button = new TButton(Form);
  Button->SetParent(Form);
  Button->OnClick = [](TObject*) { throw EConvertError("'x' は整数ではありません"); };
  UiTest::ShowForm(Form);
  UiTest::Click(Button);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "'x' は整数ではありません");
  // The sender is the control whose handler threw, not the form.
  EXPECT_EQ(ErrorSenders[0], Button);

  // Without a handler of its own the application shows the message in an error box.
  Application->OnException = nullptr;
  UiTest::Click(Button);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "'x' は整数ではありません");
  EXPECT_EQ(Boxes[0].Type, mtError);
  // The form lives on and takes the next click.
  int Clicks = 0;
  Button->OnClick = [&](TObject*) { ++Clicks; };
  UiTest::Click(Button);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(UiForms, UnitMessagesBecomeBoxesAndAWarningBeeps) {
  MessageSink(mkWarning, "ﾌﾟﾛﾊﾟﾃｨが存在しません");
  MessageSink(mkInformation, "ファイルがありません");
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Type, mtWarning);
  EXPECT_EQ(Boxes[0].Text, "ﾌﾟﾛﾊﾟﾃｨが存在しません");
  EXPECT_EQ(Boxes[1].Type, mtInformation);
  // Two messages but one beep: the information message makes no sound.
  EXPECT_EQ(Beeps, 1);
}

TEST_F(UiForms, TheOpenDialogSeamAnswersForTheUser) {
  auto* Dialog = new TOpenDialog(Application);
  Made.push_back(Dialog);
  Dialog->SetFilter("Data object files|*.KIV1;*.DFM");
  Dialog->SetFileName("/data/old.kiv");
  String SeenFilter, SeenName;
  // Stands in for the dialog on screen. It reads the filter and name as the user would find them,
  // then puts in the chosen name; returning true is the user's OK.
  TOpenDialog::ExecuteHook = [&](TOpenDialog& D) {
    SeenFilter = D.Filter();
    SeenName = D.FileName();
    D.SetFileName("/data/new.kiv");
    return true;
  };
  EXPECT_TRUE(Dialog->Execute());
  EXPECT_EQ(SeenFilter, "Data object files|*.KIV1;*.DFM");
  EXPECT_EQ(SeenName, "/data/old.kiv");
  EXPECT_EQ(Dialog->FileName(), "/data/new.kiv");
  // The user cancels. This hook captures nothing, so the references to this test's locals go with
  // the hook it replaces.
  TOpenDialog::ExecuteHook = [](TOpenDialog&) { return false; };
  EXPECT_FALSE(Dialog->Execute());
}

TEST_F(UiForms, TheSaveDialogTellsItsSeamItNamesAFileToWrite) {
  auto* Dialog = new TSaveDialog(Application);
  Made.push_back(Dialog);
  bool Saving = false;
  TOpenDialog::ExecuteHook = [&](TOpenDialog& D) {
    Saving = D.Saving();
    return false;
  };
  EXPECT_FALSE(Dialog->Execute());
  EXPECT_TRUE(Saving);
  TOpenDialog Open(nullptr);
  Open.Execute();
  EXPECT_FALSE(Saving = Open.Saving());
}

// Text beyond ASCII travels whole, and a later text replaces the earlier one.
TEST_F(UiForms, TheClipboardHoldsTheTextLastPutThere) {
  SetClipboardText("object Label1: TLabel\n  Caption = '残高'\nend\n");
  EXPECT_EQ(ClipboardText(), "object Label1: TLabel\n  Caption = '残高'\nend\n");
  SetClipboardText("");
  EXPECT_EQ(ClipboardText(), "");
}

// --- Stored forms -------------------------------------------------------------------------------
TEST_F(UiForms, AFormIsCreatedFromItsStoredTextForm) {
  // Made first, since Link1's target is looked up among the modules that exist while the form is
  // read.
  auto* Module = Create<TTestModule>();
  auto* Form = Create<TTestForm>();
  ASSERT_NE(Form, nullptr);
  // The module was created earlier but does not count as the main form.
  EXPECT_EQ(Application->MainForm(), Form);
  // Fields bound to the components of their names, nested by parent.
  ASSERT_TRUE(Form->Panel1 && Form->Label1 && Form->Edit1 && Form->Button1 && Form->Link1);
  EXPECT_EQ(Form->Label1->Parent(), Form->Panel1);
  EXPECT_EQ(Form->Edit1->Parent(), Form->Panel1);
  EXPECT_EQ(Form->Button1->Parent(), Form);
  EXPECT_EQ(Form->Label1->Owner(), Form);
  EXPECT_EQ(Form->Label1->Caption(), "科目名");
  EXPECT_EQ(Form->Button1->ModalResult(), mrOk);
  // The reference into the other module resolved through the global lookup, before OnCreate.
  EXPECT_EQ(Form->Link1->FTarget, Module->Probe1);
  EXPECT_EQ(Form->Created, std::vector<String>{"complete"});
  // The font is the form's, and the controls inside follow it.
  EXPECT_EQ(Form->Font()->Height(), -15);
  EXPECT_EQ(Form->Font()->Charset(), SHIFTJIS_CHARSET);
  EXPECT_EQ(Form->Label1->Font()->Name(), "ＭＳ Ｐゴシック");
  EXPECT_TRUE(Form->Label1->ParentFont());
  // Align laid out once the form had been read: the client area is 400 wide.
  EXPECT_EQ(Form->Panel1->BoundsRect(), Rect(0, 0, 400, 41));
  // Event names bound to the form's published methods.
  UiTest::ShowForm(Form);
  UiTest::Click(Form->Button1);
  EXPECT_EQ(Form->Clicks, 1);
  UiTest::TypeText(Form->Edit1, "a");
  EXPECT_EQ(Form->Changes, std::vector<String>{"a"});
  // The handler is bound to this instance of the form, not just to a method of its class.
  EXPECT_EQ(Form->Edit1->OnChange.Method().Data, Form);
}

TEST_F(UiForms, AStoredFormWrittenBackReadsAndWritesTheSame) {
  Create<TTestModule>();
  auto* Form = Create<TTestForm>();
  String Written = WriteComponentText(Form);
  EXPECT_NE(Written.find("OnClick = Button1Click"), String::npos) << Written;
  EXPECT_NE(Written.find("Target = TestModule1.Probe1"), String::npos) << Written;
  EXPECT_NE(Written.find("Color = clWindow"), String::npos) << Written;
  EXPECT_NE(Written.find("Font.Charset = SHIFTJIS_CHARSET"), String::npos) << Written;
  auto* Again = new TTestForm(nullptr);  // beside the first: no owner to tell the two names apart
  Made.push_back(Again);
  // The text still names TestModule1.Probe1, so the module must be alive for this second reading
  // too.
  ReadComponentText(Again, Written);
  // Compared with the first writing, not with FormText, which need not match: Panel1, for one, is
  // 100 wide there but 400 once laid out.
  EXPECT_EQ(WriteComponentText(Again), Written);
}

TEST_F(UiForms, ABrokenStoredFormLeavesNothingBehind) {
  Create<TTestModule>();
  // Each case spoils one place at Button1, which comes after Panel1 and its two children.
  // Components have therefore been read already when the error comes, and there is something to
  // undo.
  const struct {
    const char* What;
    String From, To;
  } Cases[] = {
      {"an unknown property", "    Caption = '実行'", "    Caption = '実行'\n    Wobble = 3"},
      {"a field of another class", "object Button1: TButton", "object Button1: TLabel"},
      {"an unknown handler", "OnClick = Button1Click", "OnClick = NoSuchMethod"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    String Text = FormText;
    size_t At = Text.find(C.From);
    // Stops the test if FormText no longer holds the piece to replace; otherwise the text would be
    // read unspoiled.
    ASSERT_NE(At, String::npos);
    Text.replace(At, C.From.size(), C.To);
    auto* Form = new TTestForm(Application);
    Made.push_back(Form);
    EXPECT_THROW(ReadComponentText(Form, Text), Exception);
    // The form object itself survives the failed reading, but the components read so far are
    // destroyed and its fields are null again.
    EXPECT_EQ(Form->GetComponentCount(), 0);
    EXPECT_EQ(Form->ControlCount(), 0);
    EXPECT_TRUE(!Form->Panel1 && !Form->Label1 && !Form->Edit1 && !Form->Button1 && !Form->Link1);
  }
}

// Stored TabOrder values are places asked for among all the parent's controls, not among those read
// before: a value may name a place behind controls that come later in the stream.
TEST_F(UiForms, StoredTabOrdersPlaceTheControlsAsAskedAndWriteBackTheSame) {
  constexpr int None = INT32_MIN;  // the edit stores no TabOrder
  const struct {
    const char* What;
    std::vector<int> Stored;  // of the edits E0, E1 … in the order they are stored
    std::vector<int> Read;    // the TabOrder each has once read
  } Cases[] = {
      {"in order", {0, 1, 2}, {0, 1, 2}},
      {"reversed", {2, 1, 0}, {2, 1, 0}},
      {"a place asked twice goes to the first", {0, 0, 2, 1, 0}, {0, 3, 2, 1, 4}},
      {"out of range and negative fill the places left", {7, -3, 1}, {2, 0, 1}},
      {"one that asks nothing takes the place left", {0, None, 3, 1}, {0, 2, 3, 1}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    auto Order = [](int V) { return V == None ? String() : "TabOrder = " + std::to_string(V); };
    String Text = "object F: TForm\n";
    for (size_t I = 0; I < C.Stored.size(); ++I)
      Text += "  object E" + std::to_string(I) + ": TEdit\n    " + Order(C.Stored[I]) + "\n  end\n";
    // A panel's controls are ordered among themselves, the same way.
    Text += "  object P: TPanel\n    TabOrder = 99\n";
    for (size_t I = 0; I < C.Stored.size(); ++I)
      Text += "    object Q" + std::to_string(I) + ": TEdit\n      " + Order(C.Stored[I]) + "\n    end\n";
    Text += "  end\nend\n";
    auto Read = [](const String& T) {
      auto* Form = new TForm(nullptr);
      Form->SetDesigning(true);
      ReadComponentText(Form, T);
      return Form;
    };
    TForm* Form = Read(Text);
    auto* P = static_cast<TWinControl*>(Form->FindComponent("P"));
    for (size_t I = 0; I < C.Read.size(); ++I) {
      auto* E = static_cast<TWinControl*>(Form->FindComponent("E" + std::to_string(I)));
      auto* Q = static_cast<TWinControl*>(Form->FindComponent("Q" + std::to_string(I)));
      EXPECT_EQ(E->TabOrder(), C.Read[I]) << I;
      EXPECT_EQ(Q->TabOrder(), C.Read[I]) << I;
    }
    EXPECT_EQ(P->TabOrder(), int(C.Read.size()));
    String First = WriteComponentText(Form);
    Form->Destroy();
    TForm* Again = Read(First);
    EXPECT_EQ(WriteComponentText(Again), First);
    Again->Destroy();
  }
}

// A stored Width and Height are the whole window's, frame included, whichever border style follows
// them; shown, the form still writes them, and what it writes reads back the same.
TEST_F(UiForms, AStoredWindowSizeHoldsWhateverItsBorderStyle) {
  const struct {
    const char* Style;
    int Width, Height;
    int ClientHeight;
  } Cases[] = {
      {"bsDialog", 420, 340, 312}, {"bsDialog", 420, 13, 0}, {"bsDialog", 420, 0, 0},
      {"bsNone", 420, 340, 340},   {"bsNone", 5, 0, 0},      {"bsSingle", 300, 27, 0},
  };
  for (const auto& C : Cases) {
    String Text = "object F: TForm\n  Width = " + std::to_string(C.Width) +
                  "\n  Height = " + std::to_string(C.Height) + "\n  BorderStyle = " + C.Style + "\nend\n";
    SCOPED_TRACE(Text);
    auto Read = [](const String& T) {
      auto* Form = new TForm(nullptr);
      Form->SetDesigning(true);
      ReadComponentText(Form, T);
      UiTest::ShowForm(Form);
      return Form;
    };
    TForm* Form = Read(Text);
    EXPECT_EQ(Form->Width(), C.Width);
    EXPECT_EQ(Form->Height(), C.Height);
    EXPECT_EQ(Form->ClientHeight(), C.ClientHeight);
    String First = WriteComponentText(Form);
    Form->Destroy();
    TForm* Again = Read(First);
    EXPECT_EQ(WriteComponentText(Again), First);
    Again->Destroy();
  }
}

// Set in code or by a designer, a border style changes the frame around the same client area.
TEST_F(UiForms, ABorderStyleSetLaterKeepsTheClientArea) {
  auto* Form = new TForm(nullptr);
  Made.push_back(Form);
  Form->SetBounds(0, 0, 420, 340);
  Form->SetBorderStyle(bsDialog);
  EXPECT_EQ(Form->BoundsRect(), Rect(0, 0, 420, 340));
  Form->SetBorderStyle(bsNone);
  EXPECT_EQ(Form->BoundsRect(), Rect(0, 0, 412, 312));
  EXPECT_EQ(Form->ClientHeight(), 312);
  Form->SetBorderStyle(bsSizeable);
  EXPECT_EQ(Form->BoundsRect(), Rect(0, 0, 420, 340));
  // A window no taller than its frame keeps its height between frames of one size.
  Form->SetBounds(0, 0, 420, 0);
  Form->SetBorderStyle(bsDialog);
  EXPECT_EQ(Form->Height(), 0);
}

// A window stored off every screen (saved on a screen no longer there, or far off) shows inside the
// work area, as near to its place as it fits; one whose title bar can be taken stays where it is.
// The form keeps its stored place until the user moves the window.
TEST_F(UiForms, AWindowStoredOffTheScreenShowsOnItAndKeepsItsStoredPlace) {
  const TRect A = UiTest::ScreenWorkArea();
  const int W = 300, H = 200;
  const struct {
    int Left, Top;
    TPoint Shown;
  } Cases[] = {
      {-32767, -32767, {A.Left, A.Top}},
      {32767, 100, {A.Right - W, A.Top + 100}},
      {100, 32767, {A.Left + 100, A.Bottom - H}},
      {100, A.Top - 5, {A.Left + 100, A.Top}},  // the title bar above the screen
      {A.Left - 150, 50, {A.Left - 150, 50}},   // half off to the left, its title bar in reach
      {A.Right - 50, 50, {A.Right - W, 50}},    // too little of it in reach
  };
  for (const auto& C : Cases) {
    String Text = "object F: TForm\n  Left = " + std::to_string(C.Left) +
                  "\n  Top = " + std::to_string(C.Top) + "\n  Width = " + std::to_string(W) +
                  "\n  Height = " + std::to_string(H) + "\nend\n";
    SCOPED_TRACE(Text);
    auto* Form = new TForm(nullptr);
    Made.push_back(Form);
    ReadComponentText(Form, Text);
    UiTest::ShowForm(Form);
    EXPECT_EQ(UiTest::WindowPlace(Form), C.Shown);
    EXPECT_EQ(Form->Left(), C.Left);
    EXPECT_EQ(Form->Top(), C.Top);
    EXPECT_NE(WriteComponentText(Form).find("Left = " + std::to_string(C.Left) + "\r\n"), String::npos);
  }
  // Moved by the user, the form is where its window is.
  TForm* Form = static_cast<TForm*>(Made.back());
  UiTest::MoveWindow(Form, A.Left + 40, A.Top + 30);
  EXPECT_EQ(Form->Left(), A.Left + 40);
  EXPECT_EQ(Form->Top(), A.Top + 30);
  EXPECT_EQ(UiTest::WindowPlace(Form), (TPoint{A.Left + 40, A.Top + 30}));
}

// A window larger than any screen is made no larger than the largest screens are (the toolkit keeps
// a picture of its whole area), while the form keeps and writes its stored size.
TEST_F(UiForms, AWindowOfTheLargestStoredSizeIsShownWithinAScreensBound) {
  auto* Form = new TForm(nullptr);
  Made.push_back(Form);
  ReadComponentText(Form,
                    "object F: TForm\n  Width = 32767\n  Height = 600\n  object P: TPanel\n"
                    "    Left = 20000\n    Width = 100\n  end\nend\n");
  UiTest::ShowForm(Form);
  EXPECT_EQ(UiTest::WindowSize(Form), (TPoint{8192, Form->ClientHeight()}));
  EXPECT_EQ(Form->Width(), 32767);
  EXPECT_NE(WriteComponentText(Form).find("Width = 32767\r\n"), String::npos);
  // Taken smaller by the user, the form is the size its window is.
  Form->SetClientWidth(500);
  UiTest::ProcessEvents();
  EXPECT_EQ(UiTest::WindowSize(Form).X, 500);
}

// --- Design state -------------------------------------------------------------------------------
class TRecordingDesigner : public TDesignerHook {
 public:
  std::vector<std::pair<TControl*, TDesignMessageKind>> Messages;
  int Inserted = 0;
  bool IsDesignMsg(TControl* Sender, const TDesignMessage& M) override {
    Messages.emplace_back(Sender, M.Kind);
    // True means the designer has taken the message, so the control never sees it. That is why the
    // click below leaves Clicks at 0.
    return true;
  }
  // Adds 1 for an insertion and 0 for a removal.
  void Notification(TPersistent*, TOperation Op) override { Inserted += Op == opInsert; }
  void Modified() override {}
};

TEST_F(UiForms, AFormReadByADesignerIsDesigningThroughAndTakesNoInput) {
  Create<TTestModule>();
  auto* Form = new TTestForm(Application);
  Made.push_back(Form);
  TRecordingDesigner Designer;
  // Designer and design state are set before reading, so the components take over the state as
  // they are made and their insertions are counted.
  Form->SetDesigner(&Designer);
  Form->SetDesigning(true);
  ReadComponentText(Form, FormText);
  EXPECT_TRUE(Form->InState(csDesigning));
  for (int I = 0; I < Form->GetComponentCount(); ++I) {
    SCOPED_TRACE(Form->GetComponent(I)->Name());
    EXPECT_TRUE(Form->GetComponent(I)->InState(csDesigning));
  }
  // Panel1, Label1, Edit1, Button1 and Link1: the nested controls and the non-visual linker count
  // as well.
  EXPECT_EQ(Designer.Inserted, 5);
  // The designer shows the form without storing it as visible.
  Form->Show();
  EXPECT_TRUE(UiTest::WidgetVisible(Form));
  EXPECT_FALSE(Form->Visible());
  UiTest::Click(Form->Button1);
  EXPECT_EQ(Form->Clicks, 0);
  ASSERT_EQ(Designer.Messages.size(), 2u);
  EXPECT_EQ(Designer.Messages[0], std::make_pair(static_cast<TControl*>(Form->Button1), dmMouseDown));
  EXPECT_EQ(Designer.Messages[1].second, dmMouseUp);
  // The designer is a local of this test, while the form lives until TearDown. It must let go of
  // the pointer here.
  Form->SetDesigner(nullptr);
}

// --- Teardown in every order ----------------------------------------------------------------------
TEST_F(UiForms, EveryOrderOfTeardownLeavesNothingDangling) {
  Create<TTestModule>();
  const struct {
    const char* What;
    bool Shown;
    std::function<void(TTestForm*)> TearDown;
  } Cases[] = {
      {"the form with its controls", true, [](TTestForm* F) { F->Destroy(); }},
      {"the form never shown", false, [](TTestForm* F) { F->Destroy(); }},
      {"a control alone, then the form", true,
       [](TTestForm* F) {
         F->Label1->Destroy();
         EXPECT_EQ(F->Label1, nullptr);
         EXPECT_EQ(F->Panel1->ControlCount(), 1);
         F->Destroy();
       }},
      {"a parent before its children", true,
       [](TTestForm* F) {
         F->Panel1->Destroy();
         EXPECT_TRUE(!F->Panel1 && !F->Label1 && !F->Edit1);
         EXPECT_EQ(F->ControlCount(), 1);
         UiTest::Click(F->Button1);
         EXPECT_EQ(F->Clicks, 1);
         F->Destroy();
       }},
      {"the form from its own click handler", true,
       [](TTestForm* F) {
         F->Button1->OnClick = [F](TObject*) { F->Destroy(); };
         UiTest::Click(F->Button1);
       }},
      {"a button from its own click handler", true,
       [](TTestForm* F) {
         F->Button1->OnClick = [F](TObject*) { F->Button1->Destroy(); };
         UiTest::Click(F->Button1);
         EXPECT_EQ(F->Button1, nullptr);
         F->Destroy();
       }},
      {"released from a handler, freed after the event", true,
       [](TTestForm* F) {
         F->Button1->OnClick = [F](TObject*) { F->Release(); };
         UiTest::Click(F->Button1);
       }},
      {"an edit of another owner that took the focus by a click, then freed", true,
       [](TTestForm* F) {
         auto* Edit = new TEdit(F->Panel1);  // as a designer's inspector owns its fields
         Edit->SetParent(F->Panel1);
         F->Button1->SetFocus();
         UiTest::Click(Edit);
         ASSERT_EQ(F->ActiveControl(), Edit);
         Edit->Destroy();
         EXPECT_EQ(F->ActiveControl(), nullptr);
         F->Destroy();
       }},
      {"a control moved into another form that goes first", true,
       [](TTestForm* F) {
         auto* Other = new TForm(Application);
         UiTest::ShowForm(Other);
         F->Edit1->SetParent(Other);
         Other->Destroy();  // takes the edit with it, though F owns it
         EXPECT_EQ(F->Edit1, nullptr);
         F->Destroy();
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    auto* Form = new TTestForm(Application);
    ReadComponentText(Form, FormText);
    if (C.Shown) UiTest::ShowForm(Form);
    Made.push_back(Form);
    C.TearDown(Form);
    UiTest::ProcessEvents();
    Forget(Form);
  }
}

}  // namespace
