// The bound tree: its nodes rebuilt from the data at every pass, the child selector following the
// selection, the reselection of its object after a rebuild, the Updating guard (also after an
// error), and what freeing a node's object, the root, the selectors or the whole book leaves.
#include "ControlsFixture.h"

namespace {

// Adds a third level to the fixture's accounts, so the tree under test has a root, two accounts
// and one account below the first of them. Sel1 supplies the root and Sel2 follows or leads the
// selection.
class TreeTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Petty = FiscTest::TTestBook::Account<TFiscProperty>(Cash, "小口現金", "101");
    // As the ledger browser's tree does: accounts only, not their journal lines.
    Sel1->OnFilterItem = [](TObject*, TObject* Data, bool& Accept) {
      // The handler only refuses and leaves Accept alone otherwise, so whatever it does not name
      // is taken. Tests that need other rules replace the handler or clear it.
      if (Data && Data->Is<TAllotNote>()) Accept = false;
    };
  }
  TKivTreeView* MakeTree() {
    auto* Tree = Make<TKivTreeView>("KivTreeView1", nullptr, "DataName");
    Tree->SetBounds(0, 0, 200, 250);
    // The child selector is set before the data selector, since attaching the latter builds the
    // nodes. That first build can then already select the node of Sel2's object, without another
    // pass.
    Tree->SetChildSelector(Sel2);
    Tree->SetDataSelector(Sel1);
    return Tree;
  }
  // The node texts in tree order, each indented by its level.
  static std::vector<String> Texts(TKivTreeView* Tree) {
    std::vector<String> Out;
    // The walk also enters collapsed nodes, so the result is the whole tree and not only what is
    // in view. A node at level 2 gets four spaces in front.
    for (TTreeNode* N = Tree->Items()->GetFirstNode(); N; N = N->GetNext())
      Out.push_back(String(size_t(N->Level()) * 2, ' ') + N->Text());
    return Out;
  }
  static TTreeNode* NodeOf(TKivTreeView* Tree, const TObject* Obj) {
    // The object's address is compared and not followed, so the search also works while a node
    // still refers to a freed object. A rebuild replaces the nodes, so callers look a node up
    // again after each pass instead of keeping it.
    for (TTreeNode* N = Tree->Items()->GetFirstNode(); N; N = N->GetNext())
      if (N->Data() == Obj) return N;
    return nullptr;
  }
  // Clicks a node where the tree shows it, as a person picks it.
  static void ClickNode(TKivTreeView* Tree, TTreeNode* Node) {
    // Each pixel row is asked, 40 pixels from the left, until one belongs to the node. A node
    // inside a collapsed parent or scrolled out of view is therefore not found, and tests expand
    // its parent first.
    for (int32_t Y = 1; Y < Tree->ClientHeight(); ++Y)
      if (Tree->GetNodeAt(40, Y) == Node) {
        UiTest::Click(Tree, 40, Y);
        return;
      }
    // This records a failure but does not stop the test, so the checks after the call still run.
    ADD_FAILURE() << "the node is not shown: " << Node->Text();
  }

  TFiscProperty* Petty = nullptr;
  // What Texts returns for the accounts as SetUp leaves them: the root without indent, its two
  // accounts with two spaces, and petty cash with four.
  const std::vector<String> Book3 = {"資産", "  現金", "    小口現金", "  預金"};
};

TEST_F(TreeTest, ShowsTheSelectorsObjectAndEverythingAcceptedBelowIt) {
  // The line hangs below Cash in the data, so without the filter it would be a fifth node.
  Book->Post(Cash, Book->Profits, Currency(500), FiscTest::Day(2000, 6, 1));  // a line: filtered out
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  EXPECT_EQ(Texts(Tree), Book3);
  // The root is expanded by one level; deeper levels stay collapsed.
  EXPECT_TRUE(Tree->Items()->GetFirstNode()->Expanded());
  EXPECT_FALSE(NodeOf(Tree, Cash)->Expanded());
  // The node of the child selector's object is selected.
  EXPECT_EQ(Tree->Selected(), NodeOf(Tree, Cash));
  // Building the tree selected a node, but the child selector still has the object it had before:
  // here the selection follows the selector.
  EXPECT_EQ(Sel2->Data(), Cash);
  EXPECT_TRUE(Tree->ReadOnly());
  SaveUiImage(Form, "kivtreeview");
}

