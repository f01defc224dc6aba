// Account kinds and their sides and texts, renaming with the uniqueness check, the subject class
// registry with module handles, and the behaviour without a current book.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "FiscTestBook.h"

using namespace FiscTest;

namespace {

// An account kind defined by this program, so that the registry holds classes of two modules.
class TTestKind : public TFiscProperty {
  KIV_CLASS(TTestKind, TFiscProperty)
 public:
  explicit TTestKind(TComponent* AOwner) : TFiscProperty(AOwner) {}
};

}  // namespace

TClass TTestKind::StaticClass() {
  // The description is built on the first call and lives as long as the program. Later calls
  // return the same address, which the registry tests need because they compare classes as TClass
  // values.
  static const TClassInfo Info = TClassBuilder<TTestKind>().Build();
  return &Info;
}

namespace {

// Every kind is created under the asset group, even the creditor ones and the ledger. The side and
// the text must therefore come from the class itself: a TFiscDebt below B.Assets still answers
// dcCreditor.
TEST(FiscSubjects, EachKindHasItsSideAndText) {
  TTestBook B;
  struct Case {
    TClass Class;
    TDrCr Side;
    const char* Explain;
  } Cases[] = {
      {TFiscProperty::StaticClass(), dcDebtor, "資産に属する科目"},
      {TFiscLoss::StaticClass(), dcDebtor, "経費に属する科目"},
      {TFiscDebt::StaticClass(), dcCreditor, "負債に属する科目"},
      {TFiscCapital::StaticClass(), dcCreditor, "資本に属する科目"},
      {TFiscProfit::StaticClass(), dcCreditor, "収入（収益）に属する科目"},
      {TFiscIncome::StaticClass(), dcCreditor, "所得（利益）"},
      {TFiscPrivateCapital::StaticClass(), dcCreditor, "元入金"},
      {TFiscLedger::StaticClass(), dcDebtor, "総勘定元帳（科目として作成することはできない）"},
      {TBuyingCost::StaticClass(), dcDebtor, "売上原価に属する科目"},
      {TConsumption::StaticClass(), dcDebtor, "消耗品費に属する科目"},
      {TInventoryProperty::StaticClass(), dcDebtor, "棚卸資産に属する科目"},
  };
  for (const Case& C : Cases) {
    auto* S = static_cast<TFiscSubject*>(C.Class->CreateComponent(B.Assets));
    // Through the published properties, as bound controls read them.
    EXPECT_EQ(GetOrdProp(S, GetPropInfo(S, "DrCr")), C.Side) << C.Class->ClassName;
    EXPECT_EQ(GetStrProp(S, GetPropInfo(S, "Explain")), C.Explain) << C.Class->ClassName;
    EXPECT_EQ(S->CarriedValue(), Currency());
    EXPECT_EQ(S->Code(), "");
    // With no slip involved, an account answers the first day of the book's year, here 1 January
    // 2000. A journal line takes its date from its slip instead.
    EXPECT_EQ(S->GetDate(), Day(2000, 1, 1));
  }
  // The line has no slip here, and its text can still be read. Only its date needs one.
  auto* Line = new TAllotNote(B.Assets);
  EXPECT_EQ(Line->GetExplain(), "仕訳データ（科目ではありません）");
}

// The base class can be instantiated, so a missing override shows up only at run time, as
// EAbstractError from the call. A new account kind has to supply both its side and its text.
TEST(FiscSubjects, PlainSubjectIsAbstractInSideAndText) {
  TTestBook B;
  auto* S = new TFiscSubject(B.Ledger);
  EXPECT_EQ(ErrorOf<EAbstractError>([&] { S->GetDrCr(); }), "Abstract ｴﾗｰ");
  EXPECT_EQ(ErrorOf<EAbstractError>([&] { S->GetExplain(); }), "Abstract ｴﾗｰ");
}

TEST(FiscSubjects, PublishedPropertiesInOrder) {
  // Joins the property names in published order with a space after each, so the expected strings
  // end in a space as well. Adding, removing or reordering a published property changes the
  // result.
  auto Names = [](TClass C) {
    String All;
    for (PPropInfo P : GetPropInfos(C)) All += P->Name + " ";
    return All;
  };
  EXPECT_EQ(Names(TFiscSubject::StaticClass()),
            "Name Tag OID Fixed DataName Explain NoteCount DrCr InitialCarryOver Value DrValue CrValue Date "
            "CarriedValue Code ");
  // DrCr and Value keep the places they have in the base list although the line redeclares them.
  // Only the line's own four properties are added, after Code.
  EXPECT_EQ(Names(TAllotNote::StaticClass()),
            "Name Tag OID Fixed DataName Explain NoteCount DrCr InitialCarryOver Value DrValue CrValue Date "
            "CarriedValue Code V Slip Subject RunningBalance ");
  // The line redeclares DrCr and Value, the other kinds share the subject's descriptors.
  EXPECT_NE(GetPropInfo(TAllotNote::StaticClass(), "DrCr"), GetPropInfo(TFiscSubject::StaticClass(), "DrCr"));
  // Compares descriptor addresses, not contents: a kind that does not redeclare a property hands
  // out the very descriptor of TFiscSubject.
  EXPECT_EQ(GetPropInfo(TFiscIncome::StaticClass(), "Code"),
            GetPropInfo(TFiscSubject::StaticClass(), "Code"));
  EXPECT_EQ(GetPropInfo(TAllotNote::StaticClass(), "Value")->StoredKind, TPropInfo::StoredNever);
}

TEST(FiscSubjects, SetSubjectNameChecksTheWholeLedger) {
  TTestBook B;
  auto* Cash = TTestBook::Account<TFiscProperty>(B.Assets, "現金");
  auto* Bank = TTestBook::Account<TFiscProperty>(B.Assets, "普通預金");
  auto* Sub = TTestBook::Account<TFiscLoss>(TTestBook::Account<TFiscLoss>(B.Losses, "旅費"), "Taxi");

  // The search covers the ledger, its groups and accounts at any depth, and does not exempt the
  // account being renamed. Setting an account's present name again is therefore an error, not a
  // no-op.
  const std::pair<TFiscSubject*, const char*> Refused[] = {
      {Bank, "現金"},        // another account's name
      {Cash, "現金"},        // its own name
      {Cash, "Taxi"},        // deep in another group
      {Cash, "資産"},        // a group
      {Cash, "総勘定元帳"},  // the ledger itself
  };
  for (const auto& [S, Name] : Refused) {
    // Copied before the attempt to show that a refused rename leaves the old name in place.
    const String Before = S->DataName();
    EXPECT_EQ(ErrorOf<EFiscSubjectError>([&] { S->SetSubjectName(Name); }),
              String("科目名：") + Name + "は既に使われています");
    EXPECT_EQ(S->DataName(), Before);
  }
  Sub->SetSubjectName("taxi");  // letter case counts
  EXPECT_EQ(Sub->DataName(), "taxi");
  Cash->SetSubjectName("");  // the empty name is never in use
  EXPECT_EQ(Cash->DataName(), "");
  Bank->SetSubjectName("当座預金");
  EXPECT_EQ(B.Ledger->FindSubject("当座預金"), Bank);
  // The published DataName writes without the check.
  SetStrProp(Bank, GetPropInfo(Bank, "DataName"), "Taxi");
  EXPECT_EQ(Bank->DataName(), "Taxi");
}

// No TTestBook is made here, because it would supply the current book. The test adds the book, the
// ledger and one group step by step, and the error moves on to the next thing that is missing.
TEST(FiscSubjects, WithoutBookOrLedgerTheUnitSaysSo) {
  auto* Lone = new TFiscProperty(nullptr);
  auto* Income = new TFiscIncome(nullptr);
  EXPECT_EQ(ErrorOf<EFiscError>([&] { Lone->GetDate(); }), "AcBookが生成されていません");
  EXPECT_EQ(ErrorOf<EFiscError>([&] { Lone->SetSubjectName("現金"); }), "AcBookが生成されていません");
  EXPECT_EQ(ErrorOf<EFiscError>([&] { Income->GetValue(); }), "AcBookが生成されていません");
  EXPECT_EQ(Income->GetProfit(), nullptr);  // a lookup: nothing to find
  EXPECT_EQ(Lone->GetValue(), Currency());  // needs no book
  // The empty name is accepted even with no current book, while 現金 above fails for want of one. It
  // must pass before the ledger is looked up.
  Lone->SetSubjectName("");
  {
    auto* Book = new TAccountBook(nullptr);
    EXPECT_EQ(ErrorOf<EFiscError>([&] { Lone->SetSubjectName("現金"); }), "総勘定元帳がありません");
    EXPECT_EQ(ErrorOf<EFiscError>([&] { Income->GetValue(); }), "総勘定元帳がありません");
    auto* Ledger = new TFiscLedger(Book);
    // With the revenue group present and no expense group, the error names the expenses. The
    // income needs both groups, even when they hold no amounts.
    new TFiscProfit(Ledger);
    EXPECT_EQ(ErrorOf<EFiscError>([&] { Income->GetValue(); }), "経費の科目グループがありません");
    Book->Destroy();
  }
  // These two were made without an owner, so destroying the book does not free them.
  Lone->Free();
  Income->Free();
}

TEST(FiscSubjects, IncomeIsRevenueLessExpenses) {
  TTestBook B;
  auto* Cash = TTestBook::Account<TFiscProperty>(B.Assets, "現金");
  auto* Sales = TTestBook::Account<TFiscProfit>(B.Profits, "売上");
  auto* Rent = TTestBook::Account<TFiscLoss>(B.Losses, "家賃");
  B.Post(Cash, Sales, 5000, Day(2000, 3, 1));
  B.Post(Rent, Cash, 1200, Day(2000, 3, 2));
  B.Income->SetCarriedValue(999);  // neither its carried value nor its children count
  TTestBook::Account<TFiscCapital>(B.Income, "内訳")->SetCarriedValue(77);
  // 5000 of sales less 1200 of rent gives 3800. The 999 carried by the income account and the 77
  // carried by its child are left out.
  EXPECT_EQ(B.Income->GetValue(), Currency(3800));
  EXPECT_EQ(B.Income->GetProfit(), B.Profits);
  EXPECT_EQ(B.Income->GetLoss(), B.Losses);
  EXPECT_EQ(GetObjectProp(B.Income, GetPropInfo(B.Income, "Profit")), B.Profits);
  EXPECT_EQ(B.Income->GetInitialCarryover(), Currency(999 + 77));  // the other amounts are a subject's

  // Inside the revenue or the expense group its value would take part in itself.
  for (TFiscSubject* Group : {(TFiscSubject*)B.Profits, (TFiscSubject*)Rent}) {
    // The second round places the income account below Rent, not directly in the expense group, so
    // the check has to look through all the levels above it.
    auto* Inside = new TFiscIncome(Group);
    EXPECT_EQ(ErrorOf<EFiscError>([&] { Inside->GetValue(); }),
              "所得（利益）の科目が収入（収益）または経費の科目グループの中にあります");
    // The ledger's total reaches the misplaced account through its group, so the error surfaces
    // there too instead of a wrong sum.
    EXPECT_THROW(B.Ledger->GetValue(), EFiscError);
    // Must go before the next round and before the income is read again. Once it is gone, the 3800
    // is back with nothing else to repair.
    Inside->Free();
    EXPECT_EQ(B.Income->GetValue(), Currency(3800));
  }
}

// --- The subject class registry -------------------------------------------------------------------
class FiscSubjectRegistry : public ::testing::Test {
 protected:
  // The class list is shared by the whole program and these tests empty or change it. Restarting
  // the units restores it for whichever test runs next.
  void TearDown() override { RestartAccountingUnits(); }
  static String Listed() {
    String All;
    for (TClass C : *SubjectClassList) All += C->ClassName + " ";
    return All;
  }
};

TEST_F(FiscSubjectRegistry, AfterStartTheKindsStandInOrder) {
  // rfind with position 0 can match only at the start, so this is a prefix test. Kinds that other
  // units register afterwards may follow without failing it.
  EXPECT_EQ(
      Listed().rfind("TFiscSubject TFiscProperty TFiscLoss TFiscDebt TFiscCapital TFiscProfit TFiscIncome "
                     "TFiscPrivateCapital TFiscLedger TInventoryProperty TBuyingCost TConsumption ",
                     0),
      0u)
      << Listed();
}

TEST_F(FiscSubjectRegistry, DoubleRegistrationKeepsEarlierClassesOfTheCall) {
  // Handle 0 stands for all modules and clears the whole list.
  UnRegisterModuleSubjectClasses(0);
  EXPECT_EQ(SubjectClassList->Count(), 0);
  RegisterSubjectClasses(
      {TFiscSubject::StaticClass(), TFiscProperty::StaticClass(), TFiscLoss::StaticClass()});
  EXPECT_EQ(Listed(), "TFiscSubject TFiscProperty TFiscLoss ");
  // Classes are entered one at a time and nothing is rolled back. TFiscDebt is in before TFiscLoss
  // raises the error, and TFiscProfit is never reached.
  EXPECT_EQ(ErrorOf<EFiscSubjectError>([] {
              RegisterSubjectClasses(
                  {TFiscDebt::StaticClass(), TFiscLoss::StaticClass(), TFiscProfit::StaticClass()});
            }),
            "TFiscLossの二重登録");
  EXPECT_EQ(Listed(), "TFiscSubject TFiscProperty TFiscLoss TFiscDebt ");
  // Any class is accepted.
  RegisterSubjectClasses({TSlip::StaticClass()});
  EXPECT_EQ(SubjectClassList->Last(), TSlip::StaticClass());
}

TEST_F(FiscSubjectRegistry, ModulesAreTheLibraryAndTheProgram) {
  const TModuleHandle Library = FindClassModule(TFiscSubject::StaticClass());
  const TModuleHandle Program = FindClassModule(TTestKind::StaticClass());
  Dl_info Info{};
  // dladdr reports the base address of the module that contains a given function. A module handle
  // is that same address, so the two can be compared directly.
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&FiscCls::Initialize), &Info));
  EXPECT_EQ(Library, Info.dli_fbase);  // the mapping of the Fisc library
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&RestartAccountingUnits), &Info));
  EXPECT_EQ(Program, Info.dli_fbase);
  // The rest of the test depends on the library and the program being separate modules. If they
  // were linked into one, removing either would remove both sets of classes.
  ASSERT_NE(Library, Program);
  EXPECT_EQ(FindClassModule(nullptr), nullptr);

  RegisterSubjectClasses({TTestKind::StaticClass()});
  const int Count = SubjectClassList->Count();
  // The data object core is another module: none of its classes are listed.
  UnRegisterModuleSubjectClasses(FindClassModule(TDataObject::StaticClass()));
  EXPECT_EQ(SubjectClassList->Count(), Count);
  UnRegisterModuleSubjectClasses(Library);
  ASSERT_EQ(SubjectClassList->Count(), 1);
  EXPECT_EQ(SubjectClassList->First(), TTestKind::StaticClass());
  // The call comes from this program, yet both classes survive the removal of the program's
  // classes below. What counts is the module a class belongs to, not the one that registered it.
  RegisterSubjectClasses({TFiscLoss::StaticClass(), TFiscDebt::StaticClass()});
  UnRegisterModuleSubjectClasses(Program);
  EXPECT_EQ(Listed(), "TFiscLoss TFiscDebt ");
  UnRegisterModuleSubjectClasses(0);
  EXPECT_EQ(SubjectClassList->Count(), 0);
}

}  // namespace
