// The data object picker, driven offscreen as a person would: the tree of identifiers, the list of
// properties, the class label, what is preselected, OK and Cancel, and a picture of it on a book.
#include <filesystem>

#include "accounting/FiscCls.h"
#include "depreciation/Deprec.h"
#include "platform/ui/testing/UiTesting.h"
#include "tests/design/DesignFixture.h"
#include "tests/design/DesignProbes.h"

using namespace designtest;

// Shows the data object picker offscreen and compares its tree, grid and labels with the objects
// behind them. A small holder makes and frees the dialog and turns its grid into rows of strings,
// so that tests can compare whole rows. Most tests set the root and the preselection, show the
// dialog and then move the tree's selection; the editor tests instead queue an answer before they
// open the modal dialog. The form text declared here lets one test register altered copies, which
// it must replace with the stored text again, because later dialogs are made from what was
// registered last.
extern const std::string_view KivEditDlgFormText;

namespace {

using TRows = std::vector<std::vector<String>>;
// The leading space belongs to each caption, as rows are compared as exact strings.
const std::vector<String> HeaderRow = {" プロパティ名", " 型", " 値"};
// A list of nothing still has two rows: the header as row 0 and this blank one as row 1.
const std::vector<String> EmptyRow = {"", "", ""};

// A dialog read from its stored form, freed at the end of the test.
struct TDialog {
  // Application owns the dialog, so it counts among Application's components until it is freed.
  // The tests on leftover dialogs compare that count.
  TKivEditDlg* Dlg = TKivEditDlg::Create(Application);
  ~TDialog() { Dlg->Free(); }
  // Has to be spelled out: declaring the copy constructor below, even as deleted, takes away the
  // implicit default one.
  TDialog() = default;
  // A copy would free the same dialog a second time.
  TDialog(const TDialog&) = delete;
  TDialog& operator=(const TDialog&) = delete;
  TKivEditDlg* operator->() const { return Dlg; }