TEST_F(TreeTest, WithoutASelectorOrAnObjectTheTreeIsEmptyAndTheChildSelectorUntouched) {
  auto* Tree = MakeTree();
  Passes = 0;
  // Clearing the nodes also takes the selection away. That must not pass for a choice of nothing,
  // which would empty Sel2 and run a pass.
  Tree->SetDataSelector(nullptr);
  EXPECT_EQ(Tree->Items()->Count(), 0);
  EXPECT_EQ(Sel2->Data(), Cash);
  EXPECT_EQ(Passes, 0);
  Tree->SetDataSelector(Sel1);
  Passes = 0;
  Sel1->SetData(nullptr);
  EXPECT_EQ(Tree->Items()->Count(), 0);
  EXPECT_EQ(Passes, 1);  // the one SetData ran: the tree selected nothing, so it ran none
}

TEST_F(TreeTest, ATreeWithoutAParentIgnoresPassesUntilItHasOne) {
  // The tree is made by hand instead of by MakeTree, because it has to start without a parent.
  auto* Tree = new TKivTreeView(Form);
  Tree->SetPropertyName("DataName");
  Tree->SetDataSelector(Sel1);
  Sel1->NotifyUpdate();
  EXPECT_EQ(Tree->Items()->Count(), 0);
  // Getting a parent does not build the nodes by itself; they come with the next pass, as the
  // count of 0 after this line shows.
  Tree->SetParent(Form);
  EXPECT_EQ(Tree->Items()->Count(), 0);
  Sel1->NotifyUpdate();
  EXPECT_EQ(Texts(Tree), Book3);
}

TEST_F(TreeTest, SelectingANodeMovesTheChildSelectorAndTheRootSelectsNothing) {
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  std::vector<TTreeNode*> Changed;
  Tree->OnChange = [&](TObject*, TTreeNode* Node) { Changed.push_back(Node); };
  ClickNode(Tree, NodeOf(Tree, Bank));
  EXPECT_EQ(Sel2->Data(), Bank);
  EXPECT_EQ(Tree->Selected(), NodeOf(Tree, Bank));
  // The root node stands for Sel1's own object, yet picking it gives the child selector null and
  // not that object.
  ClickNode(Tree, Tree->Items()->GetFirstNode());
  EXPECT_EQ(Sel2->Data(), nullptr);
  EXPECT_EQ(Changed.size(), 2u);
  // Scrolled so that the node stands first in view, it is picked all the same.
  for (int I = 0; I < 40; ++I)
    FiscTest::TTestBook::Account<TFiscProperty>(Book->Assets, "口座" + IntToStr(I));
  // With forty more accounts the list is far taller than the 250 pixels of the tree, so the End
  // key has to scroll.
  Sel1->NotifyUpdate();
  UiTest::PressKey(Tree, VK_END);
  TTreeNode* Top = Tree->TopItem();
  // The rest of the test means nothing unless the view has moved, so it ends here if the root is
  // still on top.
  ASSERT_NE(Top, Tree->Items()->GetFirstNode());
  ClickNode(Tree, Top);
  EXPECT_EQ(Sel2->Data(), Top->Data());
}

TEST_F(TreeTest, ARejectedObjectGoesWithEverythingBelowIt) {
  // Records the order in which the filter is asked. The root is absent from the expected list: the
  // selector's own object is shown without being put to the filter.
  std::vector<String> Asked;
  Sel1->OnFilterItem = [&](TObject*, TObject* Data, bool& Accept) {
    Asked.push_back(static_cast<TDataObject*>(Data)->DataName());
    if (Data == Cash) Accept = false;
  };
  auto* Tree = MakeTree();
  EXPECT_EQ(Texts(Tree), (std::vector<String>{"資産", "  預金"}));
  EXPECT_EQ(Asked, (std::vector<String>{"現金", "預金"}));  // nothing below the rejected one
}

