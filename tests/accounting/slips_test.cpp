// Slips and journal lines: making, numbering and filing slips, counts and sums, copying, moving a
// line between slips, finding the slip that joins two accounts, and freeing accounts and slips.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "FiscTestBook.h"

using namespace FiscTest;

namespace {

// A data object with a plain reference (written straight to the field, no free notification), as
// a file of another application might hold: only the owner's removal notice can clear it.
class TTestHolder : public TDataObject {
  KIV_CLASS(TTestHolder, TDataObject)
 public:
  explicit TTestHolder(TComponent* AOwner) : TDataObject(AOwner) {}
  TDataObject* FHeld = nullptr;
};

// Holds an account under a deny-delete constraint.
class TTestKeeper : public TDataObject {
  KIV_CLASS(TTestKeeper, TDataObject)
 public:
  explicit TTestKeeper(TComponent* AOwner) : TDataObject(AOwner) {}
  TFiscSubject* FKept = nullptr;
  void SetKept(TFiscSubject* Value) { SetConstraintRef(FKept, Value); }
};

// A line of a larger kind, made in C++ without a class description of its own.
class TTaggedNote : public TAllotNote {
 public:
  explicit TTaggedNote(TComponent* AOwner) : TAllotNote(AOwner) {}
  int64_t Mark[4] = {};

 protected:
  ~TTaggedNote() override = default;
};

}  // namespace

TClass TTestKeeper::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TTestKeeper>().Property("Kept", &TTestKeeper::FKept, &TTestKeeper::SetKept).Build();
  return &Info;
}

TClass TTestHolder::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TTestHolder>().Property("Held", &TTestHolder::FHeld).Build();
  return &Info;
}

