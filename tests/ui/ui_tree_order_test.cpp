// The tree's node indices against a walk of the nodes: each node's place among its siblings and
// in tree order, the node at a place, and the next node, after nodes are added at the end and in
// the middle and removed from anywhere.
#include <random>

#include "UiFixture.h"
#include "platform/ui/TreeView.h"

namespace {
// Tree order by walking the children, as the indices must give it.
void Walk(const std::vector<TTreeNode*>& Level, std::vector<TTreeNode*>& Out) {
  for (TTreeNode* N : Level) {
    Out.push_back(N);
    std::vector<TTreeNode*> Children;
    for (int I = 0; I < N->Count(); ++I) Children.push_back(N->Item(I));
    Walk(Children, Out);
  }
}

void ExpectConsistent(TTreeNodes* Items) {
  std::vector<TTreeNode*> Roots;
  for (TTreeNode* N = Items->GetFirstNode(); N; N = N->GetNextSibling()) Roots.push_back(N);
  ASSERT_EQ(int(Roots.size()), Items->RootCount());
  std::vector<TTreeNode*> Order;
  Walk(Roots, Order);
  ASSERT_EQ(int(Order.size()), Items->Count());
  for (size_t I = 0; I < Order.size(); ++I) {
    TTreeNode* N = Order[I];
    ASSERT_EQ(N->AbsoluteIndex(), int(I)) << N->Text();
    ASSERT_EQ(Items->Item(int(I)), N) << N->Text();
    ASSERT_EQ(N->GetNext(), I + 1 < Order.size() ? Order[I + 1] : nullptr) << N->Text();
    TTreeNode* P = N->Parent();
    int Index = N->Index();
    ASSERT_EQ(P ? P->Item(Index) : Roots[size_t(Index)], N) << N->Text();
    int Siblings = P ? P->Count() : int(Roots.size());
    ASSERT_EQ(N->GetNextSibling(),
              Index + 1 < Siblings ? (P ? P->Item(Index + 1) : Roots[size_t(Index + 1)]) : nullptr);
    ASSERT_EQ(N->GetPrevSibling(), Index > 0 ? (P ? P->Item(Index - 1) : Roots[size_t(Index - 1)]) : nullptr);
  }
}
}  // namespace

TEST_F(UiTestBase, TreeIndicesFollowEveryAdditionAndRemoval) {
  auto* Form = new TForm(Application);
  auto* Tree = new TTreeView(Form);
  Tree->SetParent(Form);
  TTreeNodes* Items = Tree->Items();
  std::mt19937 Rng(7);
  std::vector<TTreeNode*> All;
  int Made = 0;
  for (int Step = 0; Step < 600; ++Step) {
    unsigned Roll = Rng() % 10;
    if (All.empty() || Roll < 2) {
      All.push_back(Items->Add(nullptr, "r" + IntToStr(Made++)));
    } else if (Roll < 7) {
      // A child of any node: at the end of the order or in its middle.
      All.push_back(Items->AddChild(All[Rng() % All.size()], "c" + IntToStr(Made++)));
    } else {
      TTreeNode* Gone = All[Rng() % All.size()];
      std::vector<TTreeNode*> Below;
      Walk({Gone}, Below);
      for (TTreeNode* B : Below) All.erase(std::find(All.begin(), All.end(), B));
      Gone->Delete();
    }
    // Asked for now and then, so that both a laid-out order and one laid out anew are checked.
    if (Step % 7 == 0) ExpectConsistent(Items);
  }
  ExpectConsistent(Items);
  Items->Clear();
  EXPECT_EQ(Items->Count(), 0);
  EXPECT_THROW(Items->Item(0), Exception);
  Items->Add(nullptr, "again");
  ExpectConsistent(Items);
  Form->Destroy();
}
