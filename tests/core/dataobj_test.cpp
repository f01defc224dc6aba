// The data object core: identifiers, owner-tree queries, change propagation, the global lookup and
// its index, the data class registry, and the life of references under each constraint type,
// including refusals that arise inside a destruction already under way.
#include "core/DataObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/streams/Streams.h"
#include "tests/support/DataProbes.h"

namespace {

// A data class with one reference property per kind of constraint the tests register: Plain
// (none registered), Other (none), Deny (ctDenyDelete), Cascade (ctCascadeDelete).
class TItem : public TDataObject {
  KIV_CLASS(TItem, TDataObject)
 public:
  explicit TItem(TComponent* AOwner) : TDataObject(AOwner) {}
  TDataObject* FPlain = nullptr;
  TDataObject* FOther = nullptr;
  TItem* FDeny = nullptr;
  TItem* FCascade = nullptr;
  void SetPlain(TDataObject* V) { SetConstraintRefData(FPlain, V); }
  void SetOther(TDataObject* V) { SetConstraintRefData(FOther, V); }
  void SetDeny(TItem* V) { SetConstraintRef(FDeny, V); }
  void SetCascade(TItem* V) { SetConstraintRef(FCascade, V); }
};
TClass TItem::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TItem>()
                                     .Property("Plain", &TItem::FPlain, &TItem::SetPlain)
                                     .Property("Other", &TItem::FOther, &TItem::SetOther)
                                     .Property("Deny", &TItem::FDeny, &TItem::SetDeny)
                                     .Property("Cascade", &TItem::FCascade, &TItem::SetCascade)
                                     .Build();
  return &Info;
}

// Inherits every property of TItem without redeclaring it.
class TSubItem : public TItem {
  KIV_CLASS(TSubItem, TItem)
 public:
  explicit TSubItem(TComponent* AOwner) : TItem(AOwner) {}
};
TClass TSubItem::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TSubItem>().Build();
  return &Info;
}

struct TShown {
  TMessageKind Kind;
  String Text;
};
std::vector<TShown> Shown;
void CaptureSink(TMessageKind Kind, const String& Text) {
  Shown.push_back({Kind, Text});
}

bool IsObjectID(const String& S) {
  if (S.size() != 33 || S[0] != 'N') return false;
  return std::all_of(S.begin() + 1, S.end(),
                     [](char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'); });
}

// Whether an object bearing Name is still alive (without touching a destroyed object).
bool Alive(const String& Name) {
  return FindGlobalDataObject(Name) != nullptr;
}

// Each test starts the unit afresh, with the tests' constraints registered and the sink captured.
class DataObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataObj::Finalize();
    DataObj::Initialize();
    RegisterConstraint(TItem::StaticClass(), "Deny", ctDenyDelete);
    RegisterConstraint(TItem::StaticClass(), "Cascade", ctCascadeDelete);
    Shown.clear();
    MessageSink = CaptureSink;
  }
  void TearDown() override {
    MessageSink = DefaultMessageSink;
    GuidRandomSource = SystemRandomSource;
  }
};

// --- Identifiers and construction --------------------------------------------------------------------

TEST_F(DataObjTest, ObjectsAreNamedWithTheDigitsOfAFreshVersion4Guid) {
  TDataObject* A = new TDataObject(nullptr);
  TDataObject* B = new TDataObject(A);
  EXPECT_TRUE(IsObjectID(A->Name())) << A->Name();
  EXPECT_TRUE(IsObjectID(B->Name())) << B->Name();
  EXPECT_NE(A->Name(), B->Name());
  EXPECT_EQ(A->GetOID(), A->Name());
  EXPECT_EQ(A->Name()[13], '4');                                // version
  EXPECT_NE(String("89AB").find(A->Name()[17]), String::npos);  // variant
  PPropInfo OID = GetPropInfo(A, "OID");
  ASSERT_NE(OID, nullptr);
  EXPECT_FALSE(OID->HasWriter);
  EXPECT_EQ(GetStrProp(A, OID), A->Name());
  A->SetName("Renamed");
  EXPECT_EQ(A->GetOID(), "Renamed");
  A->Free();
}

