// A handler may free the control that raised its event, the control's parent, its form or the
// selector it follows, from any event: whatever the window layer or the control was doing when it
// raised the event stops cleanly. One table of event × what the handler frees; run under the
// address sanitizer, a call that went on with the freed control fails here.
#include "ControlsFixture.h"
#include "controls/KivAmountEdit.h"
#include "controls/KivEditGrid.h"
#include "controls/KivEntry.h"
#include "controls/KivLookup.h"

namespace {

// The values index TargetNames, so both lists must keep the same order. A new target also needs
// its own case in the switch inside Free and a place in the loop of the test.
enum TTarget { tgControl, tgParent, tgForm, tgSelector };
const char* const TargetNames[] = {"the control", "its parent", "its form", "its selector"};

// Adds to the fixture the makers that the table's rows call. The rows come from a static function
// and know no fixture of their own, so each callable is handed the running one as T. A row can
// therefore be run again on a fixture that has just been rebuilt.
class FreeingTest : public ControlsTest {
 protected:
  // One row: how the control is made on Parent with Free set as its handler, and how the event
  // is raised. Free frees the target the first time it runs once the event is raised, and does
  // nothing after.
  struct TRow {
    const char* Event;
    std::function<TControl*(FreeingTest& T, TWinControl* Parent, const std::function<void()>& Free)> Make;
    std::function<void(FreeingTest& T, TControl* Control)> Raise;
    // Read only when the target is the selector: true frees Sel1, false frees Sel2. It must name
    // the selector whose loss the row is about, whichever one raises the event.
    bool TreeSelectors = false;  // the control follows Sel1 (its child selector is Sel2)
  };

  // The form owns the control while Parent only shows it, so freeing the panel and freeing the
  // form reach the control by different ways. The selector is bound last, so the path is already
  // set when the control first follows it.
  template <class C>
  C* Place(TWinControl* Parent, const char* Name, TCustomDataSelector* Selector, const char* Path) {
    auto* Control = new C(Form);
    Control->SetName(Name);
    Control->SetParent(Parent);
    // The test depends on the class given to the template, so a control class without
    // SetPropertyName still compiles here and its Path is ignored. The grids pass an empty path.
    if constexpr (requires { Control->SetPropertyName(Path); }) Control->SetPropertyName(Path);
    Control->SetDataSelector(Selector);
    return Control;
  }
  // Place is given no selector here, because the child selector has to be known before the tree is
  // bound. Binding Sel1 comes last, so that the tree is first filled with both in place.
  TKivTreeView* PlaceTree(TWinControl* Parent) {
    auto* Tree = Place<TKivTreeView>(Parent, "KivTreeView1", nullptr, "DataName");
    Tree->SetBounds(0, 0, 200, 150);
    Tree->SetChildSelector(Sel2);
    Tree->SetDataSelector(Sel1);
    return Tree;
  }
  // A pass after the tree's objects changed: it makes the nodes anew.
  void NewAccountAndPass() {
    // The added account is what makes this differ from a bare Sel1->NotifyUpdate(). The rows about
    // a kept node use the bare pass, where the objects are the same as before; the rows about a
    // rebuild need the set of accounts to change.
    FiscTest::TTestBook::Account<TFiscProperty>(Book->Assets, "普通預金");
    Sel1->NotifyUpdate();
  }
  TKivGrid* PlaceGrid(TWinControl* Parent) {
    // Enough lines that moving to the last one scrolls.
    for (int I = 0; I < 30; ++I)
      Book->Post(Cash, Book->Profits, Currency(100 + I), FiscTest::Day(2000, 7, 1));
    auto* G = Place<TKivGrid>(Parent, "KivGrid1", Sel2, "");
    G->SetBounds(0, 0, 300, 150);
    // The count has to agree with the number of sections the loop below adds, one for each pair.
    G->SetColCount(2);
    G->SetFixedCols(0);
    for (auto [Title, Path] : {std::pair{"日付", "Date"}, {"借方", "DrValue"}}) {
      TColSection* C = G->ColSections()->Add();
      C->SetTitle(Title);
      C->SetPropertyName(Path);
    }
    return G;
  }

