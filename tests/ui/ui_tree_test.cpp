// The tree view's nodes: order and indices, the update bracket, the selection and its hook,
// expanding by one level, read-only texts, as a person sees them in the widget.
#include "UiFixture.h"
#include "platform/ui/TreeView.h"

namespace {

// What a bound tree does: overrides the selection-change hook.
class TWatchedTree : public TCustomTreeView {
  KIV_CLASS(TWatchedTree, TCustomTreeView)
 public:
  explicit TWatchedTree(TComponent* AOwner) : TCustomTreeView(AOwner) {}
  std::vector<String> Changes;

 protected:
  void Change(TTreeNode* Node) override {
    Changes.push_back(Node ? Node->Text() : String("(none)"));
    TCustomTreeView::Change(Node);
  }
};
TClass TWatchedTree::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TWatchedTree>().Build();
  return &Info;
}

class UiTree : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    Form = new TForm(Application);
    Form->SetClientWidth(300);
    Form->SetClientHeight(300);
    Tree = new TWatchedTree(Form);
    Tree->SetParent(Form);
    Tree->SetAlign(alClient);
  }
  void TearDown() override {
    Form->Destroy();
    UiTestBase::TearDown();
  }
  // 資産 ─ 現金 ─ 小口
  //      └ 預金
  // 負債
  void Build() {
    TTreeNodes* N = Tree->Items();
    Assets = N->AddObject(nullptr, "資産", Form);
    Cash = N->AddChild(Assets, "現金");
    Petty = N->AddChild(Cash, "小口");
    Bank = N->AddChildObject(Assets, "預金", Tree);
    Debts = N->Add(Assets, "負債");
  }
  void ClickNode(TTreeNode* Node) {
    TRect R = Node->DisplayRect();
    ASSERT_GT(R.Height(), 0) << Node->Text();
    UiTest::Click(Tree, R.Left + R.Width() / 2, R.Top + R.Height() / 2);
  }
  TForm* Form = nullptr;
  TWatchedTree* Tree = nullptr;
  TTreeNode *Assets = nullptr, *Cash = nullptr, *Petty = nullptr, *Bank = nullptr, *Debts = nullptr;
};

TEST_F(UiTree, NodesStandInTreeOrderWithTheirIndicesAndObjects) {
  Build();
  const struct {
    TTreeNode* Node;
    int Absolute, Index, Level;
    TTreeNode* Parent;
  } Cases[] = {{Assets, 0, 0, 0, nullptr},
               {Cash, 1, 0, 1, Assets},
               {Petty, 2, 0, 2, Cash},
               {Bank, 3, 1, 1, Assets},
               {Debts, 4, 1, 0, nullptr}};
  ASSERT_EQ(Tree->Items()->Count(), 5);
  TTreeNode* Walk = Tree->Items()->GetFirstNode();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Node->Text());
    EXPECT_EQ(C.Node->AbsoluteIndex(), C.Absolute);
    EXPECT_EQ(Tree->Items()->Item(C.Absolute), C.Node);
    EXPECT_EQ(C.Node->Index(), C.Index);
    EXPECT_EQ(C.Node->Level(), C.Level);
    EXPECT_EQ(C.Node->Parent(), C.Parent);
    EXPECT_EQ(Walk, C.Node);
    Walk = Walk->GetNext();
  }
  EXPECT_EQ(Walk, nullptr);
  EXPECT_EQ(Assets->Data(), Form);
  EXPECT_EQ(Bank->Data(), Tree);
  EXPECT_THROW(Tree->Items()->Item(5), EListError);
  // Built before the window, shown once it exists: roots collapsed until expanded one level.
  UiTest::ShowForm(Form);
  EXPECT_EQ(UiTest::TreeRows(Tree), (std::vector<String>{"資産", "負債"}));
  Assets->Expand(false);
  EXPECT_EQ(UiTest::TreeRows(Tree), (std::vector<String>{"資産", "  現金", "  預金", "負債"}));
  EXPECT_FALSE(Cash->Expanded());
}