TEST_F(DataObjTest, GuidTextAndTheObjectNameAgree) {
  static const uint8_t Bytes[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                    0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  GuidRandomSource = [](void* Buf, size_t Size) {
    std::copy(Bytes, Bytes + Size, static_cast<uint8_t*>(Buf));
    return true;
  };
  TGUID G;
  ASSERT_TRUE(CreateGUID(G));
  EXPECT_EQ(GUIDToString(G), "{01234567-89AB-4DEF-BEDC-BA9876543210}");
  TDataObject* A = new TDataObject(nullptr);
  EXPECT_EQ(A->Name(), "N0123456789AB4DEFBEDCBA9876543210");
  A->Destroy();
}

TEST_F(DataObjTest, FailingGuidSourceRaisesAndEnlistsNothing) {
  TComponent* Owner = new TComponent(nullptr);
  GuidRandomSource = [](void*, size_t) { return false; };
  try {
    new TDataObject(Owner);
    FAIL() << "constructed without a GUID";
  } catch (const EDataObjectError& E) {
    EXPECT_EQ(E.Message(), "Connot Create GUID");
  }
  EXPECT_EQ(Owner->GetComponentCount(), 0);
  EXPECT_EQ(FindGlobalDataObject(""), nullptr);
  // An owner that is loading needs no GUID: the stream names the object.
  auto* Loading = new TLoadingStub(Owner);
  Loading->SetLoading(true);
  TDataObject* Child = new TDataObject(Loading);
  EXPECT_EQ(Child->Name(), "");
  EXPECT_EQ(FindGlobalDataObject(""), Child);  // enlisted all the same
  Child->SetName("Stored");
  EXPECT_EQ(FindGlobalDataObject("stored"), Child);
  Owner->Destroy();
  EXPECT_EQ(FindGlobalDataObject("Stored"), nullptr);
}

TEST_F(DataObjTest, RejectedNamesKeepTheObjectFindableUnderItsOldName) {
  TDataObject* Root = new TDataObject(nullptr);
  TDataObject* A = new TDataObject(Root);
  TDataObject* B = new TDataObject(Root);
  A->SetName("Alpha");
  EXPECT_THROW(B->SetName("ALPHA"), EComponentError);  // a duplicate among the owner's components
  EXPECT_THROW(B->SetName("1x"), EComponentError);     // not an identifier
  EXPECT_EQ(FindGlobalDataObject(B->GetOID()), B);
  EXPECT_EQ(FindGlobalDataObject("alpha"), A);
  Root->Free();
}

TEST_F(DataObjTest, PublishedPropertiesFollowTheComponentsOwn) {
  std::vector<String> Names;
  for (PPropInfo P : GetPropInfos(TDataObject::StaticClass())) Names.push_back(P->Name);
  EXPECT_EQ(Names, (std::vector<String>{"Name", "Tag", "OID", "Fixed", "DataName"}));
  TDataObject* A = new TDataObject(nullptr);
  EXPECT_FALSE(A->Fixed());
  EXPECT_EQ(GetPropInfo(A, "Fixed")->Default, 0);
  SetOrdProp(A, GetPropInfo(A, "Fixed"), 1);
  SetStrProp(A, GetPropInfo(A, "DataName"), "現金");
  EXPECT_TRUE(A->Fixed());
  EXPECT_EQ(A->DataName(), "現金");
  A->Free();
}

// --- Owner-tree queries and change propagation -------------------------------------------------------

TEST_F(DataObjTest, DataChangeClimbsDataObjectOwnersInnermostFirst) {
  TComponent* Top = new TDataObject(nullptr);
  TComponent* Plain = new TComponent(Top);  // not a data object: propagation ends below it
  auto* Grand = new TDataObject(Plain);
  auto* Parent = new TDataObject(Grand);
  auto* Child = new TDataObject(Parent);
  std::vector<std::pair<String, TObject*>> Calls;
  for (TDataObject* D : {static_cast<TDataObject*>(Top), Grand, Parent, Child}) {
    D->SetDataName(D == Top ? "top" : D == Grand ? "grand" : D == Parent ? "parent" : "child");
    D->SetOnDataChange([D, &Calls](TObject* Sender) { Calls.push_back({D->DataName(), Sender}); });
  }
  TObject* Sender = Plain;
  Child->DataChange(Sender);
  EXPECT_EQ(Calls, (std::vector<std::pair<String, TObject*>>{
                       {"child", Sender}, {"parent", Sender}, {"grand", Sender}}));
  Calls.clear();
  Parent->SetOnDataChange(nullptr);  // an empty handler is skipped, the climb goes on
  Child->DataChange(Child);
  EXPECT_EQ(Calls.size(), 2u);
  Top->Destroy();
}

TEST_F(DataObjTest, IsOwnedByWalksTheOwnerChain) {
  TDataObject* Root = new TDataObject(nullptr);
  TDataObject* Mid = new TDataObject(Root);
  TDataObject* Leaf = new TDataObject(Mid);
  TDataObject* Unrelated = new TDataObject(nullptr);
  struct {
    const TComponent* Candidate;
    bool Expected;
  } Cases[] = {{Leaf, true}, {Mid, true}, {Root, true}, {nullptr, false}, {Unrelated, false}};
  for (const auto& C : Cases) EXPECT_EQ(Leaf->IsOwnedBy(C.Candidate), C.Expected);
  EXPECT_FALSE(Mid->IsOwnedBy(Leaf));
  Root->Free();
  Unrelated->Free();
}

TEST_F(DataObjTest, FindFirstDataTakesTheLowestIndexIncludingDescendants) {
  TDataObject* Root = new TDataObject(nullptr);
  new TComponent(Root);
  auto* Sub = new TSubItem(Root);
  auto* Exact = new TItem(Root);
  EXPECT_EQ(Root->GetDataCount(), 3);
  EXPECT_EQ(Root->FindFirstData(TItem::StaticClass()), Sub);  // a descendant before the exact instance
  EXPECT_EQ(Root->FindFirstData<TSubItem>(), Sub);
  EXPECT_EQ(Root->FindFirstData(TDataObject::StaticClass()), Sub);
  EXPECT_EQ(Exact->FindFirstData<TItem>(), nullptr);
  EXPECT_EQ(Root->GetDatas(2), Exact);
  EXPECT_THROW(Root->GetDatas(3), EListError);
  EXPECT_THROW(Root->GetDatas(-1), EListError);
  Root->Free();
}

TEST_F(DataObjTest, GetChildrenEnumeratesEveryOwnedComponentInOrder) {
  TDataObject* Root = new TDataObject(nullptr);
  std::vector<TComponent*> Owned = {new TDataObject(Root), new TComponent(Root), new TItem(Root)};
  std::vector<TComponent*> Seen;
  Root->GetChildren([&](TComponent* C) { Seen.push_back(C); }, Root);
  EXPECT_EQ(Seen, Owned);
  EXPECT_EQ(Root->GetChildOwner(), Root);
  Root->Free();
}

// --- Global lookup -------------------------------------------------------------------------------------

TComponent* PrevAnswer = nullptr;
TComponent* PrevLookup(const String& Name) {
  return SameText(Name, "Elsewhere") ? PrevAnswer : nullptr;
}

TEST_F(DataObjTest, LookupPrefersTheEarliestConstructedThenThePreviousLookup) {
  DataObj::Finalize();
  FindGlobalComponent = PrevLookup;
  DataObj::Initialize();
  EXPECT_EQ(FindGlobalComponent, FindGlobalDataObject);
  TComponent* Form = new TComponent(nullptr);
  PrevAnswer = Form;

  TDataObject* Early = new TDataObject(nullptr);
  TDataObject* Late = new TDataObject(nullptr);
  Late->SetName("Elsewhere");  // named first, constructed later
  EXPECT_EQ(FindGlobalDataObject("ELSEWHERE"), Late);
  Early->SetName("elseWHERE");
  EXPECT_EQ(FindGlobalDataObject("Elsewhere"), Early);
  Early->Free();
  EXPECT_EQ(FindGlobalDataObject("elsewhere"), Late);
  Late->Free();
  EXPECT_EQ(FindGlobalDataObject("Elsewhere"), Form);  // no data object: the previous lookup answers
  EXPECT_EQ(FindGlobalDataObject("Nowhere"), nullptr);

  DataObj::Finalize();
  EXPECT_EQ(FindGlobalComponent, PrevLookup);  // restored at stop
  FindGlobalComponent = DefaultFindGlobalComponent;
  DataObj::Initialize();
  Form->Destroy();
}

TEST_F(DataObjTest, ObjectsOutlivingTheUnitAreForgottenNotDestroyed) {
  TDataObject* Survivor = new TDataObject(nullptr);
  Survivor->SetName("Survivor");
  DataObj::Finalize();
  DataObj::Initialize();
  EXPECT_EQ(FindGlobalDataObject("Survivor"), nullptr);
  Survivor->SetName("Renamed");
  Survivor->Free();  // touches no index of the earlier start
}

// The index against a plain list in construction order, through constructions, renames (to a few
// shared names, so that rings form, and to distinct ones, so that the table grows and clusters) and
// destructions in random order.
TEST_F(DataObjTest, IndexedLookupAgreesWithAScanInConstructionOrder) {
  std::mt19937 Rng(12345);
  std::vector<TDataObject*> Live;  // construction order
  std::vector<TComponent*> Owners;
  for (int I = 0; I < 8; ++I) Owners.push_back(new TComponent(nullptr));
  std::vector<String> Pool = {"Shared", "SHARED", "shared", "Other", "X1", "X2", ""};
  auto Pick = [&](size_t N) { return size_t(std::uniform_int_distribution<size_t>(0, N - 1)(Rng)); };
  auto Check = [&](const String& Name) {
    TDataObject* Expected = nullptr;
    for (TDataObject* D : Live)
      if (SameText(D->Name(), Name)) {
        Expected = D;
        break;
      }
    ASSERT_EQ(FindGlobalDataObject(Name), Expected) << "name '" << Name << "'";
  };
  for (int Step = 0; Step < 6000; ++Step) {
    int Op = int(Pick(10));
    if (Live.size() < 20 || Op < 4) {
      TComponent* Owner = Owners[Pick(Owners.size())];
      Live.push_back(new TDataObject(Owner));
    } else if (Op < 7) {
      TDataObject* D = Live[Pick(Live.size())];
      String NewName = Pick(3) == 0 ? "D" + IntToStr(Step) : Pool[Pick(Pool.size())];
      try {
        D->SetName(NewName);
      } catch (const EComponentError&) {  // taken among the owner's components
      }
    } else {
      size_t I = Pick(Live.size());
      Live[I]->Destroy();
      Live.erase(Live.begin() + std::ptrdiff_t(I));
    }
    for (const String& Name : Pool) Check(Name);
    if (!Live.empty()) Check(Live[Pick(Live.size())]->Name());
    if (HasFatalFailure()) break;
  }
  for (TComponent* O : Owners) O->Destroy();
  for (const String& Name : Pool) EXPECT_EQ(FindGlobalDataObject(Name), nullptr);
}

// --- Reading streams ------------------------------------------------------------------------------------

TEST_F(DataObjTest, ReaderErrorWarnsUnlessSilentAndAlwaysHandles) {
  TDataObject* A = new TDataObject(nullptr);
  for (bool Silent : {false, true}) {
    SilentReadError = Silent;
    Shown.clear();
    bool Handled = false;
    A->ReaderError(nullptr, "ﾌﾟﾛﾊﾟﾃｨが存在しません", Handled);
    EXPECT_TRUE(Handled);
    if (Silent) {
      EXPECT_TRUE(Shown.empty());
    } else {
      ASSERT_EQ(Shown.size(), 1u);
      EXPECT_EQ(Shown[0].Kind, mkWarning);
      EXPECT_EQ(Shown[0].Text, "ﾌﾟﾛﾊﾟﾃｨが存在しません");
    }
  }
  SilentReadError = false;
  A->Free();
}

// A TItem that also keeps the reading errors it is given, then handles them as every data object does.
class TPicky : public TItem {
  KIV_CLASS(TPicky, TItem)
 public:
  using TItem::TItem;
  std::vector<String> Told;
  void ReaderError(TReader* Reader, const String& Message, bool& Handled) override {
    Told.push_back(Message);
    TDataObject::ReaderError(Reader, Message, Handled);
  }
};
TClass TPicky::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TPicky>().Build();
  return &Info;
}

