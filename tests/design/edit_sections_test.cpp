// The PropertyName of an editing grid's section offers the paths of its rows, which is where its
// cells are edited; a bound grid's column keeps offering those of the object the rows come from.
#include <algorithm>

#include "controls/KivControls.h"
#include "tests/design/DesignFixture.h"

using namespace designtest;

namespace {

bool Has(const std::vector<String>& L, const String& S) {
  return std::find(L.begin(), L.end(), S) != L.end();
}

TEST(PropNameProperty, AnEditingGridsSectionOffersThePathsOfItsFirstRow) {
  TDesignedModule M;
  TDataObject* Account = FindData(M.Book(), [](TDataObject* D) {
    return D->Is<TFiscSubject>() && D->GetDataCount() > 0 && D->GetDatas(0)->Is<TAllotNote>();
  });
  ASSERT_NE(Account, nullptr);
  M.Selector->SetData(Account);
  auto* Grid = new TKivEditGrid(M.Module);
  TPersistent* Section = Grid->ColSections()->Add();
  auto Editor = M.Editor(Section, "PropertyName");
  ASSERT_EQ(Editor->ClassName(), "TPropNameProperty");
  EXPECT_TRUE(ValuesOf(*Editor).empty()) << "a grid without selector";
  Grid->SetDataSelector(M.Selector);
  std::vector<String> Paths = ValuesOf(*Editor);
  for (const char* P : {"V", "DrCr", "Slip.Summary", "Slip.Date"}) EXPECT_TRUE(Has(Paths, P)) << P;
  // Without rows it falls back to the object the rows would come from.
  M.Selector->SetData(M.Book());
  Grid->SetRowSource(rsReferrers);
  Paths = ValuesOf(*Editor);
  EXPECT_TRUE(Has(Paths, "Year"));
}

}  // namespace