namespace {

class FiscSlips : public ::testing::Test {
 protected:
  TTestBook B;
  TFiscProperty* Cash = TTestBook::Account<TFiscProperty>(B.Assets, "現金");
  TFiscProperty* Bank = TTestBook::Account<TFiscProperty>(B.Assets, "普通預金");
  TFiscProfit* Sales = TTestBook::Account<TFiscProfit>(B.Profits, "売上");
  TFiscLoss* Rent = TTestBook::Account<TFiscLoss>(B.Losses, "家賃");
};

TEST_F(FiscSlips, MakeNewSlipNumbersButDoesNotFile) {
  B.Folder->SetLastSlipNo(41);
  TSlip* S = MakeNewSlip(nullptr, Cash, Sales, 1000);
  EXPECT_EQ(S->ClassType(), TSlip::StaticClass());
  EXPECT_EQ(S->Owner(), nullptr);
  EXPECT_EQ(S->SlipNo(), 42);
  EXPECT_EQ(B.Folder->LastSlipNo(), 41);
  EXPECT_EQ(S->Date(), Date());
  EXPECT_EQ(S->GetNoteCount(), 2);
  EXPECT_EQ(S->GetDrNoteCount(), 1);
  EXPECT_EQ(S->GetCrNoteCount(), 1);
  EXPECT_EQ(S->Sum(), Currency());
  EXPECT_EQ(S->GetNotes(0)->GetSubject(), Cash);  // the debit line first
  EXPECT_EQ(S->GetNotes(1)->GetSubject(), Sales);
  EXPECT_EQ(S->GetNotes(1)->GetDrCr(), dcCreditor);
  EXPECT_EQ(Cash->GetValue(), Currency(1000));
  EXPECT_EQ(Sales->GetValue(), Currency(1000));

  B.Folder->BindSlip(S);
  EXPECT_EQ(B.Folder->LastSlipNo(), 42);
  EXPECT_EQ(S->SlipNo(), 42);
  EXPECT_EQ(B.Folder->GetSlip(B.Folder->GetSlipCount() - 1), S);
  EXPECT_EQ(B.Book->GetSlipFolder(), B.Folder);
}

TEST_F(FiscSlips, MakeNewSlipVariants) {
  TSlip* Same = MakeNewSlip(nullptr, Cash, Cash, 700);
  B.Folder->BindSlip(Same);
  EXPECT_EQ(Cash->GetValue(), Currency());
  EXPECT_EQ(Cash->GetNoteCount(), 2);

  TSlip* Empty = MakeNewSlip(TInventorySlip::StaticClass(), nullptr, nullptr, 5);
  EXPECT_EQ(Empty->ClassType(), TInventorySlip::StaticClass());
  EXPECT_EQ(Empty->GetNoteCount(), 0);
  EXPECT_EQ(Empty->Sum(), Currency());
  Empty->Free();

  EXPECT_EQ(ErrorOf<EFiscError>([&] { MakeNewSlip(TFiscLoss::StaticClass(), Cash, Sales, 1); }),
            "TFiscLossは伝票のクラスではありません");
  EXPECT_EQ(Cash->GetNoteCount(), 2);
}

TEST_F(FiscSlips, MakeNewSlipNeedsAFolder) {
  B.Folder->Free();
  B.Folder = nullptr;
  EXPECT_EQ(B.Book->GetSlipFolder(), nullptr);
  EXPECT_EQ(ErrorOf<EFiscError>([&] { MakeNewSlip(nullptr, Cash, Sales, 1); }), "伝票フォルダがありません");
  EXPECT_EQ(Cash->GetNoteCount(), 0);  // nothing was made
}

TEST_F(FiscSlips, SumIsDebitLessCredit) {
  TSlip* S = B.NewSlip(Day(2000, 5, 1));
  TTestBook::Line(Cash, S, dcDebtor, 1000);
  TTestBook::Line(Sales, S, dcCreditor, 600);
  TTestBook::Line(Bank, S, dcCreditor, 300);
  EXPECT_EQ(S->Sum(), Currency(100));
  EXPECT_EQ(GetOrdProp(S, GetPropInfo(S, "NoteCount")), 3);
  EXPECT_EQ(GetOrdProp(S, GetPropInfo(S, "CrNoteCount")), 2);
  for (int Bad : {-1, 3})
    EXPECT_EQ(ErrorOf<EListError>([&] { S->GetNotes(Bad); }),
              Format("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (%d)", Bad));
  S->FreeNotes();
  EXPECT_EQ(S->GetNoteCount(), 0);
  EXPECT_EQ(Cash->GetNoteCount() + Sales->GetNoteCount() + Bank->GetNoteCount(), 0);
}

TEST_F(FiscSlips, SetSlipMovesTheLine) {
  TSlip* S1 = B.Post(Cash, Sales, 100, Day(2000, 1, 5));
  TSlip* S2 = B.NewSlip(Day(2000, 1, 6));
  TAllotNote* L = S1->GetNotes(0);
  L->SetSlip(S2);
  EXPECT_EQ(S1->GetNoteCount(), 1);
  EXPECT_EQ(S2->GetNoteCount(), 1);
  EXPECT_EQ(L->GetDate(), Day(2000, 1, 6));
  // The same slip again moves the line to the end of the slip's list.
  TAllotNote* M = TTestBook::Line(Rent, S2, dcDebtor, 5);
  L->SetSlip(S2);
  EXPECT_EQ(S2->GetNotes(0), M);
  EXPECT_EQ(S2->GetNotes(1), L);
  L->SetSlip(nullptr);
  EXPECT_EQ(S2->GetNoteCount(), 1);
  EXPECT_EQ(ErrorOf<EFiscError>([&] { L->GetDate(); }), "伝票のない仕訳データです");
  // Written through the published property, as a data file does.
  SetObjectProp(L, GetPropInfo(L, "Slip"), S1);
  EXPECT_EQ(S1->GetNoteCount(), 2);
  EXPECT_THROW(SetObjectProp(L, GetPropInfo(L, "Slip"), Cash), EInvalidCast);
}

// Lines of two sizes made, freed and made again in turns, all of them gone at one point: each keeps
// what it was given, whatever memory it took, and the next book's lines work as the first's.
TEST_F(FiscSlips, LinesMadeAndFreedInTurnsKeepTheirOwnValues) {
  TSlip* S = MakeNewSlip(nullptr, nullptr, nullptr, 0);
  B.Folder->BindSlip(S);
  std::vector<TAllotNote*> Lines;
  auto Make = [&](int I) {
    TAllotNote* L = I % 3 == 0 ? new TTaggedNote(Cash) : new TAllotNote(Cash);
    L->SetV(Currency(I));
    L->SetDrCr(I % 2 ? dcCreditor : dcDebtor);
    if (auto* T = dynamic_cast<TTaggedNote*>(L)) std::fill(std::begin(T->Mark), std::end(T->Mark), I);
    L->SetSlip(S);
    Lines.push_back(L);
  };
  auto Check = [&] {
    for (TAllotNote* L : Lines) {
      int I = int(L->V().Scaled() / Currency::Scale);
      EXPECT_EQ(L->GetDrCr(), I % 2 ? dcCreditor : dcDebtor) << I;
      EXPECT_EQ(L->Slip(), S) << I;
      EXPECT_EQ(L->Owner(), Cash) << I;
      if (auto* T = dynamic_cast<TTaggedNote*>(L)) {
        EXPECT_EQ(T->Mark[3], I);
      }
    }
    EXPECT_EQ(S->GetNoteCount(), int32_t(Lines.size()));
  };
  for (int Round = 0; Round < 3; ++Round) {
    for (int I = 0; I < 4000; ++I) Make(I);
    // Every other line goes, and new ones take their places.
    for (size_t K = 0; K < Lines.size(); K += 2) Lines[K]->Free();
    std::erase_if(Lines, [&, K = size_t(0)](TAllotNote*) mutable { return K++ % 2 == 0; });
    for (int I = 4000; I < 5000; ++I) Make(I);
    Check();
    for (TAllotNote* L : Lines) L->Free();
    Lines.clear();
    EXPECT_EQ(Cash->GetComponentCount(), 0);
  }
}

TEST_F(FiscSlips, LinesCarryNoName) {
  TSlip* S = B.Post(Cash, Sales, 100, Day(2000, 1, 5));
  EXPECT_EQ(S->GetNotes(0)->Name(), "");
  EXPECT_EQ(S->GetNotes(1)->Name(), "");
  EXPECT_EQ(S->Name().size(), 33u);
  EXPECT_EQ(S->GetNotes(0)->GetExplain(), "仕訳データ（科目ではありません）");
  EXPECT_EQ(GetObjectProp(S->GetNotes(0), GetPropInfo(S->GetNotes(0), "Subject")), Cash);
}

TEST_F(FiscSlips, AssignCopiesDateSummaryAndLines) {
  TSlip* Source = B.NewSlip(Day(2000, 2, 3));
  Source->SetSummary("家賃の支払");
  TTestBook::Line(Rent, Source, dcDebtor, 800);
  TTestBook::Line(Cash, Source, dcCreditor, 500);
  TTestBook::Line(Bank, Source, dcCreditor, 300);
  TSlip* Target = B.Post(Cash, Sales, 50, Day(2000, 4, 4));
  const int32_t No = Target->SlipNo();
  TTestBook::Account<TFiscProperty>(Cash, "小口");  // Cash's last child before the copy

  Target->Assign(Source);
  EXPECT_EQ(Target->Date(), Day(2000, 2, 3));
  EXPECT_EQ(Target->Summary(), "家賃の支払");
  EXPECT_EQ(Target->SlipNo(), No);
  ASSERT_EQ(Target->GetNoteCount(), 3);
  EXPECT_EQ(Sales->GetNoteCount(), 0);  // the old lines are gone
  for (int I = 0; I < 3; ++I) {
    TAllotNote* Copy = Target->GetNotes(I);
    TAllotNote* From = Source->GetNotes(I);
    EXPECT_NE(Copy, From);
    EXPECT_EQ(Copy->GetSubject(), From->GetSubject());
    EXPECT_EQ(Copy->GetDrCr(), From->GetDrCr());
    EXPECT_EQ(Copy->V(), From->V());
    // At the end of the account's children.
    EXPECT_EQ(Copy->GetComponentIndex(), Copy->GetSubject()->GetComponentCount() - 1);
  }
  EXPECT_EQ(Source->GetNoteCount(), 3);

  Target->Assign(Target);  // onto itself: nothing changes
  EXPECT_EQ(Target->GetNoteCount(), 3);
  Target->Assign(Cash);  // not a slip: nothing
  EXPECT_EQ(Target->GetNoteCount(), 3);

  // A line copies side and amount only.
  TAllotNote* L = Target->GetNotes(0);
  TAllotNote* Other = Source->GetNotes(1);
  L->SetCode("X");
  L->Assign(Other);
  EXPECT_EQ(L->GetDrCr(), dcCreditor);
  EXPECT_EQ(L->V(), Currency(500));
  EXPECT_EQ(L->Slip(), Target);
  EXPECT_EQ(L->GetSubject(), Rent);
  EXPECT_EQ(L->Code(), "X");
  L->Assign(Source);
  EXPECT_EQ(L->V(), Currency(500));
}

TEST_F(FiscSlips, FindSlipJoinsTwoAccounts) {
  TSlip* A = B.Post(Rent, Bank, 10, Day(2000, 1, 1));
  TSlip* S1 = B.Post(Cash, Sales, 10, Day(2000, 1, 2));
  TSlip* S2 = B.Post(Sales, Cash, 10, Day(2000, 1, 3));
  new TAllotNote(Cash);  // a line without slip is passed over
  EXPECT_EQ(FindSlip(Cash, Sales), S1);
  EXPECT_EQ(FindSlip(Sales, Cash), S1);
  EXPECT_EQ(FindSlip(Cash, Rent), nullptr);
  EXPECT_EQ(FindSlip(Rent, Rent), A);  // the slip of its first line
  EXPECT_EQ(FindSlip(Cash, Cash), S1);
  (void)S2;
}

TEST_F(FiscSlips, FreeingAnAccountFreesItsSlipsInWhole) {
  TSlip* Shared = B.NewSlip(Day(2000, 3, 1));
  TTestBook::Line(Cash, Shared, dcDebtor, 900);
  TTestBook::Line(Sales, Shared, dcCreditor, 600);
  TTestBook::Line(Bank, Shared, dcCreditor, 300);
  B.Post(Bank, Sales, 40, Day(2000, 3, 2));
  auto* Petty = TTestBook::Account<TFiscProperty>(Cash, "小口現金");
  B.Post(Petty, Rent, 70, Day(2000, 3, 3));
  new TAllotNote(Cash);  // without slip: goes by itself
  const int32_t Last = B.Folder->LastSlipNo();
  ASSERT_EQ(B.Folder->GetSlipCount(), 3);

  Cash->Free();
  EXPECT_EQ(B.Folder->GetSlipCount(), 1);  // the shared slip and the sub-account's slip
  EXPECT_EQ(B.Folder->LastSlipNo(), Last);
  EXPECT_EQ(Sales->GetNoteCount(), 1);
  EXPECT_EQ(Bank->GetNoteCount(), 1);
  EXPECT_EQ(Rent->GetNoteCount(), 0);
  EXPECT_EQ(Sales->GetValue(), Currency(40));
  EXPECT_EQ(B.Ledger->FindSubject("現金"), nullptr);
  EXPECT_EQ(B.Ledger->FindSubject("小口現金"), nullptr);
}

// Accounts and the folder keep the destruction of a plain line or slip from their plain children;
// whatever else they hold, or comes to hold later, is still told.
TEST_F(FiscSlips, RemovalsStillReachOtherChildren) {
  TSlip* S1 = B.Post(Cash, Sales, 100, Day(2000, 1, 5));
  TSlip* S2 = B.Post(Cash, Sales, 200, Day(2000, 1, 6));
  TSlip* S3 = B.Post(Cash, Sales, 300, Day(2000, 1, 7));
  TTestBook::Line(Cash, S3, dcDebtor, 5)->Free();  // all plain: nothing passed on
  B.NewSlip(Day(2000, 1, 8))->Free();

  // Holders that join afterwards.
  auto* InAccount = new TTestHolder(Cash);
  auto* InFolder = new TTestHolder(B.Folder);
  InAccount->FHeld = S1->GetNotes(0);
  InFolder->FHeld = S2;
  TTestBook::Line(Cash, S2, dcDebtor, 5)->Free();  // a sibling line going: nothing changes
  EXPECT_EQ(InAccount->FHeld, S1->GetNotes(0));
  S1->Free();
  EXPECT_EQ(InAccount->FHeld, nullptr);
  EXPECT_EQ(InFolder->FHeld, S2);
  S2->Free();
  EXPECT_EQ(InFolder->FHeld, nullptr);
  InAccount->Free();
  InFolder->Free();

  // A line or a slip that comes to own something is no longer plain to its owner.
  TSlip* S4 = B.Post(Cash, Sales, 400, Day(2000, 1, 9));
  TSlip* S5 = B.Post(Cash, Sales, 500, Day(2000, 1, 10));
  B.Post(Cash, Sales, 1, Day(2000, 1, 11))->Free();  // all plain again
  auto* InLine = new TTestHolder(S3->GetNotes(0));
  auto* InSlip = new TTestHolder(S3);
  InLine->FHeld = S4->GetNotes(0);
  InSlip->FHeld = S5;
  S4->Free();
  EXPECT_EQ(InLine->FHeld, nullptr);
  EXPECT_EQ(InSlip->FHeld, S5);
  S5->Free();
  EXPECT_EQ(InSlip->FHeld, nullptr);
  EXPECT_EQ(Cash->GetValue(), Currency(300));
  EXPECT_EQ(B.Folder->GetSlipCount(), 1);
}

TEST_F(FiscSlips, AnAccountTellsItsChildrenAreLinesOnlyWhileTheyAre) {
  const TClass Lines = TAllotNote::StaticClass();
  EXPECT_EQ(Cash->ChildClass(), nullptr);  // nothing to tell of
  B.Post(Cash, Sales, 100, Day(2000, 1, 5));
  TSlip* Out = B.Post(Rent, Cash, 30, Day(2000, 1, 6));
  EXPECT_EQ(Cash->ChildClass(), Lines);
  EXPECT_EQ(B.Assets->ChildClass(), nullptr);  // accounts below it
  // Each change of children is told, whichever comes first: the class or the balance.
  auto* Petty = TTestBook::Account<TFiscProperty>(Cash, "小口現金");
  EXPECT_EQ(Cash->ChildClass(), nullptr);
  B.Post(Petty, Sales, 5, Day(2000, 1, 7));
  EXPECT_EQ(Cash->GetValue(), Currency(75));
  Petty->Free();
  EXPECT_EQ(Cash->GetValue(), Currency(70));
  EXPECT_EQ(Cash->ChildClass(), Lines);
  auto* InLine = new TTestHolder(Out->GetNotes(1));  // a line that owns something
  EXPECT_EQ(Cash->ChildClass(), nullptr);
  InLine->Free();
  TTestBook::Line(Cash, Out, dcDebtor, 30);
  EXPECT_EQ(Cash->GetValue(), Currency(100));
  auto* Apart = new TTestHolder(Cash);  // not a subject at all
  EXPECT_EQ(Cash->ChildClass(), nullptr);
  EXPECT_EQ(Cash->GetValue(), Currency(100));
  Apart->Free();
  EXPECT_EQ(Cash->ChildClass(), Lines);
}

TEST_F(FiscSlips, AccountHeldByADenyDeleteReference) {
  if (GetCtType(nullptr, GetPropInfo(TTestKeeper::StaticClass(), "Kept")) != ctDenyDelete)
    RegisterConstraint(TTestKeeper::StaticClass(), "Kept", ctDenyDelete);
  B.Post(Cash, Sales, 100, Day(2000, 1, 5));
  auto* Petty = TTestBook::Account<TFiscProperty>(Cash, "小口現金");
  B.Post(Petty, Rent, 30, Day(2000, 1, 6));
  auto* Keeper = new TTestKeeper(B.Book);
  Keeper->SetKept(Cash);
  // Refused at the end: the slips and the sub-account freed before that stay freed.
  EXPECT_THROW(Cash->Free(), EDataObjectError);
  EXPECT_EQ(B.Ledger->FindSubject("現金"), Cash);
  EXPECT_EQ(Cash->GetComponentCount(), 0);
  EXPECT_EQ(B.Folder->GetSlipCount(), 0);
  EXPECT_EQ(Sales->GetNoteCount() + Rent->GetNoteCount(), 0);
  Keeper->SetKept(nullptr);
  Cash->Free();
  EXPECT_EQ(B.Ledger->FindSubject("現金"), nullptr);
}

TEST_F(FiscSlips, SlipWithLinesRefusesTheDataObjectFree) {
  TSlip* S = B.Post(Cash, Sales, 100, Day(2000, 1, 5));
  TAllotNote* L = S->GetNotes(0);
  const String Message = ErrorOf<EDataObjectError>([&] { S->TDataObject::Free(); });
  EXPECT_EQ(Message, "TSlip:" + S->GetOID() + "は\r\nTAllotNote:" + L->GetOID() +
                         "\r\nからの参照制約により破棄できません");
  EXPECT_EQ(S->GetNoteCount(), 2);
  EXPECT_EQ(B.Folder->GetSlipCount(), 1);
  // The slip's own Free frees its lines first.
  S->Free();
  EXPECT_EQ(B.Folder->GetSlipCount(), 0);
  EXPECT_EQ(Cash->GetNoteCount() + Sales->GetNoteCount(), 0);
}

TEST_F(FiscSlips, SlipDestroyedUncheckedLeavesNoDanglingLine) {
  TSlip* S = B.Post(Cash, Sales, 100, Day(2000, 1, 5));
  TAllotNote* L = S->GetNotes(0);
  EXPECT_THROW(S->Destroy(), EConstraintError);  // refused too late: the slip is gone
  EXPECT_EQ(L->Slip(), nullptr);
  EXPECT_EQ(Cash->GetNoteCount(), 1);
  EXPECT_EQ(Cash->GetValue(), Currency(100));  // the balance asks no date
  EXPECT_EQ(ErrorOf<EFiscError>([&] { Cash->MonthlyCarry(1); }), "伝票のない仕訳データです");
  EXPECT_EQ(Cash->GetFirstSlip(), nullptr);
  Cash->Free();  // the line without slip goes by itself
}

TEST_F(FiscSlips, BindSlipErrors) {
  EXPECT_EQ(ErrorOf<EFiscError>([&] { B.Folder->BindSlip(nullptr); }), "伝票が指定されていません");
  TSlip* Filed = B.NewSlip(Day(2000, 1, 1));
  const String Twice = ErrorOf<EFiscError>([&] { B.Folder->BindSlip(Filed); });
  EXPECT_EQ(Twice, "TSlip:" + Filed->GetOID() + "は既に所有されているので綴じられません");
  EXPECT_EQ(B.Folder->LastSlipNo(), 1);

  // A name another slip of the folder has: numbered, but left outside.
  auto* Clash = new TSlip(nullptr);
  Clash->SetName(Filed->Name());
  EXPECT_EQ(ErrorOf<EComponentError>([&] { B.Folder->BindSlip(Clash); }),
            "ｺﾝﾎﾟｰﾈﾝﾄ名 " + Filed->Name() + " はすでに使われています");
  EXPECT_EQ(B.Folder->LastSlipNo(), 2);
  EXPECT_EQ(Clash->SlipNo(), 2);
  EXPECT_EQ(Clash->Owner(), nullptr);
  Clash->Free();

  B.Folder->SetLastSlipNo(INT32_MAX);
  auto* Late = new TSlip(nullptr);
  EXPECT_EQ(ErrorOf<EIntOverflow>([&] { B.Folder->BindSlip(Late); }), "整数ｵｰﾊﾞｰﾌﾛｰ");
  EXPECT_EQ(Late->SlipNo(), 0);
  EXPECT_EQ(Late->Owner(), nullptr);
  EXPECT_THROW(MakeNewSlip(nullptr, Cash, Sales, 1), EIntOverflow);
  EXPECT_EQ(Cash->GetNoteCount(), 0);
  Late->Free();
}

TEST_F(FiscSlips, GetSlipChecksTheClass) {
  new TSlipFolder(B.Folder);  // not a slip
  EXPECT_THROW(B.Folder->GetSlip(0), EInvalidCast);
  EXPECT_THROW(B.Folder->GetSlip(1), EListError);
  auto* Second = new TSlipFolder(B.Book);
  EXPECT_EQ(B.Book->GetSlipFolder(), B.Folder);  // the first among the book's children
  (void)Second;
}

TEST(FiscSlipDate, NotLaterThanTheBooksYearEnd) {
  int Y, M, D;
  DecodeDate(Date(), Y, M, D);
  struct Case {
    int BookYear;
    TDateTime Expected;
  } Cases[] = {
      {Y - 1, EncodeDate(Y - 1, 12, 31)},  // today is after that year
      {Y, Date()},                         // today, unless today is 31 December: the same
      {Y + 1, Date()},
      {0, Date()},  // a year without a calendar does not cap
  };
  for (const Case& C : Cases) {
    auto* Book = new TAccountBook(nullptr);
    Book->SetYear(C.BookYear);
    auto* S = new TSlip(nullptr);
    EXPECT_EQ(S->Date(), C.Expected) << C.BookYear;
    S->Free();
    Book->Destroy();
  }
  auto* S = new TSlip(nullptr);  // no book: today
  EXPECT_EQ(S->Date(), Date());
  S->Free();
  EXPECT_EQ(ErrorOf<EFiscError>([] { MakeNewSlip(nullptr, nullptr, nullptr, 0); }),
            "AcBookが生成されていません");
}

}  // namespace