TEST_F(TreeTest, ARebuildSelectsTheChildSelectorsObjectAgainOrNothing) {
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  // Only Sel2 is told of the move. The tree listens to its child selector too, and the selection
  // reaches petty cash without any call on Sel1.
  Sel2->SetData(Petty);
  TTreeNode* Before = Tree->Selected();
  ASSERT_NE(Before, nullptr);
  EXPECT_EQ(Before->Data(), Petty);
  EXPECT_EQ(Before, NodeOf(Tree, Petty));
  // The selection follows the object into the new nodes.
  Sel1->NotifyUpdate();
  // The node is looked up anew, because the pass replaced the nodes and the one held in Before
  // belongs to the old set.
  EXPECT_EQ(Tree->Selected(), NodeOf(Tree, Petty));
  // An object outside the tree: no node is selected and the child selector keeps it.
  Sel2->SetData(Book->Income);
  // Income lies outside the tree of Assets. Selecting nothing must not be reported back, or the
  // child selector would lose the object it was just given.
  EXPECT_EQ(Tree->Selected(), nullptr);
  EXPECT_EQ(Sel2->Data(), Book->Income);
}

TEST_F(TreeTest, OpenedNodesStayOpenAndTheSelectionInView) {
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  Sel2->SetData(Petty);
  // The rebuilt tree shows the selected node: its parents open.
  EXPECT_TRUE(NodeOf(Tree, Cash)->Expanded());
  EXPECT_TRUE(Tree->Selected()->IsVisible());
  // The selection leaves petty cash here, so that Cash staying open later is due to its remembered
  // state and not to a selected node below it.
  ClickNode(Tree, NodeOf(Tree, Bank));
  FiscTest::TTestBook::Account<TFiscProperty>(Bank, "定期預金");
  // The state is set on a node of the old tree and checked on its successor after the pass, so it
  // must be carried over by object and not by node.
  NodeOf(Tree, Bank)->Expand(false);
  Sel1->NotifyUpdate();
  EXPECT_TRUE(NodeOf(Tree, Cash)->Expanded());
  EXPECT_TRUE(NodeOf(Tree, Bank)->Expanded());
  // With Bank selected nothing below Cash needs to be in view, so the rebuild may leave Cash
  // closed. Were petty cash selected, its parents would be opened again.
  NodeOf(Tree, Cash)->Collapse(false);
  Sel1->NotifyUpdate();
  EXPECT_FALSE(NodeOf(Tree, Cash)->Expanded());
  EXPECT_TRUE(NodeOf(Tree, Bank)->Expanded());
}

TEST_F(TreeTest, WithAnEmptyPathEveryNodeIsEmptyTheRootToo) {
  auto* Tree = MakeTree();
  Tree->SetPropertyName("");
  // The strings are nothing but the indent, two spaces a level, so all four nodes are still in
  // their places.
  EXPECT_EQ(Texts(Tree), (std::vector<String>{"", "  ", "    ", "  "}));
}

TEST_F(TreeTest, OnlyDataObjectsStandForNodes) {
  auto* Plain = new TComponent(Cash);  // owned by an account, but no data object
  std::vector<TObject*> Asked;
  // This handler refuses nothing, so it replaces the fixture's filter without changing the nodes;
  // no journal line exists here. A component that is no data object must be left out before the
  // filter is asked.
  Sel1->OnFilterItem = [&](TObject*, TObject* Data, bool&) { Asked.push_back(Data); };
  auto* Tree = MakeTree();
  EXPECT_EQ(Texts(Tree), Book3);
  EXPECT_EQ(std::count(Asked.begin(), Asked.end(), Plain), 0);
}

TEST_F(TreeTest, WithoutAChildSelectorASelectionOnlyRaisesOnChange) {
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  // Sel2 still exists and still holds Cash; only the tree's link to it is cut, so a click has
  // nowhere to send its object.
  Tree->SetChildSelector(nullptr);
  int Changes = 0;
  Tree->OnChange = [&](TObject*, TTreeNode*) { ++Changes; };
  Passes = 0;
  ClickNode(Tree, NodeOf(Tree, Bank));
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Passes, 0);
  EXPECT_EQ(Sel2->Data(), Cash);
}