// Reads one object from its text form.
TComponent* ReadText(const std::string& Text) {
  TMemoryStream In(Text), Binary;
  ObjectTextToBinary(In, Binary);
  Binary.SetPosition(0);
  return Binary.ReadComponent(nullptr);
}

class StreamTest : public DataObjTest {
 protected:
  void SetUp() override {
    DataObjTest::SetUp();
    RegisterDataClasses({TDataObject::StaticClass(), TItem::StaticClass(), TPicky::StaticClass()});
  }
  void TearDown() override {
    SilentReadError = false;
    DataObjTest::TearDown();
  }
};

TEST_F(StreamTest, AnUnknownPropertyWarnsOnceUnlessSilentAndReadingGoesOn) {
  const std::string Text =
      "object NRoot: TItem\n"
      "  DataName = 'root'\n"
      "  object NKid: TPicky\n"
      "    Bogus = 1\n"
      "    DataName = 'kid'\n"
      "  end\n"
      "  object NNext: TItem\n"
      "    Fixed = True\n"
      "  end\n"
      "end\n";
  // Shown in the box, silent, or given with its place to a sink that says where.
  static std::vector<String> Sunk;
  for (const char* Mode : {"shown", "silent", "sink"}) {
    SCOPED_TRACE(Mode);
    const bool Silent = Mode == std::string("silent");
    SilentReadError = Silent;
    Shown.clear();
    Sunk.clear();
    TReadingErrorSink Sink = [](const TReadErrorPlace& Where, const String& Message) {
      Sunk.push_back(Where.ClassName + " " + Where.ObjectName + " " + Where.PropertyName + ": " + Message);
    };
    ReadingErrorSink = Mode == std::string("sink") ? Sink : nullptr;
    auto* Root = DynCast<TItem>(ReadText(Text));
    ReadingErrorSink = nullptr;
    ASSERT_NE(Root, nullptr);
    auto* Kid = DynCast<TPicky>(Root->FindComponent("NKid"));
    ASSERT_NE(Kid, nullptr);
    auto* Next = DynCast<TItem>(Root->FindComponent("NNext"));
    ASSERT_NE(Next, nullptr);
    // The error went to the object being read, through its override, and the item was skipped.
    EXPECT_EQ(Kid->Told, std::vector<String>{RtlMsg::UnknownProperty});
    EXPECT_EQ(Kid->DataName(), "kid");
    EXPECT_TRUE(Next->Fixed());
    EXPECT_EQ(Root->DataName(), "root");
    if (Mode == std::string("shown")) {
      ASSERT_EQ(Shown.size(), 1u);
      EXPECT_EQ(Shown[0].Kind, mkWarning);
      EXPECT_EQ(Shown[0].Text, RtlMsg::UnknownProperty);
    } else {
      EXPECT_TRUE(Shown.empty());
    }
    EXPECT_EQ(Sunk, Mode == std::string("sink")
                        ? std::vector<String>{String("TPicky NKid Bogus: ") + RtlMsg::UnknownProperty}
                        : std::vector<String>{});
    Root->Free();
  }
}

