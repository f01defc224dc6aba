// Inventory costs: the latest inventory line up to a date, and the stored carrying value that no
// balance touches.
#include <gtest/gtest.h>

#include "FiscTestBook.h"

using namespace FiscTest;

namespace {

// A slip kind derived from the inventory slip still marks inventory.
class TYearEndInventorySlip : public TInventorySlip {
  KIV_CLASS(TYearEndInventorySlip, TInventorySlip)
 public:
  explicit TYearEndInventorySlip(TComponent* AOwner) : TInventorySlip(AOwner) {}
};

}  // namespace

// The class record is a function-local static, built on the first call and kept, so each call
// returns the same address.
TClass TYearEndInventorySlip::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TYearEndInventorySlip>().Build();
  return &Info;
}

namespace {

// Members are initialised in the order they are declared, so B has to come before the accounts
// built under its groups.
class FiscInventory : public ::testing::Test {
 protected:
  TTestBook B;
  TInventoryProperty* Stock = TTestBook::Account<TInventoryProperty>(B.Assets, "商品");
  TBuyingCost* Cost = TTestBook::Account<TBuyingCost>(B.Losses, "売上原価");
  TClass Inv = TInventorySlip::StaticClass();
};

TEST_F(FiscInventory, NothingWithoutInventoryLines) {
  EXPECT_EQ(Stock->GetPrevInvNote(Day(2000, 12, 31)), nullptr);
  B.Post(Stock, Cost, 100, Day(2000, 1, 10));  // an ordinary slip
  new TAllotNote(Stock);                       // a line without slip
  EXPECT_EQ(Stock->GetPrevInvNote(Day(2000, 12, 31)), nullptr);
}

TEST_F(FiscInventory, LatestUpToTheDate) {
  TSlip* March = B.Post(Stock, Cost, 300, Day(2000, 3, 31), Inv);
  // Stock is debited in March and credited here, so the lookup is shown to ignore the side of the
  // line.
  TSlip* June = B.Post(Cost, Stock, 600, Day(2000, 6, 30), Inv);
  // An ordinary slip between the two: for 15 June the answer must stay the March line, although
  // this one is nearer.
  B.Post(Stock, Cost, 1, Day(2000, 5, 1));
  struct Case {
    TDateTime Date;
    TSlip* Slip;
  } Cases[] = {
      {Day(2000, 3, 29), nullptr},
      {Day(2000, 3, 31), March},
      {Day(2000, 6, 15), March},
      {Day(2000, 12, 31), June},
  };
  for (const Case& C : Cases) {
    TAllotNote* Note = Stock->GetPrevInvNote(C.Date);
    EXPECT_EQ(Note ? Note->Slip() : nullptr, C.Slip) << C.Date.Value;
    if (Note) {
      EXPECT_EQ(Note->GetSubject(), Stock);
    }
  }
}

TEST_F(FiscInventory, SameDateGoesToTheLaterLineAndDerivedSlipsCount) {
  TSlip* First = B.Post(Stock, Cost, 1, Day(2000, 9, 1), Inv);
  TSlip* Second = B.Post(Stock, Cost, 2, Day(2000, 9, 1), TYearEndInventorySlip::StaticClass());
  // Both lines carry 1 September; the one added to the account later wins the tie.
  EXPECT_EQ(Stock->GetPrevInvNote(Day(2000, 9, 1))->Slip(), Second);
  // Order of the account's lines, not of the slips.
  Stock->GetNotes(0)->SetSlip(First);
  EXPECT_EQ(Stock->GetPrevInvNote(Day(2000, 9, 1))->Slip(), Second);
  // Position only breaks ties: this line is now the last of the account, but 1 August is earlier
  // than 1 September, so Second is still the answer.
  B.Post(Stock, Cost, 3, Day(2000, 8, 1), Inv);
  EXPECT_EQ(Stock->GetPrevInvNote(Day(2000, 9, 1))->Slip(), Second);
}

TEST_F(FiscInventory, CarringValueIsStoredAsGiven) {
  EXPECT_EQ(Stock->CarringValue(), Currency());
  EXPECT_EQ(Stock->InvSummary(), "");
  // Scaled values count ten-thousandths, so this is 12345.6789, written through the published
  // property.
  SetCurrProp(Stock, GetPropInfo(Stock, "CarringValue"), Currency::FromScaled(123456789));
  Stock->SetInvSummary("期末棚卸");
  B.Post(Stock, Cost, 5000, Day(2000, 2, 1));
  EXPECT_EQ(Stock->CarringValue(), Currency::FromScaled(123456789));
  EXPECT_EQ(Stock->GetValue(), Currency(5000));
  EXPECT_EQ(GetStrProp(Stock, GetPropInfo(Stock, "InvSummary")), "期末棚卸");
  // A space follows each name, so the search below succeeds only if the three properties are
  // listed side by side in this order.
  String Names;
  for (PPropInfo P : GetPropInfos(TInventoryProperty::StaticClass())) Names += P->Name + " ";
  EXPECT_NE(Names.find("Code InvSummary CarringValue "), String::npos) << Names;
}

}  // namespace