TEST_F(TreeTest, AKeystrokeInABoundEditRelabelsTheAccountsNodeInTheSamePass) {
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  auto* Edit = Make<TKivEdit>("KivEdit1", Sel2, "DataName");
  Edit->SetBounds(210, 10, 150, 23);
  auto* Text = Make<TKivText>("KivText1", Sel2, "DataName");
  Text->SetBounds(210, 40, 150, 23);
  std::vector<String> Seen;  // the node's text as each pass starts
  Sel1->OnDataChange = [&](TObject*) { Seen.push_back(NodeOf(Tree, Cash)->Text()); };
  UiTest::TypeText(Edit, "A");
  EXPECT_EQ(NodeOf(Tree, Cash)->Text(), "現金A");
  // The keystroke's pass relabelled it; the second pass is the reselection of the rebuilt node,
  // which sets the child selector's object again as a selection always does.
  EXPECT_EQ(Seen, (std::vector<String>{"現金", "現金A"}));
  EXPECT_EQ(Tree->Selected(), NodeOf(Tree, Cash));
  EXPECT_EQ(Sel2->Data(), Cash);
  EXPECT_EQ(Text->Caption(), "現金A");
  EXPECT_EQ(Edit->Text(), "現金A");
  SaveUiImage(Form, "kivtreeview_relabelled");
  // A rebuild that selects an object the child selector does not have yet still moves it.
  Sel2->SetData(nullptr);
  Tree->SetSelected(NodeOf(Tree, Bank));
  EXPECT_EQ(Sel2->Data(), Bank);
  Seen.clear();
  Sel2->SetData(nullptr);
  EXPECT_EQ(Sel2->Data(), Bank);  // the pass rebuilt the tree, whose selected node was Bank's
  EXPECT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Text->Caption(), "預金");
}

TEST_F(TreeTest, APassThatFindsTheSameObjectsKeepsTheNodesAndRelabelsThem) {
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  auto Nodes = [Tree] {
    std::vector<TTreeNode*> Out;
    for (TTreeNode* N = Tree->Items()->GetFirstNode(); N; N = N->GetNext()) Out.push_back(N);
    return Out;
  };
  const std::vector<TTreeNode*> Before = Nodes();
  NodeOf(Tree, Cash)->Collapse(false);  // the user's own folding stays as it is
  Cash->SetDataName("現金出納");
  Book->Post(Bank, Book->Profits, Currency(100), FiscTest::Day(2000, 6, 1));  // a line: no node
  int PassesBefore = Passes;
  Sel1->NotifyUpdate();
  EXPECT_EQ(Nodes(), Before);
  EXPECT_EQ(Texts(Tree), (std::vector<String>{"資産", "  現金出納", "    小口現金", "  預金"}));
  EXPECT_FALSE(NodeOf(Tree, Cash)->Expanded());
  // The kept node of the child selector's object is selected again, and its pass follows.
  EXPECT_EQ(Tree->Selected(), NodeOf(Tree, Cash));
  EXPECT_EQ(Passes, PassesBefore + 2);
  // Another object in a place, or one more, makes the nodes anew.
  Petty->Destroy();
  Petty = FiscTest::TTestBook::Account<TFiscProperty>(Cash, "小口現金");
  Sel1->NotifyUpdate();
  EXPECT_EQ(Tree->NodeObject(NodeOf(Tree, Petty)), Petty);
  FiscTest::TTestBook::Account<TFiscProperty>(Book->Assets, "普通預金");
  Sel1->NotifyUpdate();
  EXPECT_EQ(Texts(Tree), (std::vector<String>{"資産", "  現金出納", "    小口現金", "  預金", "  普通預金"}));
  EXPECT_EQ(Tree->Selected(), NodeOf(Tree, Cash));
}