// A reference the property cannot take is found out after the whole stream is read, and still
// reaches the object that was being read when it was recorded.
TEST_F(StreamTest, AWrongClassReferenceIsReportedToItsObjectAfterTheRead) {
  auto* Root =
      DynCast<TItem>(ReadText("object NRoot: TItem\n"
                              "  object NKid: TPicky\n"
                              "    Deny = NPlain\n"
                              "  end\n"
                              "  object NPlain: TDataObject\n"
                              "  end\n"
                              "end\n"));
  ASSERT_NE(Root, nullptr);
  auto* Kid = DynCast<TPicky>(Root->FindComponent("NKid"));
  ASSERT_NE(Kid, nullptr);
  EXPECT_EQ(Kid->Told.size(), 1u);
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Kid->FDeny, nullptr);
  Root->Free();
}

// Identifiers are global: a line in one stream refers into a book read from another, in either order.
TEST_F(StreamTest, ObjectsAreFoundByIdentifierAcrossTwoStreams) {
  const std::string Book =
      "object NBook: TDataObject\n"
      "  object NAccounts: TDataObject\n"
      "    object NCash: TItem\n"
      "    end\n"
      "  end\n"
      "end\n";
  const std::string Slips =
      "object NSlips: TDataObject\n"
      "  object NLine: TItem\n"
      "    Plain = NBOOK.naccounts\n"
      "    Deny = naccounts.NCash\n"
      "  end\n"
      "end\n";
  for (bool BookFirst : {true, false}) {
    SCOPED_TRACE(BookFirst ? "book first" : "slips first");
    TComponent* First = ReadText(BookFirst ? Book : Slips);
    if (!BookFirst) {
      EXPECT_EQ(PendingFixupCount(), 2u);  // the first segments name nothing yet
    }
    TComponent* Second = ReadText(BookFirst ? Slips : Book);
    EXPECT_EQ(PendingFixupCount(), 0u);
    auto* Line = DynCast<TItem>(FindGlobalDataObject("NLine"));
    auto* Cash = DynCast<TItem>(FindGlobalDataObject("ncash"));
    ASSERT_TRUE(Line && Cash);
    EXPECT_EQ(Line->FPlain, FindGlobalDataObject("NAccounts"));
    EXPECT_EQ(Line->FDeny, Cash);
    // Assigned through the writer: the constraint holds.
    EXPECT_THROW(Cash->Free(), EDataObjectError);
    static_cast<TDataObject*>(BookFirst ? Second : First)->Free();
    Cash->Free();
    static_cast<TDataObject*>(BookFirst ? First : Second)->Free();
  }
  // A stream destroyed while its references are pending takes them along: a later book finds no
  // holder to assign to.
  TComponent* Orphan = ReadText(Slips);
  EXPECT_EQ(PendingFixupCount(), 2u);
  static_cast<TDataObject*>(Orphan)->Free();
  EXPECT_EQ(PendingFixupCount(), 0u);
  static_cast<TDataObject*>(ReadText(Book))->Free();
}

// --- Data class registry -----------------------------------------------------------------------------------

class TRegA : public TDataObject {
  KIV_CLASS(TRegA, TDataObject)
 public:
  using TDataObject::TDataObject;
};
class TRegB : public TRegA {
  KIV_CLASS(TRegB, TRegA)
 public:
  using TRegA::TRegA;
};
class TRegC : public TDataObject {
  KIV_CLASS(TRegC, TDataObject)
 public:
  using TDataObject::TDataObject;
};
class TRegD : public TDataObject {
  KIV_CLASS(TRegD, TDataObject)
 public:
  using TDataObject::TDataObject;
};
#define SIMPLE_CLASS(C)                                        \
  TClass C::StaticClass() {                                    \
    static const TClassInfo Info = TClassBuilder<C>().Build(); \
    return &Info;                                              \
  }
SIMPLE_CLASS(TRegA)
SIMPLE_CLASS(TRegB)
SIMPLE_CLASS(TRegC)
SIMPLE_CLASS(TRegD)

std::vector<TClass> Registered() {
  return {DataClassList->begin(), DataClassList->end()};
}

TEST_F(DataObjTest, RegisteringTwiceOrUnregisteringAStrangerRaisesAndChangesNothing) {
  TClass A = TRegA::StaticClass();
  RegisterDataClass(A);
  RegisterDataClass(nullptr);
  try {
    RegisterDataClass(A);
    FAIL();
  } catch (const EDataObjectError& E) {
    EXPECT_EQ(E.Message(), "TRegAは既に登録されています");
  }
  EXPECT_EQ(Registered(), std::vector<TClass>{A});
  EXPECT_EQ(GetClass("TRegA"), A);
  try {
    UnregisterDataClass(TRegC::StaticClass());
    FAIL();
  } catch (const EDataObjectError& E) {
    EXPECT_EQ(E.Message(), "TRegCは登録されていません");
  }
  UnregisterDataClass(nullptr);
  UnregisterDataClass(A);
  EXPECT_TRUE(Registered().empty());
  EXPECT_EQ(GetClass("TRegA"), nullptr);
}

TEST_F(DataObjTest, AnArrayStopsAtItsFirstFailure) {
  RegisterDataClass(TRegC::StaticClass());
  EXPECT_THROW(RegisterDataClasses(
                   {TRegA::StaticClass(), TRegB::StaticClass(), TRegC::StaticClass(), TRegD::StaticClass()}),
               EDataObjectError);
  EXPECT_EQ(Registered(),
            (std::vector<TClass>{TRegC::StaticClass(), TRegA::StaticClass(), TRegB::StaticClass()}));
  EXPECT_EQ(GetClass("TRegD"), nullptr);
  EXPECT_THROW(UnregisterDataClasses({TRegA::StaticClass(), TRegD::StaticClass(), TRegB::StaticClass()}),
               EDataObjectError);
  EXPECT_EQ(Registered(), (std::vector<TClass>{TRegC::StaticClass(), TRegB::StaticClass()}));
  UnregisterDataClasses({TRegB::StaticClass(), TRegC::StaticClass()});
  EXPECT_EQ(GetClass("TRegB"), nullptr);
}

