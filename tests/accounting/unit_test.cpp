// Start and stop of the accounting units: the classes known by name, the subject kinds in order,
// the two constraints in force, and a second start refused by the registry.
#include <gtest/gtest.h>

#include "FiscTestBook.h"

using namespace FiscTest;

namespace {

// The classes that FiscCls registers. The cost classes have a list of their own because their unit
// starts and stops separately.
const char* const FiscClassNames[] = {
    "TAccountBook", "TSubjectRefList", "TSubjectRefContainer", "TAllotNote",          "TSlip",
    "TSlipFolder",  "TFiscSubject",    "TFiscProperty",        "TFiscLoss",           "TFiscDebt",
    "TFiscCapital", "TFiscProfit",     "TFiscIncome",          "TFiscPrivateCapital", "TFiscLedger",
};
const char* const CostsClassNames[] = {"TInventorySlip", "TInventoryProperty", "TBuyingCost", "TConsumption"};

String SubjectKinds() {
  String All;
  for (TClass C : *SubjectClassList) All += C->ClassName + " ";
  return All;
}

class FiscUnit : public ::testing::Test {
 protected:
  // A test that stopped the units leaves the list null, and only then are they started again,
  // since a second start throws. FiscCls goes first because it creates the list in which Costs
  // registers its kinds.
  void TearDown() override {
    if (!SubjectClassList) {
      FiscCls::Initialize();
      Costs::Initialize();
    }
  }
};

TEST_F(FiscUnit, StopForgetsTheClassesAndStartBringsThemBack) {
  // The units stop in the reverse order of their start: Costs first, while the subject list still
  // exists.
  Costs::Finalize();
  for (const char* Name : CostsClassNames) EXPECT_EQ(GetClass(Name), nullptr) << Name;
  FiscCls::Finalize();
  EXPECT_EQ(SubjectClassList, nullptr);
  for (const char* Name : FiscClassNames) {
    // GetClass answers null for an unknown name, whereas FindClass throws.
    EXPECT_EQ(GetClass(Name), nullptr) << Name;
    EXPECT_THROW(FindClass(Name), EClassNotFound) << Name;
  }
  // The constraints stay registered.
  EXPECT_EQ(GetCtType(nullptr, GetPropInfo(TAllotNote::StaticClass(), "Slip")), ctDenyDelete);

  FiscCls::Initialize();
  // Compared in full before Costs starts, so exactly these nine kinds come from FiscCls.
  EXPECT_EQ(SubjectKinds(),
            "TFiscSubject TFiscProperty TFiscLoss TFiscDebt TFiscCapital TFiscProfit TFiscIncome "
            "TFiscPrivateCapital TFiscLedger ");
  for (const char* Name : FiscClassNames) {
    // An assertion that ends the test, because the next line dereferences the result.
    ASSERT_NE(GetClass(Name), nullptr) << Name;
    EXPECT_EQ(GetClass(Name)->ClassName, Name);
    EXPECT_GE(DataClassList->IndexOf(GetClass(Name)), 0) << Name;
  }
  Costs::Initialize();
  // The cost kinds are appended behind the ledger, which keeps the order of the earlier ones.
  EXPECT_TRUE(SubjectKinds().ends_with("TFiscLedger TInventoryProperty TBuyingCost TConsumption "))
      << SubjectKinds();
  for (const char* Name : CostsClassNames) EXPECT_NE(GetClass(Name), nullptr) << Name;
  // A restart registers no second copy of the constraints.
  int Count = 0;
  // Counts the constraints declared for the journal line. The stop left one in place, so a start
  // that added it again would give 2.
  for (int I = 0; I < ConstraintList->GetComponentCount(); ++I)
    if (static_cast<TConstraint*>(ConstraintList->ComponentAt(I))->DataClass() == TAllotNote::StaticClass())
      ++Count;
  EXPECT_EQ(Count, 1);
}

TEST_F(FiscUnit, ASecondStartIsRefusedByTheRegistry) {
  // The two units are refused by different registries, hence the two exception types: the data
  // classes by name, the cost kinds by the subject list.
  EXPECT_EQ(ErrorOf<EDataObjectError>([] { FiscCls::Initialize(); }), "TAccountBookは既に登録されています");
  EXPECT_EQ(ErrorOf<EFiscSubjectError>([] { Costs::Initialize(); }), "TInventoryPropertyの二重登録");
}

TEST_F(FiscUnit, ConstraintsAreInForceAfterStart) {
  RestartAccountingUnits();
  TTestBook B;
  auto* Cash = TTestBook::Account<TFiscProperty>(B.Assets, "現金");
  auto* Bank = TTestBook::Account<TFiscProperty>(B.Assets, "預金");
  TSlip* S = B.Post(Cash, Bank, 10, Day(2000, 1, 1));
  // The qualified call runs TDataObject's own Free. The slip's lines still refer to it through
  // Slip, whose constraint is ctDenyDelete, so the deletion is refused.
  EXPECT_THROW(S->TDataObject::Free(), EDataObjectError);
  auto* List = new TSubjectRefList(B.Book);
  List->AddSubject(Cash, 0, 0);
  List->AddSubject(Bank, 0, 1);
  // Freeing an account is not refused. Its entry leaves the list, which drops from two to one, and
  // the slip posted between Cash and Bank disappears from the folder although Bank remains.
  Cash->Free();
  EXPECT_EQ(List->Count(), 1);
  EXPECT_EQ(B.Folder->GetSlipCount(), 0);
}

}  // namespace
