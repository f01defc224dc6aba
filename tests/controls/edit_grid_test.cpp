// The editing grid on a compound slip: the slip's journal lines as rows (its referrers, which it
// does not own), each step of a cell (typed, replaced by a pass, a text that does not convert, a
// read-only section or path, no object, a freed line, a freed selector), the keys that move on and
// restore, the events raised first, and the new row the application makes.
#include "ControlsFixture.h"
#include "controls/KivControls.h"

namespace {

using FiscTest::Day;

class EditGridTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    SlipA = Book->Post(Cash, Bank, Currency(1000), Day(2000, 4, 1));
    SlipB = Book->Post(Bank, Cash, Currency(300), Day(2000, 4, 2));
    Slips = NewSelector("Slips", nullptr);
    Slips->SetData(Book->Folder);
    SlipSel = NewSelector("SlipSel", Slips);
    SlipSel->SetData(SlipA);
    SlipSel->OnDataChange = [this](TObject*) { ++SlipPasses; };
    Form->SetBounds(0, 0, 420, 200);
    Grid = Make<TKivEditGrid>("KivEditGrid1");
    Grid->SetBounds(0, 0, 400, 180);
    Grid->SetFixedCols(0);
    Grid->SetColCount(3);
    Grid->SetRowSource(rsReferrers);
    AddSection("科目", "Subject.DataName", true);
    AddSection("金額", "Value", false);
    AddSection("説明", "Explain", false);  // a path without writer
    Grid->SetDataSelector(SlipSel);
    UiTest::ShowForm(Form);
  }
  void AddSection(const char* Title, const char* Path, bool ReadOnly) {
    auto* S = static_cast<TEditColSection*>(Grid->ColSections()->Add());
    S->SetTitle(Title);
    S->SetPropertyName(Path);
    S->SetReadOnly(ReadOnly);
  }
  // Puts the current cell on (ACol, ARow) and types Text into it, then presses Key.
  void TypeInto(int32_t ACol, int32_t ARow, const String& Text, uint16_t Key = VK_RETURN) {
    Grid->SetCol(ACol);
    Grid->SetRow(ARow);
    Grid->SetFocus();
    UiTest::PressKey(Grid, VK_F2);
    if (!UiTest::GridEditorShown(Grid)) return;
    UiTest::PressKeyToFocus('A', {ssCtrl});
    if (Text.empty()) UiTest::PressKeyToFocus(VK_DELETE);
    UiTest::TypeToFocus(Text);
    if (Key) UiTest::PressKeyToFocus(Key);
  }
  TAllotNote* Line(int32_t I) { return SlipA->GetNotes(I); }
  // Column 0 edited in a look-up of the lines' slip, by summary or number, bound to the row.
  TKivLookup* SlipLookup() {
    SlipA->SetSummary("家賃");
    SlipB->SetSummary("電気代");
    RowSel = NewSelector("RowSel", nullptr);
    auto* L = Make<TKivLookup>("KivLookup1", RowSel, "Slip");
    L->SetListSelector(Slips);
    L->SetListField("Summary");
    L->SetKeyField("SlipNo");
    L->SetShowKeyField(true);
    L->SetVisible(false);
    TEditColSection* S = Grid->EditSection(0);
    S->SetReadOnly(false);
    S->SetPropertyName("Slip.Summary");
    S->SetLookup(L);
    Grid->SetRowSelector(RowSel);
    SlipSel->NotifyUpdate();
    return L;
  }
  // Puts the current cell on (0, ARow) and types Text there: its first character, a digit or a
  // kanji alike, opens the look-up, which has the focus for the rest.
  void TypeOnLookupCell(int32_t ARow, const String& Text) {
    Grid->SetCol(0);
    Grid->SetRow(ARow);
    Grid->SetFocus();
    size_t First = uint8_t(Text[0]) < 0x80   ? 1
                   : uint8_t(Text[0]) < 0xE0 ? 2
                   : uint8_t(Text[0]) < 0xF0 ? 3
                                             : 4;
    UiTest::TypeToFocus(Text.substr(0, First));
    if (Text.size() > First) UiTest::TypeToFocus(Text.substr(First));
  }

  TSlip* SlipA = nullptr;
  TSlip* SlipB = nullptr;
  TDataSelector* Slips = nullptr;
  TDataSelector* SlipSel = nullptr;
  TKivEditGrid* Grid = nullptr;
  TDataSelector* RowSel = nullptr;
  int SlipPasses = 0;
};