TEST_F(DataObjTest, IsClassInheritsStopsBelowTObject) {
  TClass Obj = TObject::StaticClass();
  struct {
    TClass Class, Base;
    bool Expected;
  } Cases[] = {
      {TRegB::StaticClass(), TRegB::StaticClass(), true},
      {TRegB::StaticClass(), TRegA::StaticClass(), true},
      {TRegB::StaticClass(), TComponent::StaticClass(), true},
      {TRegB::StaticClass(), TPersistent::StaticClass(), true},
      {TRegA::StaticClass(), TRegB::StaticClass(), false},
      {TRegB::StaticClass(), TRegC::StaticClass(), false},
      {TRegB::StaticClass(), Obj, false},
      {Obj, TRegA::StaticClass(), false},
      {Obj, Obj, true},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(IsClassInherits(C.Class, C.Base), C.Expected)
        << C.Class->ClassName << " / " << C.Base->ClassName;
}

// --- Constraint registry ----------------------------------------------------------------------------------

PPropInfo Prop(const char* Name) {
  return GetPropInfo(TItem::StaticClass(), Name);
}

TEST_F(DataObjTest, ConstraintRegistrationNeedsTheExactPropertyName) {
  try {
    RegisterConstraint(TItem::StaticClass(), "deny", ctDenyDelete);
    FAIL();
  } catch (const EConstraintError& E) {
    EXPECT_EQ(E.Message(), "参照制約を設定できません\r\nTItemにpublished denyがありません");
  }
  try {
    UnRegisterConstraint(TItem::StaticClass(), "Missing");
    FAIL();
  } catch (const EConstraintError& E) {
    EXPECT_EQ(E.Message(), "TItemにpublished Missingはありません");
  }
  EXPECT_EQ(ConstraintList->GetComponentCount(), 2);
}

TEST_F(DataObjTest, FirstRegistrationOfADescriptorCountsAndGoesFirst) {
  TClass Sub = TSubItem::StaticClass();
  // Through the descendant, for an inherited property: the same descriptor governs TItem too.
  RegisterConstraint(Sub, "Other", ctCascadeDelete);
  RegisterConstraint(TItem::StaticClass(), "Other", ctDenyDelete);
  EXPECT_EQ(GetPropInfo(Sub, "Other"), Prop("Other"));
  EXPECT_EQ(GetCtType(TItem::StaticClass(), Prop("Other")), ctCascadeDelete);
  EXPECT_EQ(GetCtType(nullptr, Prop("Other")), ctCascadeDelete);  // the class takes no part
  UnRegisterConstraint(TItem::StaticClass(), "Other");
  EXPECT_EQ(GetCtType(Sub, Prop("Other")), ctDenyDelete);
  UnRegisterConstraint(Sub, "Other");
  EXPECT_EQ(GetCtType(Sub, Prop("Other")), ctNone);
  try {
    UnRegisterConstraint(TItem::StaticClass(), "Other");
    FAIL();
  } catch (const EConstraintError& E) {
    EXPECT_EQ(E.Message(), "参照制約を解除できません\r\nTItem.Otherには参照制約が設定されていません");
  }
  EXPECT_EQ(GetCtType(TItem::StaticClass(), nullptr), ctNone);
  EXPECT_EQ(GetCtType(TItem::StaticClass(), Prop("Plain")), ctNone);
}

// --- The life of one reference ----------------------------------------------------------------------------

// The referred object lives in one folder, the referrer in another, as slips and journal lines do.
class ReferenceTest : public DataObjTest {
 protected:
  void SetUp() override {
    DataObjTest::SetUp();
    Targets = new TDataObject(nullptr);
    Referrers = new TDataObject(nullptr);
    T = new TItem(Targets);
    R = new TItem(Referrers);
    TName = T->GetOID();
    RName = R->GetOID();
  }
  void TearDown() override {
    Referrers->Destroy();
    Targets->Destroy();
    DataObjTest::TearDown();
  }
  void Refer(TConstraintType Type, TItem* From, TItem* To) {
    switch (Type) {
      case ctNone:
        From->SetPlain(To);
        break;
      case ctDenyDelete:
        From->SetDeny(To);
        break;
      case ctCascadeDelete:
        From->SetCascade(To);
        break;
    }
  }
  static TDataObject* Field(TConstraintType Type, TItem* From) {
    switch (Type) {
      case ctNone:
        return From->FPlain;
      case ctDenyDelete:
        return From->FDeny;
      case ctCascadeDelete:
        return From->FCascade;
    }
    return nullptr;
  }
  String DenyMessage(TDataObject* Referred, TDataObject* Referrer) {
    return Referred->ClassName() + ":" + Referred->GetOID() + "は\r\n" + Referrer->ClassName() + ":" +
           Referrer->GetOID() + "\r\nからの参照制約により破棄できません";
  }
  TDataObject* Targets;
  TDataObject* Referrers;
  TItem* T;
  TItem* R;
  String TName, RName;
};

TEST_F(ReferenceTest, EachTypeThroughFreeDestroyAndRemoval) {
  enum TEvent { evFree, evDestroy, evRemoval };
  struct TCase {
    TConstraintType Type;
    TEvent Event;
    const char* Raises;  // "" none, "DataObject", "Constraint"
    bool TargetSurvives, ReferrerSurvives, StillPoints;
  } Cases[] = {
      {ctNone, evFree, "", false, true, false},
      {ctNone, evDestroy, "", false, true, false},
      {ctNone, evRemoval, "", true, true, true},
      {ctDenyDelete, evFree, "DataObject", true, true, true},
      {ctDenyDelete, evDestroy, "Constraint", false, true, false},
      {ctDenyDelete, evRemoval, "", true, true, true},
      {ctCascadeDelete, evFree, "", false, false, false},
      {ctCascadeDelete, evDestroy, "", false, false, false},
      {ctCascadeDelete, evRemoval, "", true, true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(C.Type) << " event " << int(C.Event));
    auto* Target = new TItem(Targets);
    auto* Referrer = new TItem(Referrers);
    String TargetName = Target->GetOID(), ReferrerName = Referrer->GetOID();
    Refer(C.Type, Referrer, Target);
    ASSERT_EQ(Referrer->GetConstraintType(Target), C.Type);
    // Only a deny-delete referrer joins the list that Free consults.
    ASSERT_EQ(Target->GetReferrerCount(), C.Type == ctDenyDelete ? 1 : 0);
    ASSERT_EQ(Referrer->GetObjectPropInfo(Target), Prop(C.Type == ctNone         ? "Plain"
                                                        : C.Type == ctDenyDelete ? "Deny"
                                                                                 : "Cascade"));
    String Raised;
    try {
      switch (C.Event) {
        case evFree:
          Target->Free();
          break;
        case evDestroy:
          Target->Destroy();
          break;
        case evRemoval:  // leaves its owner without being destroyed: the folders are told
          Targets->RemoveComponent(Target);
          Referrers->Notification(Target, opRemove);
          break;
      }
    } catch (const EConstraintError& E) {
      Raised = "Constraint";
      EXPECT_EQ(E.Message(), "参照制約エラー");
    } catch (const EDataObjectError& E) {
      Raised = "DataObject";
      EXPECT_EQ(E.Message(), DenyMessage(Target, Referrer));
    }
    EXPECT_EQ(Raised, C.Raises);
    EXPECT_EQ(Alive(TargetName), C.TargetSurvives);
    EXPECT_EQ(Alive(ReferrerName), C.ReferrerSurvives);
    if (C.ReferrerSurvives) {
      EXPECT_EQ(Field(C.Type, Referrer) != nullptr, C.StillPoints);
    }
    if (C.Event == evRemoval) Targets->InsertComponent(Target);
    if (C.ReferrerSurvives) Referrer->Destroy();
    if (C.TargetSurvives) Target->Free();
  }
}

TEST_F(ReferenceTest, FreeIsCheckedOnlyThroughADataObjectReference) {
  R->SetDeny(T);
  EXPECT_THROW(T->Free(), EDataObjectError);
  EXPECT_TRUE(Alive(TName));
  // A call typed as a plain component is the unchecked free: the referrer is told and refuses late.
  EXPECT_THROW(static_cast<TComponent*>(T)->Free(), EConstraintError);
  EXPECT_FALSE(Alive(TName));
  EXPECT_EQ(R->FDeny, nullptr);
}

TEST_F(ReferenceTest, FreeNamesTheFirstBlockingReferrerAndReassignmentMovesItLast) {
  auto* R2 = new TItem(Referrers);
  R->SetDeny(T);
  R2->SetDeny(T);
  try {
    T->Free();
    FAIL();
  } catch (const EDataObjectError& E) {
    EXPECT_EQ(E.Message(), DenyMessage(T, R));
  }
  R->SetDeny(T);  // withdraws and joins again: now after R2, and only once
  EXPECT_EQ(T->GetReferrerCount(), 2);
  try {
    T->Free();
    FAIL();
  } catch (const EDataObjectError& E) {
    EXPECT_EQ(E.Message(), DenyMessage(T, R2));
  }
  R2->SetDeny(nullptr);
  try {
    T->Free();
    FAIL();
  } catch (const EDataObjectError& E) {
    EXPECT_EQ(E.Message(), DenyMessage(T, R));
  }
  // A referrer whose property meanwhile points elsewhere, even bypassing the bookkeeping, does not block.
  R->FDeny = R2;
  T->Free();
  EXPECT_FALSE(Alive(TName));
  R->FDeny = nullptr;
}

TEST_F(ReferenceTest, AFreedReferrerLeavesTheListsOfWhatItRefersTo) {
  R->SetDeny(T);
  R->Free();  // checked: withdraws first
  T->Free();
  EXPECT_FALSE(Alive(TName));
}

TEST_F(ReferenceTest, AReferrerDestroyedUncheckedLeavesTheListAllTheSame) {
  R->SetDeny(T);
  Referrers->Destroy();  // its owner goes: no constraint is consulted, the referrer still withdraws
  Referrers = new TDataObject(nullptr);
  T->Free();
  EXPECT_FALSE(Alive(TName));
}

// A referrer that points to one object through two properties: each acts by its own constraint,
// whichever is declared first, and none is left pointing to a destroyed object (the checked Free of
// the referrer at the end reads every property: the sanitizer run shows a stale one).
// The referrer list outgrows its first block and shrinks again in order, and a DataName or change
// handler that comes and goes meanwhile leaves it as it was.
TEST_F(ReferenceTest, TheReferrerListKeepsItsOrderThroughGrowthAndOtherParts) {
  std::vector<TItem*> Lines{R};
  for (int I = 0; I < 8; ++I) Lines.push_back(new TItem(Referrers));
  for (size_t I = 0; I < Lines.size(); ++I) {
    Lines[I]->SetDeny(T);
    if (I == 1) T->SetDataName("Slip");
    if (I == 4) T->SetOnDataChange([](TObject*) {});
  }
  auto Expect = [&](const std::vector<TItem*>& Want) {
    ASSERT_EQ(T->GetReferrerCount(), int32_t(Want.size()));
    for (size_t I = 0; I < Want.size(); ++I) EXPECT_EQ(T->GetReferrer(int32_t(I)), Want[I]) << I;
  };
  Expect(Lines);
  EXPECT_EQ(T->DataName(), "Slip");
  T->SetDataName("");
  T->SetOnDataChange({});
  Lines[3]->SetDeny(nullptr);
  Lines[0]->SetDeny(nullptr);
  Expect({Lines[1], Lines[2], Lines[4], Lines[5], Lines[6], Lines[7], Lines[8]});
  EXPECT_EQ(T->DataName(), "");
  EXPECT_THROW(T->Free(), EDataObjectError);
  for (TItem* L : Lines) L->SetDeny(nullptr);
  Expect({});
  T->SetDataName("Alone");
  EXPECT_EQ(T->DataName(), "Alone");
  T->Free();
  EXPECT_FALSE(Alive(TName));
}

TEST_F(ReferenceTest, TwoPropertiesToOneObjectEachActByTheirOwnConstraint) {
  enum TProp { pPlain, pOther, pDeny, pCascade };  // in declaration order
  struct TCase {
    TProp First, Second;
    TConstraintType OtherType;  // registered for Other in this case
    bool Free;                  // the checked Free of the target, else its unchecked Destroy
    const char* Raises;         // "" none, "DataObject", "Constraint"
    bool TargetSurvives, ReferrerSurvives;
  } Cases[] = {
      {pPlain, pOther, ctNone, true, "", false, true},
      {pPlain, pOther, ctNone, false, "", false, true},
      {pPlain, pDeny, ctNone, true, "DataObject", true, true},
      {pPlain, pDeny, ctNone, false, "Constraint", false, true},
      {pOther, pDeny, ctDenyDelete, true, "DataObject", true, true},
      {pOther, pDeny, ctDenyDelete, false, "Constraint", false, true},
      {pPlain, pCascade, ctNone, true, "", false, false},
      {pPlain, pCascade, ctNone, false, "", false, false},
      {pOther, pDeny, ctCascadeDelete, true, "DataObject", true, true},
      {pOther, pDeny, ctCascadeDelete, false, "", false, false},
      {pDeny, pCascade, ctNone, false, "", false, false},
      {pOther, pCascade, ctCascadeDelete, true, "", false, false},
  };
  auto Field = [](TItem* I, TProp P) -> TDataObject* {
    switch (P) {
      case pPlain:
        return I->FPlain;
      case pOther:
        return I->FOther;
      case pDeny:
        return I->FDeny;
      case pCascade:
        return I->FCascade;
    }
    return nullptr;
  };
  auto Set = [](TItem* I, TProp P, TItem* To) {
    switch (P) {
      case pPlain:
        return I->SetPlain(To);
      case pOther:
        return I->SetOther(To);
      case pDeny:
        return I->SetDeny(To);
      case pCascade:
        return I->SetCascade(To);
    }
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "properties " << int(C.First) << "+" << int(C.Second) << ", Other "
                                    << int(C.OtherType) << (C.Free ? ", Free" : ", Destroy"));
    if (C.OtherType != ctNone) RegisterConstraint(TItem::StaticClass(), "Other", C.OtherType);
    auto* Target = new TItem(Targets);
    auto* Referrer = new TItem(Referrers);
    String TargetName = Target->GetOID(), ReferrerName = Referrer->GetOID();
    Set(Referrer, C.First, Target);
    Set(Referrer, C.Second, Target);
    String Raised;
    try {
      if (C.Free)
        Target->Free();
      else
        Target->Destroy();
    } catch (const EConstraintError& E) {
      Raised = "Constraint";
      EXPECT_EQ(E.Message(), "参照制約エラー");
    } catch (const EDataObjectError& E) {
      Raised = "DataObject";
      EXPECT_EQ(E.Message(), DenyMessage(Target, Referrer));
    }
    EXPECT_EQ(Raised, C.Raises);
    EXPECT_EQ(Alive(TargetName), C.TargetSurvives);
    EXPECT_EQ(Alive(ReferrerName), C.ReferrerSurvives);
    if (C.ReferrerSurvives) {
      TDataObject* Expected = C.TargetSurvives ? Target : nullptr;
      EXPECT_EQ(Field(Referrer, C.First), Expected);
      EXPECT_EQ(Field(Referrer, C.Second), Expected);
      Set(Referrer, C.First, nullptr);
      Set(Referrer, C.Second, nullptr);
      Referrer->Free();
    }
    if (C.TargetSurvives) Target->Free();
    if (C.OtherType != ctNone) UnRegisterConstraint(TItem::StaticClass(), "Other");
  }
}

