// The list of property paths that every PropertyName offers: the paths of the selector's current
// object in declaration order, through the objects it refers to, never Name or events.
#include <algorithm>

#include "controls/KivCtrls.h"
#include "controls/KivGrid.h"
#include "tests/design/DesignFixture.h"
#include "tests/design/DesignProbes.h"

using namespace designtest;

namespace {

// Checks which property paths the PropertyName editor offers for a text, an edit, a tree view and
// a grid column, and how the walk behind them treats nested, empty and circular references. Most
// tests take an object from the sample book, put it in a selector, connect a control to that
// selector and read the editor's values. The last test calls the walk directly on probe nodes,
// where the whole list can be compared. Editors are kept while the selector or its object changes,
// so the tests rely on the list being worked out anew at each request.
bool Has(const std::vector<String>& L, const String& S) {
  return std::find(L.begin(), L.end(), S) != L.end();
}
// A path that is not in the list gives the list's size, so it ranks after every path that is
// there.
ptrdiff_t At(const std::vector<String>& L, const String& S) {
  return std::find(L.begin(), L.end(), S) - L.begin();
}

TEST(PropNameProperty, OffersThePathsOfAJournalLineOfARealBook) {
  TDesignedModule M;
  ASSERT_NE(M.Book(), nullptr);
  // The type test stands before the cast, so objects of other classes never reach the Slip call.
  auto* Line = static_cast<TAllotNote*>(FindData(
      M.Book(), [](TDataObject* D) { return D->Is<TAllotNote>() && static_cast<TAllotNote*>(D)->Slip(); }));
  ASSERT_NE(Line, nullptr);
  M.Selector->SetData(Line);
  auto* Text = new TKivText(M.Module);
  Text->SetDataSelector(M.Selector);
  auto Editor = M.Editor(Text, "PropertyName");
  ASSERT_EQ(Editor->ClassName(), "TPropNameProperty");
  EXPECT_EQ(Editor->GetAttributes(), TPropertyAttributes{paValueList});

  std::vector<String> Paths = ValuesOf(*Editor);
  // The object's own paths first, ancestors' properties before its own, then the nested ones in
  // the order of the properties that hold them.
  ASSERT_GE(Paths.size(), 4u);
  EXPECT_EQ(std::vector<String>(Paths.begin(), Paths.begin() + 4),
            (std::vector<String>{"Tag", "OID", "Fixed", "DataName"}));
  // Only some of the paths are required here, so the checks hold if the classes publish more.
  for (const char* P : {"Value", "DrCr", "V", "Slip.Summary", "Slip.Date", "Slip.SlipNo", "Subject.DataName",
                        "Subject.Value", "Subject.Code"})
    EXPECT_TRUE(Has(Paths, P)) << P;
  EXPECT_LT(At(Paths, "DataName"), At(Paths, "Value"));
  EXPECT_LT(At(Paths, "Value"), At(Paths, "Slip.Tag"));
  EXPECT_LT(At(Paths, "Slip.Summary"), At(Paths, "Subject.Tag"));
  for (const String& P : Paths) {
    SCOPED_TRACE(P);
    // Takes the last part of the path: "Slip.Summary" gives "Summary". Without a dot rfind returns
    // npos, and npos + 1 wraps to 0, so "Tag" is compared whole.
    EXPECT_NE(P.substr(P.rfind('.') + 1), "Name");
    EXPECT_NE(P.back(), '.');
    EXPECT_FALSE(Has(Paths, P + ".Tag")) << "an object-valued property is offered only through its paths";
  }
  EXPECT_FALSE(Has(Paths, "Slip"));
  EXPECT_FALSE(Has(Paths, "Subject"));
  EXPECT_EQ(std::count(Paths.begin(), Paths.end(), "Slip.Summary"), 1);

  // A line without slip: the slip's paths go, everything else stays as it was.
  auto* Loose = new TAllotNote(Line->Owner());
  // The editor is the one made for Line; only the selector's object changes, and the next request
  // must follow it.
  M.Selector->SetData(Loose);
  std::vector<String> Without = ValuesOf(*Editor);
  std::vector<String> Expected = Paths;
  // Searching backwards from position 0 can match only at the start, so this drops "Slip.Date" but
  // keeps the Subject paths and anything with "Slip." further in.
  std::erase_if(Expected, [](const String& P) { return P.rfind("Slip.", 0) == 0; });
  EXPECT_EQ(Without, Expected);
}

TEST(PropNameProperty, OffersNothingWithoutSelectorOrObject) {
  TDesignedModule M;
  auto* Edit = new TKivEdit(M.Module);
  auto Editor = M.Editor(Edit, "PropertyName");
  EXPECT_TRUE(ValuesOf(*Editor).empty());  // no selector
  auto* Empty = new TDataSelector(M.Module);
  Edit->SetDataSelector(Empty);
  EXPECT_TRUE(ValuesOf(*Editor).empty());  // a selector without object
  // A root selector serves as a data selector too; its current object is the whole book.
  Edit->SetDataSelector(M.Root);
  EXPECT_EQ(ValuesOf(*Editor).front(), "Tag");  // the book itself
}

TEST(PropNameProperty, TheTreeViewOffersItsDataSelectorsPathsNotItsChildSelectors) {
  TDesignedModule M;
  TDataObject* Account = FindData(M.Book(), [](TDataObject* D) {
    // The count is tested before GetDatas(0), which needs at least one child.
    return D->Is<TFiscSubject>() && D->GetDataCount() && D->GetDatas(0)->Is<TAllotNote>();
  });
  ASSERT_NE(Account, nullptr);
  M.Selector->SetData(Account);
  auto* Child = new TDataSelector(M.Module);
  Child->SetParentSelector(M.Selector);
  // Parent and child selectors hold objects of different classes, so the offered paths tell which
  // one the editor asked: Code comes from the account, Slip.Summary from the line.
  Child->SetData(Account->GetDatas(0));  // a journal line
  auto* Tree = new TKivTreeView(M.Module);
  Tree->SetDataSelector(M.Selector);
  Tree->SetChildSelector(Child);
  auto Editor = M.Editor(Tree, "PropertyName");
  ASSERT_EQ(Editor->ClassName(), "TPropNameProperty");
  std::vector<String> Paths = ValuesOf(*Editor);
  EXPECT_TRUE(Has(Paths, "Code"));
  EXPECT_FALSE(Has(Paths, "Slip.Summary")) << "the child selector's line is not what the tree shows";
}

TEST(PropNameProperty, AGridColumnOffersThePathsOfTheObjectWhoseChildrenAreTheRows) {
  TDesignedModule M;
  TDataObject* Account =
      FindData(M.Book(), [](TDataObject* D) { return D->Is<TFiscSubject>() && D->GetDataCount() > 0; });
  ASSERT_NE(Account, nullptr);
  M.Selector->SetData(Account);
  auto* Grid = new TKivGrid(M.Module);
  TPersistent* Column = Grid->ColSections()->Add();
  auto Editor = M.Editor(Column, "PropertyName");
  ASSERT_EQ(Editor->ClassName(), "TPropNameProperty");
  EXPECT_TRUE(ValuesOf(*Editor).empty()) << "a grid without selector";
  // The column's editor was made before the grid had a selector, so it has to reach the selector
  // through the grid at each request.
  Grid->SetDataSelector(M.Selector);
  std::vector<String> Paths = ValuesOf(*Editor);
  EXPECT_TRUE(Has(Paths, "Code"));
  EXPECT_TRUE(Has(Paths, "DrValue"));
  EXPECT_FALSE(Has(Paths, "Slip.Summary")) << "the rows' paths are typed by hand";
}

TEST(PropNameProperty, NamesEventsEmptyReferencesAndCycles) {
  auto* A = new TProbeNode(nullptr);
  auto* B = new TProbeNode(A);
  std::vector<String> Paths;
  // Starts from an empty prefix and clears the list first, so each comparison sees one complete
  // walk. No designer, selector or control takes part.
  auto Collect = [&] {
    Paths.clear();
    TPropNameProperty::AddPropertyNames(A, "", [&](const String& P) { Paths.push_back(P); });
  };
  const std::vector<String> Own = {"Tag", "OID", "Fixed", "DataName"};
  auto With = [&](std::initializer_list<std::vector<String>> Parts) {
    std::vector<String> R;
    for (const auto& P : Parts) R.insert(R.end(), P.begin(), P.end());
    return R;
  };
  Collect();
  // Next and Other are still null and add nothing, not even their own names. Settings appears only
  // through its nested Rate.
  EXPECT_EQ(Paths, With({Own, {"Settings.Rate", "Memo"}}));

  A->Next = B;  // a reference into another object
  Collect();
  // B's six paths are inserted where Next stands, after the four own ones and before
  // Settings.Rate: 4 + 6 + 2 = 12. B's own Next is null and adds nothing.
  EXPECT_EQ(Paths, With({Own,
                         {"Next.Tag", "Next.OID", "Next.Fixed", "Next.DataName", "Next.Settings.Rate",
                          "Next.Memo", "Settings.Rate", "Memo"}}));

  B->Next = A;   // a cycle: the way back is offered nothing
  A->Other = A;  // and so is a reference to itself
  Collect();
  // The same twelve paths as before the cycle: A is already being walked when B.Next and A.Other
  // lead back to it, so neither adds a path and the walk ends.
  EXPECT_EQ(Paths, With({Own,
                         {"Next.Tag", "Next.OID", "Next.Fixed", "Next.DataName", "Next.Settings.Rate",
                          "Next.Memo", "Settings.Rate", "Memo"}}));
  // B was made with A as its owner and goes with it, so its reference back is cleared before A is
  // destroyed.
  B->Next = nullptr;
  A->Destroy();
}

}  // namespace