  // An editing grid of Lines lines of Sel2's account whose column is edited in a look-up of the
  // line's slip, over RowSel; the column's section.
  TEditColSection* PlaceLookupGrid(TWinControl* Parent, int Lines) {
    for (int I = 0; I < Lines; ++I)
      Book->Post(Cash, Book->Profits, Currency(100 + I), FiscTest::Day(2000, 7, 1));
    RowSel = NewSelector("RowSel", nullptr);
    ListSel = NewSelector("ListSel", nullptr);
    ListSel->SetData(Book->Folder);
    // The look-up follows RowSel, the same selector the grid is given as its row selector below,
    // so it edits the slip of whichever line is current. It starts hidden, and the grid brings it
    // up over a cell when the column is edited.
    auto* L = Place<TKivLookup>(Parent, "KivLookup1", RowSel, "Slip");
    L->SetListSelector(ListSel);
    L->SetListField("SlipNo");
    L->SetVisible(false);
    auto* G = Place<TKivEditGrid>(Parent, "KivEditGrid1", nullptr, "");
    G->SetBounds(0, 0, 300, 150);
    G->SetFixedCols(0);
    G->SetColCount(1);
    auto* S = static_cast<TEditColSection*>(G->ColSections()->Add());
    S->SetPropertyName("Slip.SlipNo");
    S->SetLookup(L);
    // The row selector goes in before the data selector, so it is already there when the grid
    // first takes its lines and has a current row to pass on.
    G->SetRowSelector(RowSel);
    G->SetDataSelector(Sel2);
    return S;
  }