// Withdrawing one of two deny-delete references leaves the other blocking.
TEST_F(ReferenceTest, OneOfTwoDenyReferencesStillBlocksAfterTheOtherIsWithdrawn) {
  RegisterConstraint(TItem::StaticClass(), "Other", ctDenyDelete);
  R->SetOther(T);
  R->SetDeny(T);
  EXPECT_EQ(T->GetReferrerCount(), 1);
  R->SetDeny(nullptr);
  EXPECT_THROW(T->Free(), EDataObjectError);
  R->SetDeny(T);
  R->SetOther(nullptr);
  EXPECT_THROW(T->Free(), EDataObjectError);
  R->SetDeny(nullptr);
  EXPECT_EQ(T->GetReferrerCount(), 0);
  T->Free();
  EXPECT_FALSE(Alive(TName));
}

// Leaving an owner is no destruction, and the references survive it: a later destruction still acts.
TEST_F(ReferenceTest, MovingAnObjectKeepsItsReferencesWorking) {
  auto* Cell = new TItem(Targets);
  auto* Line = new TItem(Referrers);
  Cell->SetPlain(T);
  Line->SetDeny(T);
  R->SetCascade(Line);
  // Each move tells the old owner's components, which drop their free notifications with the mover.
  Targets->RemoveComponent(T);  // Cell hears it
  Referrers->InsertComponent(T);
  Referrers->RemoveComponent(Line);  // R and T hear it
  Targets->InsertComponent(Line);
  EXPECT_EQ(Cell->FPlain, T);
  EXPECT_EQ(Line->FDeny, T);
  EXPECT_EQ(R->FCascade, Line);
  EXPECT_THROW(T->Destroy(), EConstraintError);  // Line is still told, and Cell
  EXPECT_EQ(Line->FDeny, nullptr);
  EXPECT_EQ(Cell->FPlain, nullptr);
  Line->Free();  // the cascade still reaches R
  EXPECT_FALSE(Alive(RName));
}