TEST_F(TreeTest, AFilterByClassPassesOverAnAccountOfLinesWholeAndSeesWhatComesAmongThem) {
  for (int I = 0; I < 5; ++I) {
    Book->Post(Bank, Book->Profits, Currency(100 + I), FiscTest::Day(2000, 6, 1));
    Book->Post(Cash, Book->Profits, Currency(100 + I), FiscTest::Day(2000, 6, 1));
  }
  int LinesAsked = 0;
  Sel1->OnFilterItem = [&](TObject*, TObject* Data, bool& Accept) {
    if (Data && Data->Is<TAllotNote>()) {
      ++LinesAsked;
      Accept = false;
    }
  };
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  EXPECT_EQ(Texts(Tree), Book3);
  EXPECT_EQ(LinesAsked, 10);
  Sel1->FilterByClass = true;
  LinesAsked = 0;
  Sel1->NotifyUpdate();
  EXPECT_EQ(Texts(Tree), Book3);
  // Cash owns a sub-account beside its lines: each line of it is asked. Bank's once for all.
  EXPECT_EQ(LinesAsked, 5 + 1);
  // An account that comes among Bank's lines is seen at the next pass.
  FiscTest::TTestBook::Account<TFiscProperty>(Bank, "定期預金");
  Book->Post(Bank, Book->Profits, Currency(7), FiscTest::Day(2000, 6, 2));
  Sel1->NotifyUpdate();
  EXPECT_EQ(Texts(Tree), (std::vector<String>{"資産", "  現金", "    小口現金", "  預金", "    定期預金"}));
}

// --- Updating, and errors ------------------------------------------------------------------------
TEST_F(TreeTest, TheTreesOwnSelectionDoesNotRebuildIt) {
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  // A rebuild would put new nodes in place of these, so the unchanged address is the sign that
  // none took place.
  TTreeNode* Root = Tree->Items()->GetFirstNode();
  ClickNode(Tree, NodeOf(Tree, Bank));
  // The pass the selection caused arrived while Updating: the nodes are the same ones.
  EXPECT_EQ(Tree->Items()->GetFirstNode(), Root);
  // The flag must be down again after the selection, or the tree would go on ignoring passes.
  EXPECT_FALSE(Tree->Updating());
}

TEST_F(TreeTest, AnErrorEndsTheRebuildAndTheTreeFollowsTheNextPass) {
  // A journal line without slip has no date: reading it raises.
  Sel1->OnFilterItem = nullptr;
  auto* Tree = MakeTree();
  Tree->SetPropertyName("Date");
  ASSERT_EQ(Tree->Items()->Count(), 4);
  // The line without slip hangs below Bank, the last account, so the rebuild has most of the tree
  // in place when reading its date raises.
  auto* Loose = new TAllotNote(Bank);
  TSlip* Slip = Book->NewSlip(FiscTest::Day(2000, 3, 1));
  auto* Kept = FiscTest::TTestBook::Line(Cash, Slip, dcDebtor, Currency(100));
  // The error leaves NotifyUpdate and reaches the caller. The tree must lower its flag on the way
  // out, or the later pass could not rebuild it.
  EXPECT_THROW(Sel1->NotifyUpdate(), EFiscError);
  EXPECT_FALSE(Tree->Updating());
  // The nodes built up to the error stay: the root, cash with petty cash and its line, the bank.
  EXPECT_EQ(Tree->Items()->Count(), 5);
  // The nodes in order are the root, Cash, petty cash, this line and Bank, numbered from 0, so the
  // line is item 3.
  EXPECT_EQ(Tree->Items()->Item(3)->Data(), Kept);
  Loose->SetSlip(Slip);
  Sel1->NotifyUpdate();
  // With a slip the line has a date and the rebuild runs to its end. The line becomes the sixth
  // node, item 5, behind Bank.
  EXPECT_EQ(Tree->Items()->Count(), 6);
  EXPECT_EQ(Tree->Items()->Item(5)->Data(), Loose);
}