  static std::vector<TRow> Rows();
  // Set by PlaceLookupGrid alone and replaced at each call. SetUp of this class does not clear
  // them, so only a row that has called PlaceLookupGrid on the running fixture may use them.
  TDataSelector* RowSel = nullptr;
  TDataSelector* ListSel = nullptr;
};

std::vector<FreeingTest::TRow> FreeingTest::Rows() {
  using F = const std::function<void()>&;
  return {
      {"text: OnClick",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Text = T.Place<TKivText>(P, "KivText1", T.Sel2, "DataName");
         // Free is captured by copy because the parameter refers to a temporary made for the call
         // of Make, which is gone before the event is raised. The copy still refers to the locals
         // of the test's loop body, so it can act only within the pass of the loop that made it.
         Text->OnClick = [Free](TObject*) { Free(); };
         return Text;
       },
       [](FreeingTest&, TControl* C) { UiTest::Click(C); }},
      {"edit: OnChange while typing",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Edit = T.Place<TKivEdit>(P, "KivEdit1", T.Sel2, "DataName");
         Edit->OnChange = [Free](TObject*) { Free(); };
         return Edit;
       },
       [](FreeingTest&, TControl* C) { UiTest::TypeText(static_cast<TWinControl*>(C), "x"); }},
      {"edit: OnKeyDown",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Edit = T.Place<TKivEdit>(P, "KivEdit1", T.Sel2, "DataName");
         Edit->OnKeyDown = [Free](TObject*, uint16_t&, TShiftState) { Free(); };
         return Edit;
       },
       [](FreeingTest&, TControl* C) { UiTest::PressKey(static_cast<TWinControl*>(C), VK_END); }},
      {"edit: a selector's OnDataChange while the edit replaces its text",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Edit = T.Place<TKivEdit>(P, "KivEdit1", T.Sel2, "DataName");
         // Armed once the edit is inside its change: the write-back's pass then frees.
         auto Armed = std::make_shared<bool>(false);
         // The flag is shared through a pointer because both handlers outlive this function's
         // locals. OnChange sets it when Sel2 moves to Bank, and the next OnDataChange of Sel1
         // then frees while the edit is still inside its change. With the selector as target it is
         // Sel2 that goes, not the one raising the event.
         Edit->OnChange = [Armed](TObject*) { *Armed = true; };
         T.Sel1->OnDataChange = [Armed, Free](TObject*) {
           if (*Armed) Free();
         };
         return Edit;
       },
       [](FreeingTest& T, TControl*) { T.Sel2->SetData(T.Bank); }},
      {"amount edit: OnChange while typing",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Edit = T.Place<TKivAmountEdit>(P, "KivAmountEdit1", T.Sel2, "DataName");
         Edit->OnChange = [Free](TObject*) { Free(); };
         return Edit;
       },
       [](FreeingTest&, TControl* C) { UiTest::TypeText(static_cast<TWinControl*>(C), "1"); }},
      {"date edit: OnKeyDown",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Edit = T.Place<TKivDateEdit>(P, "KivDateEdit1", T.Sel2, "DataName");
         Edit->OnKeyDown = [Free](TObject*, uint16_t&, TShiftState) { Free(); };
         return Edit;
       },
       [](FreeingTest&, TControl* C) { UiTest::PressKey(static_cast<TWinControl*>(C), VK_END); }},
      {"lookup: OnKeyDown",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Lookup = T.Place<TKivLookup>(P, "KivLookup1", T.Sel2, "DataName");
         Lookup->OnKeyDown = [Free](TObject*, uint16_t&, TShiftState) { Free(); };
         return Lookup;
       },
       [](FreeingTest&, TControl* C) { UiTest::PressKey(static_cast<TWinControl*>(C), VK_END); }},
      {"check box: OnClick as it is clicked",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Box = T.Place<TKivCheckBox>(P, "KivCheckBox1", T.Sel2, "NoSuchProperty");
         Box->OnClick = [Free](TObject*) { Free(); };
         return Box;
       },
       [](FreeingTest&, TControl* C) { UiTest::Click(C); }},
      {"memo: OnChange while typing",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Memo = T.Place<TKivMemo>(P, "KivMemo1", T.Sel2, "DataName");
         Memo->OnChange = [Free](TObject*) { Free(); };
         return Memo;
       },
       [](FreeingTest&, TControl* C) { UiTest::TypeText(static_cast<TWinControl*>(C), "x"); }},
      {"memo: OnChange as a pass replaces its text",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Memo = T.Place<TKivMemo>(P, "KivMemo1", T.Sel2, "DataName");
         Memo->OnChange = [Free](TObject*) { Free(); };
         return Memo;
       },
       [](FreeingTest& T, TControl*) { T.Sel2->SetData(T.Bank); }},
      {"tree: OnChange as a rebuild clears the selected node",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Tree = T.PlaceTree(P);
         // A null node tells that the selection was cleared. Calls that bring a node are let pass,
         // so the freeing falls in the clearing itself and not in a later selection, which has
         // rows of its own.
         Tree->OnChange = [Free](TObject*, TTreeNode* Node) {
           if (!Node) Free();
         };
         return Tree;
       },
       [](FreeingTest& T, TControl*) { T.NewAccountAndPass(); }, true},
      {"tree: OnDeletion as a rebuild clears the nodes",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Tree = T.PlaceTree(P);
         Tree->OnDeletion = [Free](TObject*, TTreeNode*) { Free(); };
         return Tree;
       },
       [](FreeingTest& T, TControl*) { T.NewAccountAndPass(); }, true},
      {"tree: OnChanging as a kept node is selected again",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Tree = T.PlaceTree(P);
         Tree->OnChanging = [Free](TObject*, TTreeNode*, bool&) { Free(); };
         return Tree;
       },
       [](FreeingTest& T, TControl*) { T.Sel1->NotifyUpdate(); }, true},
      {"tree: OnChange as a kept node is selected again",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Tree = T.PlaceTree(P);
         Tree->OnChange = [Free](TObject*, TTreeNode* Node) {
           if (Node) Free();
         };
         return Tree;
       },
       [](FreeingTest& T, TControl*) { T.Sel1->NotifyUpdate(); }, true},
      {"tree: OnChange as a node is selected",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Tree = T.PlaceTree(P);
         Tree->OnChange = [Free](TObject*, TTreeNode* Node) {
           if (Node) Free();
         };
         return Tree;
       },
       [](FreeingTest&, TControl* C) {
         auto* Tree = static_cast<TKivTreeView*>(C);
         // Nothing may touch Tree after this call, since the handler can have freed it by the time
         // the call returns.
         Tree->SetSelected(Tree->Items()->GetFirstNode());
       },
       true},
      {"grid: OnDrawCell",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* G = T.PlaceGrid(P);
         // The event comes once for a cell, but Free acts on the first one only. The painting is
         // then left with cells still to draw and no grid to draw them on.
         G->OnDrawCell = [Free](TObject*, int32_t, int32_t, TRect, TGridDrawState) { Free(); };
         return G;
       },
       [](FreeingTest&, TControl* C) { C->Repaint(); }},
      {"grid: OnSelectCell",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* G = T.PlaceGrid(P);
         G->OnSelectCell = [Free](TObject*, int32_t, int32_t, bool&) { Free(); };
         return G;
       },
       [](FreeingTest&, TControl* C) { static_cast<TKivGrid*>(C)->SetRow(2); }},
      {"grid: OnTopLeftChanged as the current cell scrolls into view",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* G = T.PlaceGrid(P);
         // PlaceGrid posted 30 lines, so moving to row 30 has to scroll. The event is raised in
         // the middle of that move, before SetRow has returned.
         G->OnTopLeftChanged = [Free](TObject*) { Free(); };
         return G;
       },
       [](FreeingTest&, TControl* C) { static_cast<TKivGrid*>(C)->SetRow(30); }},
      {"grid: a filter by class as the lines are taken whole",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* G = T.PlaceGrid(P);
         T.Sel2->FilterByClass = true;
         T.Sel2->OnFilterItem = [Free](TObject*, TObject* Data, bool& Accept) {
           // The answer is written before Free runs, so nothing of the caller's is touched after
           // the freeing. When the target is the selector, Sel2 is destroyed from inside its own
           // filter.
           Accept = Data && Data->Is<TAllotNote>();
           if (Accept) Free();
         };
         return G;
       },
       [](FreeingTest& T, TControl*) { T.Sel2->NotifyUpdate(); }},
      {"tree: a filter by class as an account's lines are passed over",
       [](FreeingTest& T, TWinControl* P, F Free) {
         // Gives the cash account a line, so the filter is asked about at least one TAllotNote.
         // The handler frees only on such an object, and without one the row would fail on Freed.
         T.Book->Post(T.Cash, T.Book->Profits, Currency(100), FiscTest::Day(2000, 7, 1));
         auto* Tree = T.PlaceTree(P);
         T.Sel1->FilterByClass = true;
         T.Sel1->OnFilterItem = [Free](TObject*, TObject* Data, bool& Accept) {
           if (Data && Data->Is<TAllotNote>()) {
             Accept = false;
             Free();
           }
         };
         return Tree;
       },
       [](FreeingTest& T, TControl*) { T.Sel1->NotifyUpdate(); }, true},
      {"edit grid: the selector's filter while the rows are collected",
       [](FreeingTest& T, TWinControl* P, F Free) {
         // Several lines, so that rows are still to be collected when the first one asked about
         // frees the target.
         for (int I = 0; I < 3; ++I)
           T.Book->Post(T.Cash, T.Book->Profits, Currency(100 + I), FiscTest::Day(2000, 7, 1));
         auto* G = T.Place<TKivEditGrid>(P, "KivEditGrid1", nullptr, "");
         G->SetBounds(0, 0, 300, 150);
         G->SetFixedCols(0);
         G->SetColCount(1);
         G->ColSections()->Add()->SetPropertyName("DrValue");
         G->SetDataSelector(T.Sel2);
         // Asked of a row's object, not of the selector's own: the grid is collecting then.
         T.Sel2->OnFilterItem = [Free](TObject*, TObject* Data, bool&) {
           if (Data && Data->Is<TAllotNote>()) Free();
         };
         return G;
       },
       [](FreeingTest& T, TControl*) { T.Sel2->NotifyUpdate(); }},
      {"edit grid: OnSelectCell as Enter moves on to the next editable cell",
       [](FreeingTest& T, TWinControl* P, F Free) {
         T.Book->Post(T.Cash, T.Book->Profits, Currency(100), FiscTest::Day(2000, 7, 1));
         auto* G = T.Place<TKivEditGrid>(P, "KivEditGrid1", nullptr, "");
         G->SetBounds(0, 0, 300, 150);
         G->SetFixedCols(0);
         G->SetColCount(2);
         G->ColSections()->Add()->SetPropertyName("Value");
         G->ColSections()->Add()->SetPropertyName("Value");
         G->SetDataSelector(T.Sel2);
         // The move to the second column, after the cell is written, frees.
         G->OnSelectCell = [Free](TObject*, int32_t ACol, int32_t, bool&) {
           if (ACol == 1) Free();
         };
         return G;
       },
       [](FreeingTest&, TControl* C) {
         auto* G = static_cast<TKivEditGrid*>(C);
         G->SetCol(0);
         G->SetRow(1);
         G->SetFocus();
         UiTest::PressKey(G, VK_F2);
         // A failed ASSERT leaves only this lambda, not the test. The loop goes on, and the check
         // of Freed then reports the same row as well.
         ASSERT_TRUE(UiTest::GridEditorShown(G));
         UiTest::PressKeyToFocus(VK_RETURN);
       }},
      {"lookup: the list selector's filter while the candidates are collected",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* Lookup = T.Place<TKivLookup>(P, "KivLookup1", T.Sel2, "DataName");
         // The look-up follows Sel2 but lists from Sel1. The row ends with true so that the
         // selector freed is Sel1, the one whose candidates are being collected at that moment.
         Lookup->SetListSelector(T.Sel1);
         T.Sel1->OnFilterItem = [Free](TObject*, TObject* Data, bool&) {
           if (Data && Data->Is<TFiscProperty>()) Free();
         };
         return Lookup;
       },
       [](FreeingTest&, TControl* C) { static_cast<TKivLookup*>(C)->SetDroppedDown(true); }, true},
      {"edit grid: a selector's OnDataChange as a typed cell is written",
       [](FreeingTest& T, TWinControl* P, F Free) {
         T.Book->Post(T.Cash, T.Book->Profits, Currency(100), FiscTest::Day(2000, 7, 1));
         auto* G = T.Place<TKivEditGrid>(P, "KivEditGrid1", nullptr, "");
         G->SetBounds(0, 0, 300, 150);
         G->SetFixedCols(0);
         G->SetColCount(1);
         G->ColSections()->Add()->SetPropertyName("Value");
         G->SetDataSelector(T.Sel2);
         T.Sel1->OnDataChange = [Free](TObject*) { Free(); };
         return G;
       },
       [](FreeingTest&, TControl* C) {
         auto* G = static_cast<TKivEditGrid*>(C);
         G->SetCol(0);
         G->SetRow(1);
         G->SetFocus();
         UiTest::PressKey(G, VK_F2);
         ASSERT_TRUE(UiTest::GridEditorShown(G));
         // The line was posted with 100. Selecting the whole text first lets 200 take its place
         // instead of joining the old digits, so Enter has a changed value to write and a pass
         // follows.
         UiTest::PressKeyToFocus('A', {ssCtrl});
         UiTest::TypeToFocus("200");
         UiTest::PressKeyToFocus(VK_RETURN);
       }},
      {"edit grid: OnNewRow as a look-up's choice on the new row asks for its object",
       [](FreeingTest& T, TWinControl* P, F Free) {
         TEditColSection* S = T.PlaceLookupGrid(P, 1);
         // PlaceLookupGrid returns the section, so the grid is reached as the owner of the
         // section's collection. The handler is set after the grid was bound, which is why another
         // pass is needed below. It gives no object back; it only frees.
         static_cast<TKivEditGrid*>(S->Collection()->GetOwner())->OnNewRow =
             [Free](TObject*, TDataObject*, TDataObject*&) { Free(); };
         T.Sel2->NotifyUpdate();  // the new row shows
         return static_cast<TKivEditGrid*>(S->Collection()->GetOwner());
       },
       [](FreeingTest&, TControl* C) {
         auto* G = static_cast<TKivEditGrid*>(C);
         G->SetCol(0);
         // The new row is the last one, below the single posted line, so its index is taken from
         // RowCount.
         G->SetRow(G->RowCount() - 1);
         G->SetFocus();
         UiTest::TypeToFocus("1");
         ASSERT_TRUE(G->LookupShown());
         UiTest::PressKeyToFocus(VK_RETURN);
       }},
      {"edit grid: the row selector's OnDataChange as the current row moves",
       [](FreeingTest& T, TWinControl* P, F Free) {
         // Two lines, so there is a row 2 to move to. RowSel raises the event but is not itself a
         // target: the selector freed here is Sel2, which supplies the grid's lines.
         TEditColSection* S = T.PlaceLookupGrid(P, 2);
         T.RowSel->OnDataChange = [Free](TObject*) { Free(); };
         return static_cast<TKivEditGrid*>(S->Collection()->GetOwner());
       },
       [](FreeingTest&, TControl* C) { static_cast<TKivEditGrid*>(C)->SetRow(2); }},
      {"grid: OnKeyDown",
       [](FreeingTest& T, TWinControl* P, F Free) {
         auto* G = T.PlaceGrid(P);
         G->OnKeyDown = [Free](TObject*, uint16_t&, TShiftState) { Free(); };
         return G;
       },
       [](FreeingTest&, TControl* C) { UiTest::PressKey(static_cast<TWinControl*>(C), VK_DOWN); }},
  };
}