TEST_F(UiTree, ChangesInsideTheUpdateBracketShowAtItsEnd) {
  UiTest::ShowForm(Form);
  Build();
  Tree->Items()->BeginUpdate();
  Tree->Items()->Clear();
  TTreeNode* Root = Tree->Items()->Add(nullptr, "新しい根");
  Tree->Items()->AddChild(Root, "子");
  Root->Expand(false);
  // Nothing of the rebuild shows while it runs.
  EXPECT_EQ(UiTest::TreeRows(Tree), (std::vector<String>{"資産", "負債"}));
  Tree->Items()->EndUpdate();
  EXPECT_EQ(UiTest::TreeRows(Tree), (std::vector<String>{"新しい根", "  子"}));
  // A node's text changed later shows at once.
  Root->SetText("根");
  EXPECT_EQ(UiTest::TreeRows(Tree)[0], "根");
}

TEST_F(UiTree, TheSelectionHookRunsOnceForEveryMoveOfTheSelection) {
  Build();
  UiTest::ShowForm(Form);
  Assets->Expand(false);
  ClickNode(Bank);
  EXPECT_EQ(Tree->Selected(), Bank);
  ClickNode(Bank);  // no move: no hook
  Tree->SetSelected(Assets);
  Tree->SetSelected(Assets);
  // A handler that refuses keeps the selection where it is.
  Tree->OnChanging = [](TObject*, TTreeNode* N, bool& Allow) { Allow = N->Text() != "負債"; };
  ClickNode(Debts);
  EXPECT_EQ(Tree->Selected(), Assets);
  // The selected node deleted: the selection moves to none.
  Assets->Delete();
  EXPECT_EQ(Tree->Selected(), nullptr);
  EXPECT_EQ(Tree->Changes, (std::vector<String>{"預金", "資産", "(none)"}));
  EXPECT_EQ(UiTest::TreeRows(Tree), (std::vector<String>{"負債"}));
}

TEST_F(UiTree, SelectionMadeBeforeTheWindowShowsOnceItExists) {
  Build();
  Tree->SetSelected(Petty);
  Petty->MakeVisible();
  UiTest::ShowForm(Form);
  EXPECT_EQ(UiTest::TreeRows(Tree), (std::vector<String>{"資産", "  現金", "    小口", "  預金", "負債"}));
  EXPECT_EQ(Tree->Selected(), Petty);
  // Moved with the keyboard, as a person does.
  UiTest::PressKey(Tree, VK_DOWN);
  EXPECT_EQ(Tree->Selected(), Bank);
  EXPECT_EQ(Tree->Changes, (std::vector<String>{"小口", "預金"}));
}

TEST_F(UiTree, ReadOnlyNodeTextsCannotBeEditedInPlace) {
  Build();
  UiTest::ShowForm(Form);
  Tree->SetReadOnly(true);
  UiTest::DoubleClick(Tree, Assets->DisplayRect().Left + 10, Assets->DisplayRect().Top + 5);
  UiTest::PressKeyToFocus(VK_F2);
  UiTest::TypeToFocus("x");
  UiTest::PressKeyToFocus(VK_RETURN);
  EXPECT_EQ(Assets->Text(), "資産");

  Tree->SetReadOnly(false);
  std::vector<String> Edited;
  Tree->OnEdited = [&](TObject*, TTreeNode*, String& S) {
    Edited.push_back(S);
    S += "!";
  };
  Tree->SetSelected(Debts);
  UiTest::PressKey(Tree, VK_F2);
  UiTest::TypeToFocus("借入");
  UiTest::PressKeyToFocus(VK_RETURN);
  EXPECT_EQ(Edited, std::vector<String>{"借入"});
  EXPECT_EQ(Debts->Text(), "借入!");
  EXPECT_EQ(UiTest::TreeRows(Tree).back(), "借入!");
}

TEST_F(UiTree, ATreeFreedWithItsFormOrAloneLeavesNothing) {
  Build();
  UiTest::ShowForm(Form);
  Assets->Expand(true);
  Tree->SetSelected(Petty);
  Tree->Destroy();
  UiTest::ProcessEvents();
  EXPECT_EQ(Form->ControlCount(), 0);
  // Nodes of a tree that never had a window go with it too.
  auto* Other = new TTreeView(Form);
  Other->Items()->AddChild(Other->Items()->Add(nullptr, "a"), "b");
}

}  // namespace