TEST_F(TreeTest, AnErrorInThePassOfASelectionReachesItsCallerAndTheTreeGoesOn) {
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  // Only the move to Bank raises, so the later move to petty cash can show that the tree still
  // works after the error.
  Sel2->OnDataChange = [this](TObject*) {
    if (Sel2->Data() == Bank) throw EFiscError("raised");
  };
  // A selection made in code lets the error through to whoever made it, unlike a click, whose
  // error ends up in Errors.
  EXPECT_THROW(Tree->SetSelected(NodeOf(Tree, Bank)), EFiscError);
  EXPECT_FALSE(Tree->Updating());
  // Clicked, the error goes to the application's error handler.
  NodeOf(Tree, Cash)->Expand(false);
  ClickNode(Tree, NodeOf(Tree, Petty));
  EXPECT_EQ(Sel2->Data(), Petty);
  Sel2->OnDataChange = nullptr;
  Cash->SetDataName("現金出納");
  Sel1->NotifyUpdate();
  EXPECT_EQ(NodeOf(Tree, Cash)->Text(), "現金出納");
  // Still empty, because the error of SetSelected was caught by the test and did not pass through
  // the application's handler.
  EXPECT_TRUE(Errors.empty());
  Sel2->OnDataChange = [](TObject*) { throw EFiscError("raised"); };
  ClickNode(Tree, NodeOf(Tree, Bank));
  EXPECT_EQ(Errors, (std::vector<String>{"raised"}));
  EXPECT_FALSE(Tree->Updating());
}