TEST_F(EditGridTest, TheRowsAreTheSlipsLinesAndEachStepOfACellHolds) {
  EXPECT_EQ(Grid->RowCount(), 3);  // titles and the two lines
  EXPECT_EQ(Grid->CellText(0, 1), "現金");
  EXPECT_EQ(Grid->CellText(0, 2), "預金");
  EXPECT_EQ(Grid->CellText(1, 1), "1,000");

  SCOPED_TRACE("typed: written at Enter, one pass from the top, then the next editable cell");
  int Before = SlipPasses;
  TypeInto(1, 1, "1500");
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Line(0)->V(), Currency(1500));
  EXPECT_EQ(SlipPasses, Before + 1);
  EXPECT_EQ(Grid->CellText(1, 1), "1,500");
  EXPECT_EQ(Grid->Col(), 1);  // the section of Explain and the read-only one are skipped
  EXPECT_EQ(Grid->Row(), 2);

  SCOPED_TRACE("Tab writes too, and goes on to the next editable cell; Shift+Tab back");
  TypeInto(1, 2, "1200", VK_TAB);
  EXPECT_EQ(Line(1)->V(), Currency(1200));
  EXPECT_EQ(Grid->Row(), 3 - 1);  // no editable cell after it: it stays
  Grid->SetRow(1);
  UiTest::PressKey(Grid, VK_TAB);
  EXPECT_EQ(Grid->Row(), 2);
  UiTest::PressKey(Grid, VK_TAB, {ssShift});
  EXPECT_EQ(Grid->Row(), 1);
  EXPECT_EQ(Grid->Col(), 1);

  SCOPED_TRACE("a text that does not convert: told, kept in the editor, the line keeps its value");
  Line(1)->SetV(Currency(1000));
  TypeInto(1, 2, "千円");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_TRUE(UiTest::GridEditorShown(Grid));
  EXPECT_EQ(UiTest::GridEditorText(Grid), "千円");
  EXPECT_EQ(Line(1)->V(), Currency(1000));
  UiTest::PressKeyToFocus(VK_ESCAPE);  // restores: nothing written
  EXPECT_FALSE(UiTest::GridEditorShown(Grid));
  EXPECT_EQ(Line(1)->V(), Currency(1000));
  EXPECT_EQ(Errors.size(), 1u);

  SCOPED_TRACE("a read-only section and a path without writer open no editor");
  for (int32_t C : {0, 2}) {
    TypeInto(C, 1, "x");
    EXPECT_FALSE(UiTest::GridEditorShown(Grid)) << C;
  }
  EXPECT_EQ(Cash->DataName(), "現金");

  SCOPED_TRACE("replaced by a pass");
  SlipSel->SetData(SlipB);
  EXPECT_EQ(Grid->CellText(0, 1), "預金");
  EXPECT_EQ(Grid->CellText(1, 1), "300");

  SCOPED_TRACE("no object: two rows, no editor");
  SlipSel->SetData(nullptr);
  EXPECT_EQ(Grid->RowCount(), 2);
  TypeInto(1, 1, "5");
  EXPECT_FALSE(UiTest::GridEditorShown(Grid));
}