TEST_F(ReferenceTest, ReferencesToOtherObjectsAreUntouchedByARemoval) {
  auto* T2 = new TItem(Targets);
  R->SetPlain(T);
  R->SetCascade(T2);
  T->Destroy();
  EXPECT_EQ(R->FPlain, nullptr);
  EXPECT_EQ(R->FCascade, T2);
  EXPECT_TRUE(Alive(RName));
  T2->Free();
  EXPECT_FALSE(Alive(RName));
}

// A cascade-freed referrer whose own Free is refused survives without its reference; the referred
// object's destruction is completed and the refusal comes out of it.
TEST_F(ReferenceTest, RefusedCascadeCompletesTheDestructionAndRaisesTheRefusal) {
  auto* Blocker = new TItem(Referrers);
  R->SetCascade(T);
  Blocker->SetDeny(R);
  try {
    T->Free();
    FAIL();
  } catch (const EConstraintError&) {
    FAIL() << "the refusal is the referrer's own";
  } catch (const EDataObjectError& E) {
    EXPECT_EQ(E.Message(), DenyMessage(R, Blocker));
  }
  EXPECT_FALSE(Alive(TName));
  EXPECT_EQ(Targets->GetDataCount(), 0);
  ASSERT_TRUE(Alive(RName));
  EXPECT_EQ(R->FCascade, nullptr);
  EXPECT_EQ(Blocker->FDeny, R);
  Blocker->SetDeny(nullptr);
  R->Free();
}

TEST_F(ReferenceTest, CascadesChainThroughSeveralReferrers) {
  auto* Middle = new TItem(Referrers);
  auto* Last = new TItem(Targets);
  Middle->SetCascade(T);
  Last->SetCascade(Middle);
  String MiddleName = Middle->GetOID(), LastName = Last->GetOID();
  T->Free();
  EXPECT_FALSE(Alive(TName));
  EXPECT_FALSE(Alive(MiddleName));
  EXPECT_FALSE(Alive(LastName));
}

