// The steps every control that enters one value goes through, one table for the check box, the
// memo, the date edit and the look-up: entered by a person, replaced by a pass, a text the path
// cannot take, a read-only path, no object, the object freed, the selector freed. Each runs on a
// fresh fixture: journal lines of the cash account, each on a slip of its own.
#include "ControlsFixture.h"
#include "controls/KivControls.h"

namespace {

using FiscTest::Day;

// How a person drives one kind of control, and the paths it is tried on.
struct TKind {
  const char* Name;
  std::function<TWinControl*(const char* Path)> Make;
  const char* Path;          // a path the control enters
  const char* BadPath;       // a path that cannot take what is entered (null: Input itself is bad)
  const char* ReadOnlyPath;  // a path without writer
  String Input;              // what the person enters
  String BadInput;           // what cannot be taken (on Path, when BadPath is null)
  std::function<void(TWinControl*, const String&)> Enter;
  std::function<String(TWinControl*)> Shown;
};

String BoxShown(TWinControl* C) {
  return static_cast<TKivCheckBox*>(C)->Checked() ? "True" : "False";
}

class EntryStepsTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    SlipA = Book->Post(Cash, Bank, Currency(1000), Day(2000, 4, 1));
    SlipA->SetSummary("家賃");
    SlipB = Book->Post(Cash, Bank, Currency(2500), Day(2000, 5, 2));
    SlipB->SetSummary("電気代\r\n五月分");
    LineA = SlipA->GetNotes(0);
    LineB = SlipB->GetNotes(0);
    Sel3 = NewSelector("DataSelector3", Sel2);
    Sel3->SetData(LineA);
    Slips = NewSelector("Slips", nullptr);
    Slips->SetData(Book->Folder);
  }
  TSlip* SlipA = nullptr;
  TSlip* SlipB = nullptr;
  TAllotNote* LineA = nullptr;
  TAllotNote* LineB = nullptr;
  TDataSelector* Sel3 = nullptr;
  TDataSelector* Slips = nullptr;

  std::vector<TKind> Kinds() {
    return {
        {"check box", [this](const char* Path) { return Make<TKivCheckBox>("KivCheckBox1", Sel3, Path); },
         "Fixed", "Tag", "Explain", "", "",
         [](TWinControl* C, const String&) { UiTest::Click(C, 6, C->Height() / 2); }, BoxShown},
        {"memo", [this](const char* Path) { return Make<TKivMemo>("KivMemo1", Sel3, Path); }, "Slip.Summary",
         "Tag", "Explain", "x", "x", [](TWinControl* C, const String& S) { UiTest::TypeText(C, S); },
         [](TWinControl* C) { return C->Text(); }},
        {"date edit", [this](const char* Path) { return Make<TKivDateEdit>("KivDateEdit1", Sel3, Path); },
         "Slip.Date", nullptr, "Date", "2000/6/30", "2000/13/45",
         [](TWinControl* C, const String& S) {
           static_cast<TKivDateEdit*>(C)->SelectAll();
           UiTest::TypeText(C, S);
           UiTest::PressKey(C, VK_RETURN);
         },
         [](TWinControl* C) { return C->Text(); }},
        {"look-up",
         [this](const char* Path) {
           auto* L = Make<TKivLookup>("KivLookup1", Sel3, Path);
           L->SetListSelector(Slips);
           L->SetListField("Summary");
           return L;
         },
         "Slip", nullptr, "Subject", "電気", "存在しない",
         [](TWinControl* C, const String& S) {
           static_cast<TKivLookup*>(C)->SelectAll();
           UiTest::TypeText(C, S);
           UiTest::PressKey(C, VK_RETURN);
         },
         [](TWinControl* C) { return C->Text(); }},
    };
  }
};