// A person types an amount and then clicks elsewhere, with no Enter: what was typed is written on
// leaving, with Enter's steps, and a text that does not convert is told and stays in the editor.
TEST_F(EditGridTest, LeavingTheGridWritesWhatWasTyped) {
  auto* Other = new TEdit(Form);
  Other->SetParent(Form);
  Other->SetBounds(300, 182, 100, 16);
  const struct {
    const char* What;
    std::function<void()> Leave;
  } Cases[] = {
      {"a click on another control", [&] { UiTest::Click(Other); }},
      {"a click on the form", [this] { UiTest::Click(Form, 100, 190); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Errors.clear();
    Line(0)->SetV(Currency(1000));
    SlipSel->NotifyUpdate();
    int Before = SlipPasses;
    TypeInto(1, 1, "2500", 0);
    ASSERT_TRUE(UiTest::GridEditorShown(Grid));
    C.Leave();
    UiTest::ProcessEvents();
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Line(0)->V(), Currency(2500));
    EXPECT_EQ(SlipPasses, Before + 1);
    EXPECT_FALSE(UiTest::GridEditorShown(Grid));
    EXPECT_EQ(Grid->CellText(1, 1), "2,500");
    EXPECT_EQ(Grid->Row(), 1);  // leaving is no move
    SaveUiImage(Form, "edit-grid-left");

    TypeInto(1, 1, "千円", 0);
    C.Leave();
    UiTest::ProcessEvents();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_TRUE(UiTest::GridEditorShown(Grid));
    EXPECT_EQ(UiTest::GridEditorText(Grid), "千円");
    EXPECT_EQ(Line(0)->V(), Currency(2500));
    UiTest::PressKeyToFocus(VK_ESCAPE);
    EXPECT_FALSE(UiTest::GridEditorShown(Grid));
  }
}

TEST_F(EditGridTest, FreedLinesObjectsAndSelectorsLeaveNothingToEdit) {
  struct TCase {
    const char* What;
    std::function<void()> Free;
    int32_t Rows;
  };
  const TCase Cases[] = {
      {"a line freed without a pass", [this] { Line(1)->Destroy(); }, 3},
      {"the slip freed without a pass", [this] { SlipA->Free(); }, 2},
      {"the selector freed", [this] { SlipSel->Destroy(); }, 2},
      {"the book freed", [this] { FreeBook(); }, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TearDown();
    SetUp();
    Errors.clear();
    C.Free();
    UiTest::ProcessEvents();
    Grid->Repaint();
    EXPECT_EQ(Grid->RowCount(), C.Rows);
    EXPECT_EQ(Grid->CellText(1, 2), "");
    TypeInto(1, 2, "7");
    EXPECT_FALSE(UiTest::GridEditorShown(Grid));
    EXPECT_TRUE(Errors.empty());
  }
  EveryOrderOfTeardown([this] {
    auto* G = Make<TKivEditGrid>("KivEditGrid2", Sel2);
    G->ColSections()->Add()->SetPropertyName("Value");
  });
}

TEST_F(EditGridTest, EventsComeFirstAndMayChangeOrTakeOverTheText) {
  std::vector<String> Set;
  Grid->OnGetEditText = [](TObject*, int32_t, int32_t, String& Value) { Value = Value + "0"; };
  Grid->OnSetEditText = [&](TObject*, int32_t, int32_t, const String& Value) { Set.push_back(Value); };
  TypeInto(1, 1, "2", 0);
  EXPECT_EQ(Set.back(), "2");
  UiTest::PressKeyToFocus(VK_ESCAPE);
  Grid->SetCol(1);
  Grid->SetRow(1);
  UiTest::PressKey(Grid, VK_F2);
  EXPECT_EQ(UiTest::GridEditorText(Grid), "1,0000");  // the handler's text
  UiTest::PressKeyToFocus(VK_ESCAPE);

  Grid->OnCommitCell = [](TObject*, int32_t, int32_t, TDataObject*, String& Text, bool&) {
    Text = "4" + Text;
  };
  TypeInto(1, 1, "00");
  EXPECT_EQ(Line(0)->V(), Currency(400));
  TAllotNote* Seen = nullptr;
  Grid->OnCommitCell = [&](TObject*, int32_t, int32_t, TDataObject* Row, String&, bool& Handled) {
    Seen = static_cast<TAllotNote*>(Row);
    Handled = true;
  };
  TypeInto(1, 2, "9");
  EXPECT_EQ(Seen, Line(1));
  EXPECT_EQ(Line(1)->V(), Currency(1000));  // taken over: nothing written
}

TEST_F(EditGridTest, TheNewRowAsksTheApplicationForTheObjectThenWritesIntoIt) {
  int Made = 0;
  Grid->OnNewRow = [&](TObject*, TDataObject* Owner, TDataObject*& NewRow) {
    ++Made;
    auto* L = new TAllotNote(Bank);
    L->SetDrCr(dcCreditor);
    L->SetSlip(static_cast<TSlip*>(Owner));
    NewRow = L;
  };
  SlipSel->NotifyUpdate();
  EXPECT_EQ(Grid->RowCount(), 4);
  EXPECT_TRUE(Grid->CellEditable(1, 3));
  TypeInto(1, 3, "", VK_RETURN);  // an empty new row makes nothing
  EXPECT_EQ(Made, 0);
  TypeInto(1, 3, "250");
  EXPECT_EQ(Made, 1);
  ASSERT_EQ(SlipA->GetNoteCount(), 3);
  EXPECT_EQ(SlipA->GetNotes(2)->V(), Currency(250));
  EXPECT_EQ(Grid->RowCount(), 5);  // the new line and a new empty row
  EXPECT_EQ(Grid->CellText(0, 3), "預金");
  SaveUiImage(Form, "edit-grid-slip");
}

}  // namespace

namespace {
TEST_F(EditGridTest, RowsAnEventGivesAreWatchedAndEditedAsAnyOther) {
  // The other slip's lines, in reverse, as an application might order them.
  Grid->SetRowSource(rsEvent);
  Grid->OnGetRows = [this](TObject*, TDataObject*, std::vector<TDataObject*>& Rows) {
    Rows = {SlipB->GetNotes(1), SlipB->GetNotes(0)};
  };
  SlipSel->NotifyUpdate();
  ASSERT_EQ(Grid->RowCountOfObjects(), 2);
  EXPECT_EQ(Grid->CellText(0, 1), "現金");
  EXPECT_EQ(Grid->CellText(0, 2), "預金");
  TypeInto(1, 1, "310");
  EXPECT_EQ(SlipB->GetNotes(1)->V(), Currency(310));
  // A row freed without a pass is known at once (each row is watched), and edits nothing.
  TAllotNote* Gone = SlipB->GetNotes(0);
  Gone->Destroy();
  EXPECT_EQ(Grid->EditRowObject(1), nullptr);
  EXPECT_EQ(Grid->CellText(1, 2), "");
  Grid->Repaint();
  TypeInto(1, 2, "5");
  EXPECT_FALSE(UiTest::GridEditorShown(Grid));
  EXPECT_TRUE(Errors.empty());
}

// An amount is typed as people write it (separators, a yen sign); a ZeroBlank column shows zero
// as the empty cell and writes zero for an emptied one; a display format shapes numbers only.
TEST_F(EditGridTest, AnAmountColumnTakesSeparatorsAndShowsZeroBlankInItsFormat) {
  TEditColSection* Amount = Grid->EditSection(1);
  Amount->SetZeroBlank(true);
  Line(0)->SetV(Currency());
  SlipSel->NotifyUpdate();
  EXPECT_EQ(Grid->CellText(1, 1), "");
  const struct {
    const char* Typed;
    Currency Written;
    const char* Shown;
  } Cases[] = {{"¥1,500", Currency(1500), "1,500"},
               {"12,345,678", Currency(12345678), "12,345,678"},
               {"", Currency(), ""},
               {"-300", Currency(-300), "-300"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Typed);
    TypeInto(1, 1, C.Typed);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Line(0)->V(), C.Written);
    EXPECT_EQ(Grid->CellText(1, 1), C.Shown);
  }
  Amount->SetDisplayFormat("#,##0.00");
  TypeInto(1, 1, "1234.5");
  EXPECT_EQ(Grid->CellText(1, 1), "1,234.50");
  Amount->SetZeroBlank(false);
  Line(0)->SetV(Currency());
  EXPECT_EQ(Grid->CellText(1, 1), "0.00");
  // A text path keeps its text whatever the section's number settings.
  TEditColSection* Explain = Grid->EditSection(2);
  Explain->SetDisplayFormat("#,##0");
  Explain->SetZeroBlank(true);
  EXPECT_EQ(Grid->CellText(2, 1), Line(0)->GetExplain());
}

// A look-up's column: typing on the cell brings the look-up over it with the text, narrowed; Enter
// or Tab writes the entry found and goes on; Escape writes nothing; the row selector follows the
// current row.
TEST_F(EditGridTest, ALookupColumnIsEditedInTheLookupOverTheCell) {
  TKivLookup* L = SlipLookup();
  EXPECT_EQ(RowSel->Data(), Line(0));
  Grid->SetRow(2);
  EXPECT_EQ(RowSel->Data(), Line(1));
  EXPECT_FALSE(Grid->CanFocus() && UiTest::GridEditorShown(Grid));

  SCOPED_TRACE("typed: over the cell, narrowed; Enter writes and goes on");
  TAllotNote* First = Line(0);
  TAllotNote* Second = Line(1);
  TypeOnLookupCell(1, "電");
  ASSERT_EQ(Grid->LookupShown(), L);
  EXPECT_TRUE(L->Visible());
  EXPECT_TRUE(L->Focused());
  EXPECT_FALSE(UiTest::GridEditorShown(Grid));
  TRect Cell = Grid->CellRect(0, 1);
  EXPECT_EQ(L->Left(), Grid->Left() + Grid->BorderWidth() + Cell.Left);
  EXPECT_EQ(L->Top(), Grid->Top() + Grid->BorderWidth() + Cell.Top);
  EXPECT_EQ(L->Width(), Cell.Right - Cell.Left);
  EXPECT_EQ(L->Text(), "電");
  ASSERT_EQ(L->ShownItems().size(), 1u);
  EXPECT_EQ(L->Items(L->ShownItems()[0]), "2 電気代") << "the number it is found by shown first";
  UiTest::PressKeyToFocus(VK_RETURN);
  EXPECT_EQ(First->Slip(), SlipB);
  EXPECT_EQ(Grid->LookupShown(), nullptr);
  EXPECT_FALSE(L->Visible());
  EXPECT_TRUE(Grid->Focused());
  EXPECT_EQ(Grid->Col(), 1);
  EXPECT_EQ(Grid->CellText(0, 1), "家賃") << "the slip's other line is row 1 now";

  SCOPED_TRACE("Escape closes the list, then leaves: nothing written");
  TypeOnLookupCell(1, "電");
  UiTest::PressKeyToFocus(VK_ESCAPE);
  EXPECT_EQ(Grid->LookupShown(), L);
  UiTest::PressKeyToFocus(VK_ESCAPE);
  EXPECT_EQ(Grid->LookupShown(), nullptr);
  EXPECT_EQ(Second->Slip(), SlipA);
  EXPECT_TRUE(Grid->Focused());

  SCOPED_TRACE("Tab takes the entry marked (found by its number) and goes on");
  TypeOnLookupCell(1, "2");
  UiTest::PressKeyToFocus(VK_TAB);
  EXPECT_EQ(Second->Slip(), SlipB);
  EXPECT_EQ(Grid->LookupShown(), nullptr);

  SCOPED_TRACE("a click on another control: it goes, with nothing chosen");
  auto* Other = new TEdit(Form);
  Other->SetParent(Form);
  Other->SetBounds(300, 182, 100, 16);
  SlipSel->SetData(SlipB);
  TAllotNote* Third = SlipB->GetNotes(0);
  TypeOnLookupCell(1, "家");
  ASSERT_EQ(Grid->LookupShown(), L);
  UiTest::Click(Other);
  EXPECT_EQ(Grid->LookupShown(), nullptr);
  EXPECT_FALSE(L->Visible());
  EXPECT_TRUE(Other->Focused());
  EXPECT_EQ(Third->Slip(), SlipB);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(EditGridTest, ALookupOnTheNewRowHasTheObjectMadeOnlyWhenAnEntryIsChosen) {
  SlipLookup();
  int Made = 0;
  Grid->OnNewRow = [&](TObject*, TDataObject* Owner, TDataObject*& NewRow) {
    ++Made;
    auto* L = new TAllotNote(Bank);
    L->SetSlip(static_cast<TSlip*>(Owner));
    NewRow = L;
  };
  SlipSel->NotifyUpdate();
  ASSERT_EQ(Grid->RowCount(), 4);
  Grid->SetRow(3);
  EXPECT_EQ(RowSel->Data(), nullptr);
  TypeOnLookupCell(3, "電");
  UiTest::PressKeyToFocus(VK_ESCAPE);
  UiTest::PressKeyToFocus(VK_ESCAPE);
  EXPECT_EQ(Made, 0);
  TypeOnLookupCell(3, "電");
  UiTest::PressKeyToFocus(VK_RETURN);
  EXPECT_EQ(Made, 1);
  EXPECT_EQ(SlipB->GetNoteCount(), 3);
  EXPECT_EQ(SlipA->GetNoteCount(), 2);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(EditGridTest, ADayPickedInTheBoundDateEditsCalendarIsWrittenAsTheDate) {
  auto* Date = Make<TKivDateEdit>("KivDateEdit1", SlipSel, "Date");
  Date->SetBounds(0, 0, 130, 23);
  UiTest::ProcessEvents();
  EXPECT_EQ(Date->Text(), "2000/04/01");
  Date->SetDroppedDown(true);
  EXPECT_TRUE(Date->DroppedDown());
  int Before = SlipPasses;
  Date->PickDate(FiscTest::Day(2000, 4, 20));
  EXPECT_FALSE(Date->DroppedDown());
  EXPECT_EQ(SlipA->Date(), FiscTest::Day(2000, 4, 20));
  EXPECT_EQ(SlipPasses, Before + 1);
  EXPECT_EQ(Date->Text(), "2000/04/20");
  // Emptied and entered: no date is no value to write, refused as any text that is none.
  Date->SetText("");
  EXPECT_THROW(Date->EnterText(), EConvertError);
  EXPECT_EQ(SlipA->Date(), FiscTest::Day(2000, 4, 20));
}
}  // namespace