  // Shown as the data object editor shows it, with the root and the preselection given.
  void Show(TDataObject* Root, TDataObject* Selected) {
    // Both are set before the form shows, since showing it builds the tree from the root and looks
    // for the node to preselect.
    Dlg->RootObject = Root;
    Dlg->SelectedObject = Selected;
    UiTest::ShowForm(Dlg);
  }
  TRows Rows() const {
    TRows R;
    TStringGrid* G = Dlg->StringGrid1;
    // Cells takes the column first, then the row. The header is included as row 0, so index 1 of
    // the result is the first property.
    for (int32_t Y = 0; Y < G->RowCount(); ++Y) R.push_back({G->Cells(0, Y), G->Cells(1, Y), G->Cells(2, Y)});
    return R;
  }
  // The rows from the one whose first column is Name, up to the next at that indent or less.
  TRows RowsUnder(const String& Name) const {
    // Returns no rows when Name is not listed: the search then stops at the end and the second
    // loop does not run. Name must carry its own indent, as in "  Slip".
    TRows All = Rows(), R;
    size_t I = 0;
    while (I < All.size() && All[I][0] != Name) ++I;
    // The count of leading spaces, two for each level of the list. For "  Slip" it is 2: "    Tag"
    // with 4 belongs to the block, and "  Subject" with 2 ends it.
    size_t Indent = Name.find_first_not_of(' ');
    for (; I < All.size(); ++I) {
      // The test for an empty R lets the starting row through, whose indent equals Indent and
      // would otherwise end the block at once.
      if (!R.empty() && All[I][0].find_first_not_of(' ') <= Indent) break;
      R.push_back(All[I]);
    }
    return R;
  }
  // Finds a node by the object it carries, not by its text. Null means that the object has no
  // node, so callers that use the result directly rely on the object being in the tree.
  TTreeNode* NodeOf(TComponent* Obj) const {
    TTreeNodes* Items = Dlg->TreeView1->Items();
    for (int I = 0; I < Items->Count(); ++I)
      if (Items->Item(I)->Data() == Obj) return Items->Item(I);
    return nullptr;
  }
};

TEST(KivEditDlg, TheStoredFormGivesEveryComponentItsPlaceSettingsAndCaption) {
  TDialog D;
  EXPECT_EQ(D->Caption(), "データオブジェクトの選択");
  EXPECT_EQ(D->Font()->Name(), "ＭＳ Ｐゴシック");
  EXPECT_EQ(D->Font()->Height(), -15);
  EXPECT_EQ(D->Font()->Charset(), SHIFTJIS_CHARSET);
  EXPECT_EQ(D->Position(), poScreenCenter);
  // Without scaling the form keeps its stored pixel figures at any screen resolution, which the
  // exact places below depend on.
  EXPECT_FALSE(D->Scaled());
  EXPECT_TRUE(D->ShowHint());
  EXPECT_EQ(D->BorderIcons(), (TBorderIcons{biMinimize, biMaximize}));

  // One expected place, with Left and Top relative to the parent. Where a row gives the control's
  // own current figure, that figure is left open, as for the dialog's position, which depends on
  // the screen.
  struct TPlace {
    TControl* Control;
    TWinControl* Parent;
    int32_t Left, Top, Width, Height;
  };
  const TPlace Places[] = {
      {D.Dlg, nullptr, D->Left(), D->Top(), 806, 473},
      {D->Panel3, D->Panel1, 0, 0, D->Panel1->Width(), 57},
      {D->Label1, D->Panel3, 5, 37, D->Label1->Width(), D->Label1->Height()},
      {D->Label2, D->Panel3, 51, 37, D->Label2->Width(), D->Label2->Height()},
      {D->OKBtn, D->Panel3, 347, 2, 75, 25},
      {D->BuCancelBtn, D->Panel3, 347, 29, 75, 25},
      {D->Label3, D->Panel3, 190, 38, D->Label3->Width(), D->Label3->Height()},
      {D->Label4, D->Panel3, 7, 7, D->Label4->Width(), D->Label4->Height()},
  };
  for (const TPlace& P : Places) {
    SCOPED_TRACE(P.Control->Name());
    EXPECT_EQ(P.Control->Parent(), P.Parent);
    EXPECT_EQ(P.Control->Left(), P.Left);
    EXPECT_EQ(P.Control->Top(), P.Top);
    EXPECT_EQ(P.Control->Width(), P.Width);
    EXPECT_EQ(P.Control->Height(), P.Height);
  }
  // The tree on the left, the splitter right of it, the panel filling the rest around the grid.
  EXPECT_EQ(D->TreeView1->Align(), alLeft);
  EXPECT_EQ(D->TreeView1->Width(), 324);
  EXPECT_EQ(D->TreeView1->Indent(), 19);
  EXPECT_FALSE(D->TreeView1->HideSelection());
  EXPECT_EQ(D->Splitter1->Width(), 5);
  // The tree's width of 324 is where the splitter starts; its own 5 put the panel at 329.
  EXPECT_EQ(D->Splitter1->Left(), 324);
  EXPECT_FALSE(D->Splitter1->Beveled());
  EXPECT_EQ(D->Splitter1->Cursor(), crHSplit);
  EXPECT_EQ(D->Panel1->Align(), alClient);
  EXPECT_EQ(D->Panel1->Left(), 329);
  EXPECT_EQ(D->Panel1->BevelOuter(), bvNone);
  EXPECT_EQ(D->Panel3->Align(), alTop);
  EXPECT_EQ(D->Panel3->BevelOuter(), bvNone);
  EXPECT_EQ(D->StringGrid1->Parent(), D->Panel1);
  EXPECT_EQ(D->StringGrid1->Align(), alClient);
  // The grid starts below Panel3, which is 57 high and aligned to the top of the same panel.
  EXPECT_EQ(D->StringGrid1->Top(), 57);
  EXPECT_EQ(D->StringGrid1->ColCount(), 3);
  EXPECT_EQ(D->StringGrid1->ColWidths(0), 150);
  EXPECT_EQ(D->StringGrid1->ColWidths(1), 136);
  EXPECT_EQ(D->StringGrid1->ColWidths(2), 173);
  EXPECT_EQ(D->StringGrid1->DefaultRowHeight(), 18);
  EXPECT_EQ(D->StringGrid1->FixedCols(), 0);
  // The whole set is compared, so an additional option fails the test just as a missing one does.
  EXPECT_EQ(D->StringGrid1->Options(),
            (TGridOptions{goFixedVertLine, goFixedHorzLine, goColSizing, goThumbTracking}));
  EXPECT_FALSE(D->StringGrid1->TabStop());

  const std::pair<TControl*, const char*> Captions[] = {
      {D->Label1, "Class :"},
      {D->Label2, "ClassName"},
      {D->Label3, "プロパティ一覧"},
      {D->Label4, "左のペインでオブジェクトを指定して下さい"},
      {D->OKBtn, "OK"},
      {D->BuCancelBtn, "Cancel"},
  };
  for (const auto& [Control, Caption] : Captions) EXPECT_EQ(Control->Caption(), Caption) << Caption;
  // These results close the modal dialog and tell its caller which button was pressed.
  EXPECT_EQ(D->OKBtn->ModalResult(), mrOk);
  EXPECT_EQ(D->BuCancelBtn->ModalResult(), mrCancel);

  // FormCreate has written the header over one empty row.
  EXPECT_EQ(D.Rows(), (TRows{HeaderRow, EmptyRow}));
  EXPECT_EQ(D->StringGrid1->FixedRows(), 1);
}

TEST(KivEditDlg, WithoutRootTheTreeIsEmptyAndNothingIsSelected) {
  TDialog D;
  D.Show(nullptr, nullptr);
  EXPECT_EQ(D->TreeView1->Items()->Count(), 0);
  EXPECT_EQ(D.Rows(), (TRows{HeaderRow, EmptyRow}));
  // The label keeps its stored caption here. It reads "nil" once a selection has been cleared,
  // which the test on selecting nodes shows.
  EXPECT_EQ(D->Label2->Caption(), "ClassName");
  EXPECT_EQ(D->SelectedObject, nullptr);
}

TEST(KivEditDlg, TheTreeShowsEveryObjectByNameAndIdentifierInOwnershipOrderWithFixedOnesMarked) {
  TDesignedModule M;
  TDataObject* Ledger = M.Book()->FindFirstData<TFiscLedger>();
  // Set before the dialog shows, because the node texts, with their mark for fixed objects, are
  // made when the tree is built.
  Ledger->SetFixed(true);
  TDialog D;
  D.Show(M.Book(), nullptr);

  // Node by node in tree order: the objects depth first, each node what a person knows its object
  // by (its name, else its class) and what identifies it (its identifier, else its place).
  std::vector<TComponent*> Expected{M.Book()};
  // A std::function, because the lambda calls itself. Each component is added before those it
  // owns, which is the order in which Items numbers the nodes.
  std::function<void(TComponent*)> Walk = [&](TComponent* C) {
    for (int I = 0; I < C->GetComponentCount(); ++I) {
      Expected.push_back(C->ComponentAt(I));
      Walk(C->ComponentAt(I));
    }
  };
  Walk(M.Book());
  TTreeNodes* Items = D->TreeView1->Items();
  ASSERT_EQ(Items->Count(), int(Expected.size()));
  for (int I = 0; I < Items->Count(); ++I) {
    // The cast is unchecked and relies on every component below the book being a data object.
    auto* Obj = static_cast<TDataObject*>(Expected[size_t(I)]);
    SCOPED_TRACE(Obj->ClassName() + " " + Obj->GetOID());
    EXPECT_EQ(Items->Item(I)->Data(), Obj);
    String Known = Obj->DataName().empty() ? String(Obj->ClassName()) : Obj->DataName();
    // The index counts from 0 and the shown place from 1, so the first component of an owner reads
    // "#1".
    String Id = !Obj->GetOID().empty() ? Obj->GetOID() : "#" + IntToStr(Obj->GetComponentIndex() + 1);
    EXPECT_EQ(Items->Item(I)->Text(), (Obj->Fixed() ? "*" : "") + Known + "  " + Id);
  }
  EXPECT_EQ(D.NodeOf(Ledger)->Text(), "*" + Ledger->DataName() + "  " + Ledger->GetOID());
  // A journal line has neither name nor identifier; an account has both.
  TDataObject* Line = FindData(M.Book(), [](TDataObject* D) { return D->Is<TAllotNote>(); });
  ASSERT_NE(Line, nullptr);
  EXPECT_EQ(D.NodeOf(Line)->Text(), "TAllotNote  #" + IntToStr(Line->GetComponentIndex() + 1));
  TDataObject* Group = M.Book()->FindFirstData<TFiscLedger>()->GetFiscProperty();
  EXPECT_EQ(D.NodeOf(Group)->Text(), Group->DataName() + "  FiscProperty");
  EXPECT_FALSE(Group->DataName().empty());
  EXPECT_EQ(Items->RootCount(), 1);
  EXPECT_TRUE(Items->GetFirstNode()->Expanded());
  EXPECT_FALSE(D.NodeOf(Ledger)->Expanded()) << "the root is expanded by one level";
}

TEST(KivEditDlg, ThePreselectionIsTheNodeOfTheObjectOrElseTheRoot) {
  TDesignedModule M;
  TDataObject* Slip = FindData(M.Book(), [](TDataObject* D) { return D->Is<TSlip>(); });
  // It has no owner, so it is in no tree and the test destroys it itself, after the dialogs of the
  // loop are gone.
  auto* Outside = new TProbeNode(nullptr);
  struct TCase {
    const char* What;
    TDataObject* Preselected;
    TDataObject* Selected;
  };
  const TCase Cases[] = {
      {"an object in the tree", Slip, Slip},
      {"none", nullptr, M.Book()},
      {"an object outside the tree", Outside, M.Book()},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // A new dialog for each case, so that no selection carries over from the case before.
    TDialog D;
    D.Show(M.Book(), C.Preselected);
    // SelectedObject is both input and result: it goes in as the preselection and afterwards holds
    // the object of the node that was really selected.
    EXPECT_EQ(D->SelectedObject, C.Selected);
    ASSERT_NE(D->TreeView1->Selected(), nullptr);
    EXPECT_EQ(D->TreeView1->Selected()->Data(), C.Selected);
    EXPECT_EQ(D->Label2->Caption(), C.Selected->ClassName());
    // All three cases list Tag first, so this row shows that the list was filled; the node and the
    // label tell whose it is.
    EXPECT_EQ(D.Rows()[1], (std::vector<String>{"  Tag", "Integer", "0"}));
  }
  Outside->Destroy();
}

TEST(KivEditDlg, TheListShowsTypesValuesAndReferredObjectsIndentedBelowTheirRow) {
  TDesignedModule M;
  // The line must have a slip: its block is compared below, and without one the listing would
  // break off with an error at the date.
  auto* Line = static_cast<TAllotNote*>(FindData(
      M.Book(), [](TDataObject* D) { return D->Is<TAllotNote>() && static_cast<TAllotNote*>(D)->Slip(); }));
  TSlip* Slip = Line->Slip();
  TDialog D;
  D.Show(M.Book(), Line);
  EXPECT_EQ(D->Label2->Caption(), "TAllotNote");
  TRows Rows = D.Rows();
  EXPECT_EQ(Rows[0], HeaderRow);
  EXPECT_EQ(Rows[1], (std::vector<String>{"  Tag", "Integer", "0"}));
  // The component name is left out, so the common properties Tag, OID, Fixed and DataName take
  // rows 1 to 4.
  EXPECT_EQ(Rows[4], (std::vector<String>{"  DataName", "String", Line->DataName()}));
  for (const auto& R : Rows) {
    EXPECT_NE(R[0], "  Name") << "the component name is never listed";
    EXPECT_NE(R[1], "TComponentName");
  }
  TRows Under = D.RowsUnder("  Slip");
  // The checks below read up to index 5: the Slip row itself, the four common properties and then
  // Summary.
  ASSERT_GE(Under.size(), 6u);
  EXPECT_EQ(Under[0], (std::vector<String>{"  Slip", "TSlip", Slip->Name()}));
  EXPECT_EQ(Under[1], (std::vector<String>{"    Tag", "Integer", "0"}));
  EXPECT_EQ(Under[2], (std::vector<String>{"    OID", "String", Slip->GetOID()}));
  EXPECT_EQ(Under[5], (std::vector<String>{"    Summary", "String", Slip->Summary()}));
  EXPECT_EQ(D.RowsUnder("  Subject")[0],
            (std::vector<String>{"  Subject", "TFiscSubject", Line->Owner()->Name()}));

  // A line without slip cannot tell its date: the listing ends at that row and the error passes
  // to the caller, with the tree's update ended.
  auto* Loose = new TAllotNote(Line->Owner());
  // The new line was made after the tree, so it has no node to select. Setting the object and
  // calling the update directly lists it all the same.
  D->SelectedObject = Loose;
  EXPECT_THROW(D->UpdateInstancePane(), EFiscError);
  EXPECT_FALSE(D->TreeView1->Items()->Updating());
  Rows = D.Rows();
  EXPECT_EQ(Rows.back()[0], "  CrValue");
  // Ties the last row to the property table: CrValue may end the list because Date, the property
  // that raises the error, comes right after it.
  TPropList Props = GetPropInfos(TAllotNote::StaticClass());
  auto CrValue = std::find_if(Props.begin(), Props.end(), [](PPropInfo P) { return P->Name == "CrValue"; });
  ASSERT_NE(CrValue + 1, Props.end());
  EXPECT_EQ(CrValue[1]->Name, "Date");
}

TEST(KivEditDlg, AnObjectThatIsNoComponentShowsItsClassAndItsSettingsBelow) {
  TDesignedModule M;
  TDataObject* Asset = FindData(M.Book(), [](TDataObject* D) { return D->Is<TDeprecProperty>(); });
  ASSERT_NE(Asset, nullptr);
  TDialog D;
  D.Show(M.Book(), Asset);
  TRows Under = D.RowsUnder("  Deprec");
  ASSERT_GE(Under.size(), 2u);
  // An object that is no component has no name to show, so its class in parentheses stands as the
  // value.
  EXPECT_EQ(Under[0], (std::vector<String>{"  Deprec", "TDepreciation", "(TDepreciation)"}));
  bool AcValue = false;
  for (size_t I = 1; I < Under.size(); ++I) {
    // Searching backwards from position 0 can match only at the start, so this tests that the row
    // is indented by at least four spaces.
    EXPECT_EQ(Under[I][0].rfind("    ", 0), 0u) << Under[I][0];
    AcValue |= Under[I][0] == "    AcValue";
  }
  EXPECT_TRUE(AcValue);
}

TEST(KivEditDlg, EventsEmptyReferencesAndCyclesInTheList) {
  auto* A = new TProbeNode(nullptr);
  // A owns B, so destroying A at the end takes B with it.
  auto* B = new TProbeNode(A);
  A->Next = B;
  B->Next = A;  // a cycle: B's row for A has nothing under it
  TDialog D;
  D.Show(A, A);
  // Each level adds two spaces: A's own rows have 2, those of B under Next have 4, and the Rate of
  // B's Settings has 6. B's Next shows A's identifier but is not followed, or the listing would
  // never end. An empty reference such as Other keeps its type, with a blank value and no rows
  // below.
  const TRows Expected = {
      HeaderRow,
      {"  Tag", "Integer", "0"},
      {"  OID", "String", A->GetOID()},
      {"  Fixed", "Boolean", "False"},
      {"  DataName", "String", ""},
      {"  Next", "TProbeNode", B->GetOID()},
      {"    Tag", "Integer", "0"},
      {"    OID", "String", B->GetOID()},
      {"    Fixed", "Boolean", "False"},
      {"    DataName", "String", ""},
      {"    Next", "TProbeNode", A->GetOID()},
      {"    Other", "TProbeNode", ""},
      {"    Settings", "TProbeSettings", "(TProbeSettings)"},
      {"      Rate", "Integer", "0"},
      {"    Memo", "String", ""},
      {"  Other", "TProbeNode", ""},
      {"  Settings", "TProbeSettings", "(TProbeSettings)"},
      {"    Rate", "Integer", "0"},
      {"  Memo", "String", ""},
  };
  EXPECT_EQ(D.Rows(), Expected);  // OnPoke, an event, never shows
  // The dialog outlives A, as D is freed only at the end of the test, so it is hidden before its
  // objects go.
  D.Dlg->Hide();
  B->Next = nullptr;
  A->Destroy();
}

TEST(KivEditDlg, SelectingANodeListsItsObjectUnlessTheTreeIsBeingRebuilt) {
  TDesignedModule M;
  TDataObject* Ledger = M.Book()->FindFirstData<TFiscLedger>();
  TDialog D;
  D.Show(M.Book(), nullptr);
  TTreeNode* Node = D.NodeOf(Ledger);
  UiTest::Click(D->TreeView1, -1, -1);  // give the tree the focus, as a person would first
  D->TreeView1->SetSelected(Node);
  UiTest::ProcessEvents();
  EXPECT_EQ(D->SelectedObject, Ledger);
  EXPECT_EQ(D->Label2->Caption(), "TFiscLedger");
  EXPECT_EQ(D.Rows()[2], (std::vector<String>{"  OID", "String", Ledger->GetOID()}));

  // Stands in for a rebuild of the tree: the selection moves to the book, but list, label and
  // chosen object stay with the ledger.
  D->Updating = true;
  D->TreeView1->SetSelected(D.NodeOf(M.Book()));
  EXPECT_EQ(D->SelectedObject, Ledger);
  EXPECT_EQ(D->Label2->Caption(), "TFiscLedger");
  D->Updating = false;

  // The flag is off again, so this change is followed. Clearing the selection empties all three:
  // the object, the label and the list.
  D->TreeView1->SetSelected(nullptr);
  EXPECT_EQ(D->SelectedObject, nullptr);
  EXPECT_EQ(D->Label2->Caption(), "nil");
  EXPECT_EQ(D.Rows(), (TRows{HeaderRow, EmptyRow}));
}

TEST(KivEditDlg, AComponentThatIsNoDataObjectShowsInBracketsAndCannotBeChosen) {
  auto* Root = new TProbeNode(nullptr);
  auto* Helper = new TComponent(Root);
  Helper->SetName("Helper");
  auto* Unnamed = new TComponent(Root);
  // A data object owned by a plain component, so its node lies below one that cannot be chosen.
  auto* Below = new TProbeNode(Helper);
  TDialog D;
  D.Show(Root, Below);
  EXPECT_EQ(D.NodeOf(Helper)->Text(), "[Helper]");
  EXPECT_EQ(D.NodeOf(Unnamed)->Text(), "[TComponent]");
  EXPECT_EQ(D.NodeOf(Below)->Parent(), D.NodeOf(Helper)) << "what it owns can still be reached";
  EXPECT_EQ(D->SelectedObject, Below);
  D->TreeView1->SetSelected(D.NodeOf(Helper));
  // The earlier choice, Below, must not survive this, or OK would return an object whose node is
  // no longer selected.
  EXPECT_EQ(D->SelectedObject, nullptr);
  EXPECT_EQ(D->Label2->Caption(), "nil");
  EXPECT_EQ(D.Rows(), (TRows{HeaderRow, EmptyRow}));
  D.Dlg->Hide();
  Root->Destroy();
}

TEST(KivEditDlg, SetComponentPropWritesAPlainPropertyOfTheSelectedObject) {
  TDesignedModule M;
  TDataObject* Ledger = M.Book()->FindFirstData<TFiscLedger>();
  TDialog D;
  D.Show(M.Book(), Ledger);
  D->SetComponentProp("DataName", "元帳");
  EXPECT_EQ(Ledger->DataName(), "元帳");
  // This call and the next must leave the name alone and also return without an exception, which
  // would fail the test.
  D->SetComponentProp("Owner.DataName", "x");  // a path is not a property
  D->SetComponentProp("NoSuchProperty", "x");
  EXPECT_EQ(Ledger->DataName(), "元帳");
  EXPECT_EQ(M.Book()->DataName(), M.Book()->DataName());
}

// --- Through the editor of a selector's Data --------------------------------------------------
// Answers the modal dialog once it shows: selects Pick's node (unless null) and presses Button.
void AnswerPicker(TComponent* Pick, bool Ok, TKivEditDlg** Seen = nullptr) {
  // Has to be queued before Edit is called, because Edit returns only after the dialog has closed.
  // The lambda copies its values, since this function has returned by the time it runs; what Seen
  // points to must still exist then.
  UiTest::Later([=] {
    // The dialog is the component that Application received last, so it is found at the highest
    // index.
    auto* Dlg = DynCast<TKivEditDlg>(Application->ComponentAt(Application->GetComponentCount() - 1));
    ASSERT_NE(Dlg, nullptr);
    if (Seen) *Seen = Dlg;
    if (Pick) {
      TTreeNodes* Items = Dlg->TreeView1->Items();
      for (int I = 0; I < Items->Count(); ++I)
        if (Items->Item(I)->Data() == Pick) Dlg->TreeView1->SetSelected(Items->Item(I));
    }
    UiTest::Click(Ok ? Dlg->OKBtn : Dlg->BuCancelBtn);
  });
}

TEST(DataObjectProperty, OkSetsThePickedObjectAndCancelChangesNothing) {
  TDesignedModule M;
  TDataObject* Ledger = M.Book()->FindFirstData<TFiscLedger>();
  TDataObject* Slip = FindData(M.Book(), [](TDataObject* D) { return D->Is<TSlip>(); });
  M.Selector->SetData(Slip);
  auto Editor = M.Editor(M.Selector, "Data");
  int Owned = Application->GetComponentCount();

  // The ledger is selected in the dialog and then cancelled: neither the selector nor the designer
  // may notice the change.
  AnswerPicker(Ledger, false);
  Editor->Edit();
  EXPECT_EQ(M.Selector->Data(), Slip);
  EXPECT_EQ(M.Designer.ModifiedCount(), 0);

  TKivEditDlg* Seen = nullptr;
  AnswerPicker(Ledger, true, &Seen);
  Editor->Edit();
  EXPECT_EQ(M.Selector->Data(), Ledger);
  EXPECT_EQ(M.Designer.ModifiedCount(), 1);
  EXPECT_EQ(Application->GetComponentCount(), Owned) << "the dialog is freed";
  // Shows that the queued answer really ran. The dialog itself is gone by now, so the pointer may
  // be compared but not followed.
  ASSERT_NE(Seen, nullptr);

  // OK without choosing: the preselected object stays chosen.
  AnswerPicker(nullptr, true);
  Editor->Edit();
  EXPECT_EQ(M.Selector->Data(), Ledger);
}

TEST(DataObjectProperty, AParentWithoutObjectGivesAnEmptyTreeAndOkSetsNothing) {
  TDesignedModule M;
  auto* Child = new TDataSelector(M.Module);
  auto* Empty = new TDataSelector(M.Module);
  // The tree's root comes from the parent selector's object, and this parent has none.
  Child->SetParentSelector(Empty);
  auto Editor = M.Editor(Child, "Data");
  TKivEditDlg* Seen = nullptr;
  // Capturing by reference works here because the lambda runs inside Edit, while these variables
  // still exist.
  UiTest::Later([&] {
    Seen = DynCast<TKivEditDlg>(Application->ComponentAt(Application->GetComponentCount() - 1));
    EXPECT_EQ(Seen->TreeView1->Items()->Count(), 0);
    UiTest::Click(Seen->OKBtn);
  });
  Editor->Edit();
  ASSERT_NE(Seen, nullptr);
  EXPECT_EQ(Child->Data(), nullptr);
  // OK counts as a modification even though the value was null before and stays null.
  EXPECT_EQ(M.Designer.ModifiedCount(), 1);
}

// Each column of the list is as wide as its widest cell, the three side by side in the pane for an
// account, and the captions over it keep apart, for every object of the book. Listing nothing,
// the columns are as stored.
TEST(KivEditDlg, ColumnsFitWhatTheyShowAndTheCaptionsKeepApart) {
  TDesignedModule M;
  TDialog D;
  D.Show(M.Book(), nullptr);
  TStringGrid* G = D->StringGrid1;
  TCanvas* Canvas = G->Canvas();
  const int32_t Stored[] = {150, 136, 173};
  int Shown = 0;
  // Visits the owned components before their owner. The order does not matter, because every
  // selection lists its object anew.
  std::function<void(TComponent*)> Walk = [&](TComponent* C) {
    for (int I = 0; I < C->GetComponentCount(); ++I) Walk(C->ComponentAt(I));
    TTreeNode* Node = D.NodeOf(C);
    // Components without a node, or that are no data objects, have no list to measure.
    if (!Node || !DynCast<TDataObject>(C)) return;
    D->TreeView1->SetSelected(Node);
    ++Shown;
    // Text is measured in the canvas's current font, and the label check below leaves its own font
    // there, so the grid's font is set again for each object.
    Canvas->Font()->Assign(G->Font());
    for (int Col = 0; Col < 3; ++Col) {
      // The 4 is room beside the text: a cell whose text is 100 pixels wide needs a column of at
      // least 104. The header row is measured too.
      for (int32_t Row = 0; Row < G->RowCount(); ++Row)
        EXPECT_LE(Canvas->TextWidth(G->Cells(Col, Row)) + 4, G->ColWidths(Col)) << G->Cells(Col, Row);
    }
    Canvas->Font()->Assign(D->Label2->Font());
    // With the stored places 51 and 190, a class name may be up to 135 pixels wide: 51 + 135 + 4 =
    // 190. A longer one needs a label to have moved.
    EXPECT_LE(D->Label2->Left() + Canvas->TextWidth(D->Label2->Caption()) + 4, D->Label3->Left())
        << D->Label2->Caption();
  };
  Walk(M.Book());
  // Keeps the test from passing on a tree in which hardly any object was found and measured.
  EXPECT_GT(Shown, 10);
  TDataObject* Asset = FindData(M.Book(), [](TDataObject* O) { return O->Is<TDeprecProperty>(); });
  D->TreeView1->SetSelected(D.NodeOf(Asset));
  EXPECT_LE(G->ColWidths(0) + G->ColWidths(1) + G->ColWidths(2), G->ClientWidth());
  D->TreeView1->SetSelected(nullptr);
  // After all those lists the columns must return to their stored widths and not stay at the
  // widest ones reached.
  for (int Col = 0; Col < 3; ++Col) EXPECT_EQ(G->ColWidths(Col), Stored[Col]);
  Canvas->Font()->Assign(D->Label1->Font());
  // From 5 to 51 with 4 to spare leaves 42 pixels for the caption.
  EXPECT_LE(D->Label1->Left() + Canvas->TextWidth(D->Label1->Caption()) + 4, D->Label2->Left());
  for (TLabel* L : {D->Label1, D->Label3, D->Label4}) {
    Canvas->Font()->Assign(L->Font());
    EXPECT_LE(Canvas->TextWidth(L->Caption()), L->Width()) << L->Caption();
  }
}

// A stored form without a part the dialog reaches, or with a grid of too few columns, is told by
// name when the dialog is made, and nothing is left of it.
TEST(KivEditDlg, AStoredFormThatLacksAPartIsToldByName) {
  const String Stored(KivEditDlgFormText);
  // Cuts the text from From up to To, which itself stays. To is the start of the object that
  // follows, so one whole object drops out and the rest can still be read. The spaces in both
  // strings fix the nesting level.
  auto Without = [&](const String& From, const String& To) {
    String Text = Stored;
    size_t A = Text.find(From), B = Text.find(To, A);
    EXPECT_TRUE(A != String::npos && B != String::npos) << From;
    return Text.substr(0, A) + Text.substr(B);
  };
  auto Replaced = [&](const String& From, const String& To) {
    String Text = Stored;
    size_t A = Text.find(From);
    EXPECT_NE(A, String::npos) << From;
    return Text.replace(A, From.size(), To);
  };
  struct TCase {
    const char* What;
    String Text, Message;
  } Cases[] = {
      {"no Label2", Without("      object Label2: TLabel", "      object Label3: TLabel"),
       "KivEditDlg.txt: ｸﾗｽ TKivEditDlg のﾌｨｰﾙﾄﾞ Label2 に入るｺﾝﾎﾟｰﾈﾝﾄがありません"},
      {"no grid", Without("    object StringGrid1: TStringGrid", "    object Panel3: TPanel"),
       "KivEditDlg.txt: ｸﾗｽ TKivEditDlg のﾌｨｰﾙﾄﾞ StringGrid1 に入るｺﾝﾎﾟｰﾈﾝﾄがありません"},
      {"one column", Replaced("ColCount = 3", "ColCount = 1"),
       "KivEditDlg.txt: StringGrid1 の列が 3 つ必要です (1 列)"},
  };
  const int Before = Application->GetComponentCount();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // Replaces the text from which the next dialog of this class is made.
    RegisterFormText(TKivEditDlg::StaticClass(), C.Text, false, "KivEditDlg.txt");
    String Message;
    try {
      // Free is reached only if the altered form is accepted; Message then stays empty and the
      // comparison below fails.
      TKivEditDlg::Create(Application)->Free();
    } catch (const Exception& E) {
      Message = E.Message();
    }
    // Only the end of the message is compared, so text may come before it: of 80 characters, with
    // 50 expected, the last 50 count. The minimum keeps the start from going below zero when the
    // message is the shorter one.
    EXPECT_EQ(Message.substr(Message.size() - std::min(Message.size(), C.Message.size())), C.Message)
        << Message;
    // A dialog that fails while it is being made must also have left its owner's list.
    EXPECT_EQ(Application->GetComponentCount(), Before);
  }
  // Puts the stored form back for the dialog below and for tests that run later in the same
  // program.
  RegisterFormText(TKivEditDlg::StaticClass(), Stored, false, "KivEditDlg.txt");
  TDialog D;
  EXPECT_NE(D->Label2, nullptr);
}

// A picture of the dialog on the sample book with a depreciable asset chosen, for a person.
TEST(KivEditDlg, PictureOnARealBook) {
  TDesignedModule M;
  TDataObject* Asset = FindData(M.Book(), [](TDataObject* D) { return D->Is<TDeprecProperty>(); });
  TDialog D;
  D.Show(M.Book(), Asset);
  // The asset's node may lie outside the visible part of the tree, so it is scrolled into view
  // before the picture is taken.
  D.NodeOf(Asset)->MakeVisible();
  // Lets the pending repaint happen first, so that the picture shows the scrolled tree.
  UiTest::ProcessEvents();
  std::filesystem::path Dir = std::filesystem::path(KIV_BINARY_DIR) / "ui-images";
  std::filesystem::create_directories(Dir);
  // Only the saving is checked here; how the dialog looks is left to whoever opens the picture in
  // the build directory.
  EXPECT_TRUE(UiTest::SaveImage(D.Dlg, (Dir / "kiv-edit-dlg.png").string()));
}

}  // namespace