// Inside a teardown, referrers that go with the same tree neither refuse nor cascade against it.
TEST_F(ReferenceTest, TearingDownAWholeTreeRaisesNothing) {
  auto* Blocker = new TItem(Targets);
  auto* Cell = new TItem(Targets);
  auto* Line = new TItem(Targets);
  auto* Account = new TItem(Targets);  // the last owned: destroyed first
  Cell->SetCascade(Account);           // would cascade, but its Free is refused by Blocker
  Blocker->SetDeny(Cell);
  Line->SetDeny(Account);  // would refuse late
  Line->SetPlain(Cell);
  T->SetDeny(Line);
  Targets->SetName("Targets");
  EXPECT_NO_THROW(Targets->Destroy());
  EXPECT_FALSE(Alive("Targets"));
  EXPECT_FALSE(Alive(TName));
  Targets = new TDataObject(nullptr);
}

// A tree destroyed while a referrer outside it still refers in: the tree goes, the referrer is told,
// drops the reference and says so.
TEST_F(ReferenceTest, DestroyingATreeReferredToFromOutsideRefusesLate) {
  auto* Inner = new TItem(T);
  R->SetDeny(Inner);
  String InnerName = Inner->GetOID();
  EXPECT_THROW(T->Free(), EConstraintError);  // T itself has no blocking referrer
  EXPECT_FALSE(Alive(TName));
  EXPECT_FALSE(Alive(InnerName));
  EXPECT_EQ(R->FDeny, nullptr);
}

// Counts the removal notifications it receives for one component.
class TCountingItem : public TItem {
  KIV_CLASS(TCountingItem, TItem)
 public:
  explicit TCountingItem(TComponent* AOwner) : TItem(AOwner) {}
  void Notification(TComponent* Component, TOperation Operation) override {
    if (Component == Watched && Operation == opRemove) ++Told;
    TItem::Notification(Component, Operation);
  }
  const TComponent* Watched = nullptr;
  int Told = 0;
};
TClass TCountingItem::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TCountingItem>().Build();
  return &Info;
}

// Whatever a referrer did with its references to an object, the object's unchecked destruction
// tells it exactly once, leaves it pointing to nothing destroyed, and refuses late only for a
// deny-delete reference still in place; the referrer then goes without touching what went.
TEST_F(ReferenceTest, EveryReferrerIsToldOnceOfADestruction) {
  struct TCase {
    const char* Name;
    void (*Steps)(TItem* Referrer, TItem* Target, TItem* Other);
    bool Raises;
  } Cases[] = {
      {"deny", [](TItem* R, TItem* T, TItem*) { R->SetDeny(T); }, true},
      {"deny set twice", [](TItem* R, TItem* T, TItem*) { R->SetDeny(T), R->SetDeny(T); }, true},
      {"deny withdrawn", [](TItem* R, TItem* T, TItem*) { R->SetDeny(T), R->SetDeny(nullptr); }, false},
      {"deny moved on", [](TItem* R, TItem* T, TItem* O) { R->SetDeny(T), R->SetDeny(O); }, false},
      {"plain, then deny", [](TItem* R, TItem* T, TItem*) { R->SetPlain(T), R->SetDeny(T); }, true},
      {"deny, then plain", [](TItem* R, TItem* T, TItem*) { R->SetDeny(T), R->SetPlain(T); }, true},
      {"deny withdrawn, plain kept",
       [](TItem* R, TItem* T, TItem*) { R->SetDeny(T), R->SetPlain(T), R->SetDeny(nullptr); }, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* Target = new TItem(Targets);
    auto* Other = new TItem(Targets);
    auto* Referrer = new TCountingItem(Referrers);
    Referrer->Watched = Target;
    C.Steps(Referrer, Target, Other);
    bool Raised = false;
    try {
      Target->Destroy();
    } catch (const EConstraintError&) {
      Raised = true;
    }
    EXPECT_EQ(Raised, C.Raises);
    EXPECT_EQ(Referrer->Told, 1);
    EXPECT_EQ(Referrer->FPlain, nullptr);
    EXPECT_NE(Referrer->FDeny, Target);
    Referrer->Free();  // reads every property, and the sanitizer run shows a stale link
    Other->Free();
  }
}

TEST_F(ReferenceTest, ReferrerListIsReleasedWhenEmptyAndSelfReferenceBlocks) {
  R->SetDeny(T);
  R->SetDeny(nullptr);
  T->Free();
  EXPECT_FALSE(Alive(TName));
  R->SetDeny(R);
  EXPECT_THROW(R->Free(), EDataObjectError);
  R->SetDeny(nullptr);
  R->Free();
  EXPECT_FALSE(Alive(RName));
}

// Cascades that lead back into a destruction already under way: an owner that cascades from its own
// child, directly or through a third object, and a ring. Freeing any of them takes all of them, each
// destroyed once (the sanitizer run shows it).
TEST_F(ReferenceTest, CascadesBackIntoADestructionUnderWayDestroyEachObjectOnce) {
  for (bool ViaThird : {false, true}) {
    for (bool FreeChild : {false, true}) {
      SCOPED_TRACE(testing::Message() << (ViaThird ? "via a third" : "direct")
                                      << (FreeChild ? ", child" : ", owner") << " freed");
      auto* Owner = new TItem(Referrers);
      auto* Child = new TItem(Owner);
      auto* Third = new TItem(Targets);
      if (ViaThird) {
        Third->SetCascade(Child);
        Owner->SetCascade(Third);
      } else {
        Owner->SetCascade(Child);
      }
      String Names[] = {Owner->GetOID(), Child->GetOID(), Third->GetOID()};
      EXPECT_NO_THROW(FreeChild ? Child->Free() : Owner->Free());
      EXPECT_FALSE(Alive(Names[0]));
      EXPECT_FALSE(Alive(Names[1]));
      EXPECT_EQ(Alive(Names[2]), !ViaThird);
      if (!ViaThird) Third->Free();
    }
  }
  // A ring of cascades, as a hostile file can hold: each is freed with the one before it.
  auto* A = new TItem(Targets);
  auto* B = new TItem(Referrers);
  auto* C = new TItem(Targets);
  B->SetCascade(A);
  C->SetCascade(B);
  A->SetCascade(C);
  String Names[] = {A->GetOID(), B->GetOID(), C->GetOID()};
  EXPECT_NO_THROW(A->Free());
  for (const String& Name : Names) EXPECT_FALSE(Alive(Name));
}

}  // namespace