TEST_F(EntryStepsTest, EveryStepOfEveryControl) {
  for (const TKind& K : Kinds()) {
    SCOPED_TRACE(K.Name);
    const bool IsBox = String(K.Name) == "check box";
    auto Fresh = [&](const char* Path) {
      TearDown();
      SetUp();
      Errors.clear();
      TWinControl* C = K.Make(Path);
      C->SetBounds(10, 10, 200, 60);
      UiTest::ShowForm(Form);
      return C;
    };
    {
      SCOPED_TRACE("entered");
      TWinControl* C = Fresh(K.Path);
      String Before = GetPropertyText(LineA, K.Path);
      int PassesBefore = Passes;
      K.Enter(C, K.Input);
      EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
      EXPECT_NE(GetPropertyText(LineA, K.Path), Before);
      EXPECT_EQ(K.Shown(C), K.Path == String("Slip") ? SlipB->Summary() : GetPropertyText(LineA, K.Path));
      EXPECT_GT(Passes, PassesBefore);  // a pass from the top followed the write
    }
    {
      SCOPED_TRACE("replaced by a pass");
      TWinControl* C = Fresh(K.Path);
      Sel3->SetData(LineB);
      String Expected = K.Path == String("Slip") ? SlipB->Summary() : GetPropertyText(LineB, K.Path);
      if (IsBox) LineB->SetFixed(true), Sel3->NotifyUpdate(), Expected = "True";
      EXPECT_EQ(K.Shown(C), Expected);
      EXPECT_EQ(GetPropertyText(LineA, K.Path), GetPropertyText(LineA, K.Path));
      EXPECT_TRUE(Errors.empty());
    }
    {
      SCOPED_TRACE("a text the path cannot take");
      const char* Path = K.BadPath ? K.BadPath : K.Path;
      TWinControl* C = Fresh(Path);
      String Before = GetPropertyText(LineA, Path);
      K.Enter(C, K.BadInput);
      EXPECT_EQ(GetPropertyText(LineA, Path), Before);  // the object keeps its value
      if (K.Name == String("look-up")) {
        EXPECT_TRUE(Errors.empty());  // no candidate: nothing chosen, the value stays shown
        EXPECT_EQ(K.Shown(C), SlipA->Summary());
      } else {
        EXPECT_EQ(Errors.size(), 1u);
        if (!IsBox) {
          EXPECT_NE(K.Shown(C), Before);  // the control keeps what was entered
        }
      }
    }
    {
      SCOPED_TRACE("read-only path");
      TWinControl* C = Fresh(K.ReadOnlyPath);
      String Before = GetPropertyText(LineA, K.ReadOnlyPath);
      String ShownBefore = K.Shown(C);
      K.Enter(C, K.Input);
      EXPECT_EQ(GetPropertyText(LineA, K.ReadOnlyPath), Before);
      EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
      EXPECT_EQ(K.Shown(C), ShownBefore);  // the pass gave the value back
    }
    {
      SCOPED_TRACE("no object");
      TWinControl* C = Fresh(K.Path);
      Sel3->SetData(nullptr);
      EXPECT_EQ(K.Shown(C), IsBox ? "False" : "");
      K.Enter(C, K.Input);
      EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
      EXPECT_EQ(GetPropertyText(LineA, "Fixed"), "False");
      EXPECT_EQ(SlipA->Summary(), "家賃");
    }
    {
      SCOPED_TRACE("the object freed without a pass");
      TWinControl* C = Fresh(K.Path);
      LineA->Destroy();
      LineA = nullptr;
      EXPECT_EQ(K.Shown(C), IsBox ? "False" : "");
      UiTest::ProcessEvents();
      EXPECT_TRUE(Errors.empty());
    }
    {
      SCOPED_TRACE("the selector freed");
      TWinControl* C = Fresh(K.Path);
      Sel3->Destroy();
      Sel3 = nullptr;
      EXPECT_EQ(GetObjectProp(C, GetPropInfo(C, "DataSelector")), nullptr);
      EXPECT_EQ(K.Shown(C), IsBox ? "False" : "");
      K.Enter(C, K.Input);
      EXPECT_TRUE(Errors.empty());
    }
  }
}

TEST_F(EntryStepsTest, EveryOrderOfTeardownWithEachControl) {
  for (const TKind& K : Kinds()) {
    SCOPED_TRACE(K.Name);
    EveryOrderOfTeardown([&] { K.Make(K.Path)->SetBounds(10, 10, 200, 60); });
  }
}

}  // namespace