TEST_F(FreeingTest, AHandlerMayFreeTheControlItsParentItsFormOrItsSelector) {
  for (const TRow& Row : Rows())
    for (TTarget Target : {tgControl, tgParent, tgForm, tgSelector}) {
      SCOPED_TRACE(testing::Message() << Row.Event << " frees " << TargetNames[Target]);
      // The test framework has already run SetUp before the body, so each pass first takes that
      // fixture down. The last one built is left for the framework's own TearDown.
      TearDown();
      SetUp();
      // Stands between the form and the control, so that the parent can be freed while the form
      // stays.
      auto* Panel = new TPanel(Form);
      Panel->SetName("Panel1");
      Panel->SetParent(Form);
      Panel->SetBounds(0, 0, 380, 280);
      UiTest::ShowForm(Form);
      TControl* Control = nullptr;
      bool Armed = false;  // events while the control is set up and shown free nothing
      bool Freed = false;
      // Control is captured by reference because it gets its value only when Make returns, after
      // this lambda was built. Until then it is null, and Armed being false keeps the switch from
      // reaching it.
      auto Free = [&, Target] {
        if (!Armed || Freed) return;
        // Set before anything is destroyed, because the destruction can raise the same event
        // again, as when a tree being freed deletes its nodes. A second entry then returns at once
        // instead of destroying twice.
        Freed = true;
        switch (Target) {
          case tgControl:
            Control->Destroy();
            break;
          case tgParent:
            Panel->Destroy();
            break;
          case tgForm:
            FreeForm();
            break;
          case tgSelector:
            if (Row.TreeSelectors) {
              Sel1->Destroy();
              // Cleared so that later code which tests the pointer does not use a freed selector.
              // The same is done for Sel2, which the closing pass below checks before notifying.
              Sel1 = nullptr;
            } else {
              Sel2->Destroy();
              Sel2 = nullptr;
            }
            break;
        }
      };
      Control = Row.Make(*this, Panel, Free);
      // Lets the messages left from placing the control, such as its first painting, run out while
      // Armed is still false. Otherwise one of them could free the target before the event under
      // test.
      UiTest::ProcessEvents();
      Armed = true;
      Row.Raise(*this, Control);
      UiTest::ProcessEvents();
      // Shows that the event really was raised. Without this check a row whose handler never ran
      // would pass having tried nothing.
      EXPECT_TRUE(Freed);
      // What is left goes on working: a pass reaches every control still bound.
      if (Sel2) Sel2->NotifyUpdate();
      // Painting the form again reaches whatever controls are left on it. When the form was the
      // target, this relies on FreeForm having left Form null.
      if (Form) Form->Repaint();
      UiTest::ProcessEvents();
      EXPECT_TRUE(Errors.empty());
    }
}

}  // namespace