// --- Freed objects, trees and selectors ----------------------------------------------------------
TEST_F(TreeTest, ANodesObjectFreedWithoutAPassIsNeverSelected) {
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  // The node is kept by hand, since no pass follows and the tree still shows it when its object is
  // gone.
  TTreeNode* BankNode = NodeOf(Tree, Bank);
  Bank->Destroy();
  Bank = nullptr;
  EXPECT_EQ(Tree->NodeObject(BankNode), nullptr);
  EXPECT_EQ(Tree->NodeObject(NodeOf(Tree, Petty)), Petty);
  // The node is clicked while it refers to freed memory. The tree has to find out that the object
  // no longer exists without touching it, and then selects nothing.
  ClickNode(Tree, BankNode);
  EXPECT_EQ(Sel2->Data(), nullptr);
  // Objects that moved in their owner's list are still found.
  Petty->Destroy();
  auto* Later = FiscTest::TTestBook::Account<TFiscProperty>(Book->Assets, "普通預金");
  Sel1->NotifyUpdate();
  // The first account moves behind the second after the nodes were built, so a place remembered
  // from the build would now lead to the wrong object. Both nodes must still find their own.
  Book->Assets->GetComponent(0)->SetComponentIndex(1);
  EXPECT_EQ(Tree->NodeObject(NodeOf(Tree, Later)), Later);
  EXPECT_EQ(Tree->NodeObject(NodeOf(Tree, Cash)), Cash);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(TreeTest, TheRootOrTheWholeBookFreedEmptiesTheTree) {
  for (bool WholeBook : {false, true}) {
    SCOPED_TRACE(WholeBook ? "the book" : "the root");
    TearDown();
    SetUp();
    UiTest::ShowForm(Form);
    auto* Tree = MakeTree();
    // The tree must be full first, or the count of 0 after the freeing would prove nothing.
    ASSERT_EQ(Tree->Items()->Count(), 4);
    if (WholeBook) {
      FreeBook();
    } else {
      Book->Assets->Destroy();
      Book->Assets = nullptr;
    }
    EXPECT_EQ(Tree->Items()->Count(), 0);
    // A pass with the root gone must not bring the nodes back or reach for the old root.
    Sel1->NotifyUpdate();
    EXPECT_EQ(Tree->Items()->Count(), 0);
    UiTest::ProcessEvents();
  }
}

TEST_F(TreeTest, AHandlerThatFreesTheTreeOrItsRootMidwayIsSafe) {
  struct TCase {
    const char* What;
    bool FreeTree;  // else the root
    bool InFilter;  // else in the pass of a selection
  };
  const TCase Cases[] = {{"the tree, by a filter", true, true},
                         {"the root, by a filter", false, true},
                         {"the tree, in a selection's pass", true, false},
                         {"the root, in a selection's pass", false, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TearDown();
    SetUp();
    UiTest::ShowForm(Form);
    // The pointer is declared as a plain variable because the handlers capture it by reference and
    // set it to null when they free the tree.
    TKivTreeView* Tree = MakeTree();
    std::vector<TTreeNode*> Changed;
    Tree->OnChange = [&](TObject*, TTreeNode* Node) { Changed.push_back(Node); };
    // The strike is meant to happen once a round. Freeing things can run the same handler again,
    // so the flag is lowered before anything is freed.
    bool Armed = true;
    auto Strike = [&] {
      if (!Armed) return;
      Armed = false;
      if (C.FreeTree) {
        Tree->Destroy();
        Tree = nullptr;
      } else {
        Book->Assets->Destroy();
        Book->Assets = nullptr;
      }
    };
    if (C.InFilter) {
      Sel1->OnFilterItem = [&](TObject*, TObject* Data, bool&) {
        // Bank comes after Cash and petty cash, so the strike falls in the middle of a rebuild
        // that has already made nodes.
        if (Data == Bank) Strike();
      };
      Sel1->NotifyUpdate();
    } else {
      Sel2->OnDataChange = [&](TObject*) {
        // The click has moved the child selector to Bank and its pass is running, so the tree or
        // its root goes while the tree's selection code is still on the stack.
        if (Sel2->Data() == Bank) Strike();
      };
      ClickNode(Tree, NodeOf(Tree, Bank));
    }
    // The flag shows that the handler was reached; otherwise the round would pass without having
    // tried anything.
    EXPECT_FALSE(Armed);
    // Only the rounds that free the root still have a tree to look at.
    if (Tree) {
      EXPECT_EQ(Tree->Items()->Count(), 0);
      EXPECT_FALSE(Tree->Updating());
      for (TTreeNode* N : Changed) EXPECT_EQ(N, nullptr);  // no node that went is handed on
    }
    UiTest::ProcessEvents();
    EXPECT_TRUE(Errors.empty());
  }
}

TEST_F(TreeTest, FreedSelectorsDetach) {
  UiTest::ShowForm(Form);
  auto* Tree = MakeTree();
  int Changes = 0;
  Tree->OnChange = [&](TObject*, TTreeNode*) { ++Changes; };
  Sel2->Destroy();
  Sel2 = nullptr;
  // The tree drops its link when the selector goes, so the click below raises OnChange and does
  // not reach the freed selector.
  EXPECT_EQ(Tree->ChildSelector(), nullptr);
  ClickNode(Tree, NodeOf(Tree, Bank));
  EXPECT_EQ(Changes, 1);
  Sel1->Destroy();
  Sel1 = nullptr;
  EXPECT_EQ(Tree->DataSelector(), nullptr);
  // Without its data selector the tree has no source for its nodes and empties itself at once.
  EXPECT_EQ(Tree->Items()->Count(), 0);
}

TEST_F(TreeTest, EveryOrderOfTeardownIsSafe) {
  TKivTreeView* Tree = nullptr;
  EveryOrderOfTeardown(
      [&] {
        Tree = MakeTree();
        // Petty cash lies below Cash and can only be clicked once Cash is open.
        NodeOf(Tree, Cash)->Expand(false);
        ClickNode(Tree, NodeOf(Tree, Petty));
      },
      [&] {
        // How much is left depends on the order being tried, so this step checks before it touches
        // anything. Once the form is gone the tree is not used either.
        if (!Form) return;
        // In a full tree this selects the second node, Cash. When the tree is already empty there
        // is no first node, and the selection is set to nothing instead.
        Tree->SetSelected(Tree->Items()->GetFirstNode() ? Tree->Items()->GetFirstNode()->GetNext() : nullptr);
        if (Sel1) Sel1->NotifyUpdate();
      });
}

// --- Published properties and stored forms -------------------------------------------------------
TEST_F(TreeTest, PublishedPropertiesComeInTheirOrder) {
  // The order counts as much as the names, since the vectors are compared element by element.
  // ChildSelector stands directly behind DataSelector, and ReadOnly is published although this
  // tree starts with it on.
  const std::vector<String> Expected = {"Align",
                                        "Color",
                                        "DataSelector",
                                        "ChildSelector",
                                        "DragCursor",
                                        "DragMode",
                                        "Enabled",
                                        "Font",
                                        "ParentColor",
                                        "ParentFont",
                                        "ParentShowHint",
                                        "PopupMenu",
                                        "PropertyName",
                                        "ShowHint",
                                        "Visible",
                                        "ShowButtons",
                                        "BorderStyle",
                                        "ShowLines",
                                        "ShowRoot",
                                        "ReadOnly",
                                        "RightClickSelect",
                                        "HideSelection",
                                        "Indent",
                                        "OnClick",
                                        "OnDblClick",
                                        "OnDragDrop",
                                        "OnDragOver",
                                        "OnEndDrag",
                                        "OnMouseDown",
                                        "OnMouseMove",
                                        "OnMouseUp",
                                        "OnStartDrag",
                                        "OnEditing",
                                        "OnEdited",
                                        "OnExpanding",
                                        "OnExpanded",
                                        "OnCollapsing",
                                        "OnCompare",
                                        "OnCollapsed",
                                        "OnChanging",
                                        "OnChange",
                                        "OnDeletion",
                                        "OnGetImageIndex",
                                        "OnGetSelectedIndex",
                                        "ParentCtl3D",
                                        "Ctl3D",
                                        "SortType",
                                        "TabOrder",
                                        "TabStop",
                                        "OnEnter",
                                        "OnExit",
                                        "OnKeyDown",
                                        "OnKeyPress",
                                        "OnKeyUp",
                                        "Images",
                                        "StateImages"};
  EXPECT_EQ(PublishedNames(TKivTreeView::StaticClass()), Expected);
}

// Gives the reader a field for the tree. The object's name in the stored text must match the
// string under which the field is registered.
class TTreeForm : public TForm {
  KIV_CLASS(TTreeForm, TForm)
 public:
  explicit TTreeForm(TComponent* AOwner) : TForm(AOwner) {}
  TKivTreeView* KivTreeView1 = nullptr;
};
TClass TTreeForm::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TTreeForm>().Field("KivTreeView1", &TTreeForm::KivTreeView1).Build();
  return &Info;
}

// The text has no ReadOnly line, so the tree has to keep its own default of true. HideSelection is
// stored as False and checked after reading, as are both selector references.
const char* const TreeFormText = R"(object TreeForm1: TTreeForm
  Left = 0
  Top = 0
  Width = 300
  Height = 380
  object KivTreeView1: TKivTreeView
    Left = 0
    Top = 0
    Width = 239
    Height = 351
    Align = alLeft
    DataSelector = Module1.DataSelector1
    ChildSelector = Module1.DataSelector2
    ParentColor = False
    PropertyName = 'DataName'
    HideSelection = False
    Indent = 19
    TabOrder = 0
  end
end
)";

TEST_F(TreeTest, AStoredFormBuildsTheTreeAtRunTimeAndInDesignState) {
  for (bool Designing : {false, true}) {
    SCOPED_TRACE(Designing ? "design state" : "run time");
    auto* F = new TTreeForm(Application);
    if (Designing) F->SetDesigning(true);
    ReadComponentText(F, TreeFormText);
    ASSERT_NE(F->KivTreeView1, nullptr);
    TKivTreeView* Tree = F->KivTreeView1;
    EXPECT_EQ(Tree->ChildSelector(), Sel2);
    // No pass is run by the test after reading, so the nodes come from resolving the stored
    // references. The same list is expected in both states: in design state the tree shows data as
    // well.
    EXPECT_EQ(Texts(Tree), Book3);
    EXPECT_FALSE(Tree->HideSelection());
    EXPECT_TRUE(Tree->ReadOnly());
    String Written = WriteComponentText(F);
    EXPECT_EQ(Written.find("ReadOnly"), String::npos) << Written;  // true is the default
    EXPECT_NE(Written.find("ChildSelector = Module1.DataSelector2"), String::npos) << Written;
    // The form is owned by the application and not by the fixture's form, so each round frees its
    // own.
    F->Destroy();
  }
}

}  // namespace
