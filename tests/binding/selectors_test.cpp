// Data selectors: the refresh pass, chain structure, navigation, deletion, and how a selector lets
// go of data that is destroyed under it.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "binding/Kiv.h"
#include "tests/support/DataProbes.h"

namespace {

std::vector<String> Log;

class TNode : public TDataObject {
  KIV_CLASS(TNode, TDataObject)
 public:
  explicit TNode(TComponent* AOwner, const char* Label = "") : TDataObject(AOwner) { SetDataName(Label); }
};
TClass TNode::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TNode>().Build();
  return &Info;
}

// Holds a reference under a constraint: a tail goes with its head (a lock refuses its target's Free).
class TTail : public TNode {
  KIV_CLASS(TTail, TNode)
 public:
  explicit TTail(TComponent* AOwner, const char* Label) : TNode(AOwner, Label) {}
  TDataObject* FHead = nullptr;
  void SetHead(TDataObject* V) { SetConstraintRef(FHead, V); }
};
TClass TTail::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TTail>().Property("Head", &TTail::FHead, &TTail::SetHead).Build();
  return &Info;
}

// Tells the one class of its children as it is told to: what an owner that keeps count would say.
class TBundle : public TNode {
  KIV_CLASS(TBundle, TNode)
 public:
  using TNode::TNode;
  TClass Told = nullptr;
  TClass ChildClass() override { return Told; }
};
TClass TBundle::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TBundle>().Build();
  return &Info;
}

TDataSelector* NewSelector(TComponent* Owner, const char* Name, TCustomDataSelector* Parent = nullptr) {
  auto* S = new TDataSelector(Owner);
  S->SetName(Name);
  S->SetParentSelector(Parent);
  return S;
}

String Label(TDataObject* O) {
  return O ? O->DataName() : String("none");
}

class Selectors : public ::testing::Test {
 protected:
  void SetUp() override {
    Log.clear();
    RegisterLockConstraint();
    if (GetCtType(TTail::StaticClass(), GetPropInfo(TTail::StaticClass(), "Head")) == ctNone)
      RegisterConstraint(TTail::StaticClass(), "Head", ctCascadeDelete);
    Form = new TComponent(nullptr);
    Tree = new TNode(nullptr, "tree");
    Folder = new TNode(Tree, "folder");
    A = new TNode(Folder, "a");
    B = new TNode(Folder, "b");
    C = new TNode(Folder, "c");
    Top = NewSelector(Form, "Top");
    Top->SetData(Tree);
    Mid = NewSelector(Form, "Mid", Top);
    Mid->SetData(Folder);
    Low = NewSelector(Form, "Low", Mid);
  }
  void TearDown() override {
    Form->Destroy();
    if (Tree) Tree->Destroy();
  }
  TComponent* Form;
  TNode *Tree, *Folder, *A, *B, *C;
  TDataSelector *Top, *Mid, *Low;
};

TEST_F(Selectors, PassRunsTopDownThroughEventsLinksAndChildren) {
  auto* Side = NewSelector(Form, "Side", Top);  // a second child of Top, attached after Mid
  std::vector<TDataViewLink*> Links;
  for (TDataSelector* S : {Top, Mid, Low, Side}) {
    S->OnDataChange = [](TObject* Sender) { Log.push_back(static_cast<TComponent*>(Sender)->Name()); };
    for (const char* Suffix : {".link1", ".link2"}) {
      auto* L = new TGridDataViewLink(nullptr);
      String Tag = S->Name() + Suffix;
      L->SetSelector(S);
      L->OnDataChange = [Tag, L](TObject* Sender) {
        EXPECT_EQ(Sender, L);
        Log.push_back(Tag);
      };
      Links.push_back(L);
    }
  }
  Log.clear();
  Low->SetData(B);
  const std::vector<String> Want = {"Top", "Top.link1", "Top.link2", "Mid",  "Mid.link1",  "Mid.link2",
                                    "Low", "Low.link1", "Low.link2", "Side", "Side.link1", "Side.link2"};
  EXPECT_EQ(Log, Want);
  // An unchanged value refreshes all the same.
  Log.clear();
  Low->SetData(B);
  EXPECT_EQ(Log, Want);
  for (TDataViewLink* L : Links) L->Destroy();
}

// A handler that destroys a selector or a link while a pass or a walk runs: what is gone is not
// touched again (the sanitizer run shows a read of it), its own teardown detaches as it always
// does, and the pass still reaches everything after it.
TEST_F(Selectors, HandlersThatDestroyTheirSelectorOrLinkEndThePassCleanly) {
  struct TCase {
    const char* Name;
    const char* Trigger;  // the handler that destroys: a selector's event, a link, "Mid.filter", "Mid.each"
    const char* Victim;   // "Mid" or "Mid.link1"
    std::vector<String> Want;
  } Cases[] = {
      {"a change event destroys its selector",
       "Mid",
       "Mid",
       {"Top", "Top.link", "Mid", "Mid.link2", "Mid.link1", "Low", "Low.link", "Side", "Side.link"}},
      {"a link destroys its selector",
       "Mid.link1",
       "Mid",
       {"Top", "Top.link", "Mid", "Mid.link1", "Mid.link2", "Mid.link1", "Low", "Low.link", "Side",
        "Side.link"}},
      {"a link destroys itself",
       "Mid.link1",
       "Mid.link1",
       {"Top", "Top.link", "Mid", "Mid.link1", "Mid.link2", "Low", "Low.link", "Side", "Side.link"}},
      {"a child's change event destroys its parent",
       "Low",
       "Mid",
       {"Top", "Top.link", "Mid", "Mid.link1", "Mid.link2", "Low", "Mid.link2", "Mid.link1", "Low",
        "Low.link", "Low.link", "Side", "Side.link"}},
      {"the filter destroys its selector",
       "Mid.filter",
       "Mid",
       {"Top", "Top.link", "Mid.link2", "Mid.link1", "Low", "Low.link", "Side", "Side.link"}},
      {"a for-each procedure destroys its selector",
       "Mid.each",
       "Mid",
       {"a", "Mid.link2", "Mid.link1", "Low", "Low.link"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* Owner = new TComponent(nullptr);
    std::map<String, TDataSelector*> Sel;
    Sel["Top"] = NewSelector(Owner, "Top");
    Sel["Top"]->SetData(Tree);
    Sel["Mid"] = NewSelector(Owner, "Mid", Sel["Top"]);
    Sel["Mid"]->SetData(Folder);
    Sel["Low"] = NewSelector(Owner, "Low", Sel["Mid"]);
    Sel["Low"]->SetData(A);
    Sel["Side"] = NewSelector(Owner, "Side", Sel["Top"]);
    std::map<String, TDataViewLink*> Links;
    auto Act = [&](const String& Tag) {
      if (Tag != C.Trigger) return;
      if (auto It = Sel.find(C.Victim); It != Sel.end() && It->second) {
        TDataSelector* Victim = It->second;
        It->second = nullptr;
        Victim->Destroy();
      } else if (auto L = Links.find(C.Victim); L != Links.end() && L->second) {
        TDataViewLink* Victim = L->second;
        L->second = nullptr;
        Victim->Destroy();
      }
    };
    for (const char* Name : {"Top", "Mid", "Low", "Side"}) {
      TDataSelector* S = Sel[Name];
      S->OnDataChange = [&Act, Tag = String(Name)](TObject*) {
        Log.push_back(Tag);
        Act(Tag);
      };
      for (const char* Suffix : S->Name() == "Mid" ? std::vector<const char*>{".link1", ".link2"}
                                                   : std::vector<const char*>{".link"}) {
        String Tag = S->Name() + Suffix;
        auto* L = new TGridDataViewLink(nullptr);
        L->SetSelector(S);
        L->OnDataChange = [&Act, Tag](TObject*) {
          Log.push_back(Tag);
          Act(Tag);
        };
        Links[Tag] = L;
      }
    }
    Sel["Mid"]->OnFilterItem = [&Act](TObject*, TObject*, bool&) { Act("Mid.filter"); };
    Log.clear();
    if (String(C.Trigger) == "Mid.each")
      Sel["Mid"]->ForEach([&Act](TDataObject* D) {
        Log.push_back(D->DataName());
        Act("Mid.each");
      });
    else
      Sel["Top"]->NotifyUpdate();
    EXPECT_EQ(Log, C.Want);
    bool SelectorGoes = String(C.Victim) == "Mid";
    EXPECT_EQ(Sel["Mid"] == nullptr, SelectorGoes);
    EXPECT_EQ(Owner->GetComponentCount(), SelectorGoes ? 3 : 4);
    for (auto& [Tag, L] : Links)
      if (L) L->Destroy();
    Owner->Destroy();
  }
}

TEST_F(Selectors, ParentChainRefusesCyclesAndChildrenOutliveTheirParent) {
  for (TDataSelector* Bad : {Top, Mid, Low}) {
    try {
      Top->SetParentSelector(Bad);
      ADD_FAILURE() << Bad->Name();
    } catch (const EKivComponentError& E) {
      EXPECT_EQ(E.Message(), Bad->Name() + "は循環参照になります");
    }
  }
  EXPECT_EQ(Top->ParentSelector(), nullptr);
  EXPECT_EQ(Mid->ChildSelectorCount(), 1);
  // An ancestor higher up is a valid parent.
  Low->SetParentSelector(Top);
  EXPECT_EQ(Low->ParentSelector(), Top);
  EXPECT_EQ(Mid->ChildSelectorCount(), 0);
  ASSERT_EQ(Top->ChildSelectorCount(), 2);
  EXPECT_EQ(Top->ChildSelector(1), Low);
  EXPECT_TRUE(Top->IsLinkedTo(Low));
  EXPECT_FALSE(Low->IsLinkedTo(Top));
  EXPECT_FALSE(Top->IsLinkedTo(nullptr));
  // Destroying a parent leaves its children without parent.
  Low->SetParentSelector(Mid);
  Mid->Destroy();
  EXPECT_EQ(Low->ParentSelector(), nullptr);
  EXPECT_EQ(Top->ChildSelectorCount(), 0);
}

TEST_F(Selectors, ValidationDropsDataOnlyWhenTheParentsDataFails) {
  Low->SetData(B);
  // Data that the parent's data does not own survives a pass while the parent's data is valid.
  Low->SetData(Tree);
  EXPECT_EQ(Low->Data(), Tree);
  Top->NotifyUpdate();
  EXPECT_EQ(Low->Data(), Tree);
  // Once the parent has none, it goes.
  Mid->SetData(nullptr);
  EXPECT_EQ(Low->Data(), nullptr);
  // The parent's validation includes its filter: a parent whose filter rejects its own data keeps
  // it (its parent's data is valid), but a child holding data outside it drops its own.
  Mid->SetData(Folder);
  Low->SetData(Tree);
  Mid->OnFilterItem = [](TObject*, TObject*, bool& Accept) { Accept = false; };
  Top->NotifyUpdate();
  EXPECT_EQ(Mid->Data(), Folder);
  EXPECT_EQ(Low->Data(), nullptr);
}

TEST_F(Selectors, OnlyTheOutermostEndUpdateRunsThePass) {
  int Passes = 0;
  Top->OnDataChange = [&](TObject*) { ++Passes; };
  Low->EndUpdate();  // without BeginUpdate: nothing
  EXPECT_EQ(Passes, 0);
  Low->BeginUpdate();
  Low->BeginUpdate();
  Low->SetData(A);  // the count holds nothing back
  EXPECT_EQ(Passes, 1);
  Low->EndUpdate();
  EXPECT_EQ(Passes, 1);
  Low->EndUpdate();
  EXPECT_EQ(Passes, 2);
  Low->EndUpdate();
  EXPECT_EQ(Passes, 2);
}

TEST_F(Selectors, NavigationSkipsRejectedObjectsAndStopsAtTheEnds) {
  auto* Other = new TLockProbe(Folder);  // between c and the end: rejected by the filter below
  auto* D = new TNode(Folder, "d");
  Low->OnFilterItem = [](TObject* Sender, TObject* Data, bool& Accept) {
    EXPECT_NE(Sender, nullptr);
    Accept = static_cast<TDataObject*>(Data)->Is<TNode>();
  };
  EXPECT_EQ(Low->GetNext(), A);  // no data: GetFirst
  EXPECT_EQ(Low->GetPrev(), A);
  EXPECT_EQ(Low->GetFirst(), A);
  EXPECT_EQ(Low->GetLast(), D);
  Low->SetData(C);
  EXPECT_EQ(Low->GetNext(), D);  // skips the rejected object
  Low->SetData(D);
  EXPECT_EQ(Low->GetPrev(), C);
  EXPECT_EQ(Low->GetNext(), D);  // the last stays: no wrap-around
  Low->SetData(A);
  EXPECT_EQ(Low->GetPrev(), A);

  const std::pair<TStartPosition, TNode*> Starts[] = {
      {spFirst, A}, {spNext, B}, {spNext, C}, {spPrev, B}, {spLast, D}};
  for (auto [Pos, Want] : Starts) {
    Low->SetStartPosition(Pos);
    Low->GetStartPosition();
    EXPECT_EQ(Low->Data(), Want) << int(Pos);
  }

  // A filter that rejects everything leaves the current data as the answer.
  Low->OnFilterItem = [](TObject*, TObject*, bool& Accept) { Accept = false; };
  EXPECT_EQ(Low->GetFirst(), D);
  EXPECT_EQ(Low->GetLast(), D);
  // Without a parent, or with a parent without data, navigation answers the current data.
  Low->OnFilterItem = nullptr;
  EXPECT_EQ(Top->GetFirst(), Tree);
  EXPECT_EQ(Top->GetNext(), Tree);
  auto* X = new TNode(Tree, "x");
  Mid->SetData(X);
  Low->SetData(B);  // kept: Mid's data is valid
  X->Destroy();     // Mid drops its data without a pass; Low still holds b
  ASSERT_EQ(Mid->Data(), nullptr);
  for (TDataObject* Got : {Low->GetFirst(), Low->GetNext(), Low->GetPrev(), Low->GetLast()})
    EXPECT_EQ(Got, B);
  (void)Other;
}

TEST_F(Selectors, SelectionTestAndDesigner) {
  int Calls = 0;
  Low->OnFilterItem = [&](TObject*, TObject*, bool& Accept) {
    ++Calls;
    Accept = false;
  };
  EXPECT_FALSE(Low->SelectItem(Tree));  // fails ownership: the filter is not asked
  EXPECT_EQ(Calls, 0);
  EXPECT_FALSE(Low->SelectItem(A));
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Top->SelectItem(Tree));  // no parent, no filter: everything passes
  Low->SetDesigning(true);
  EXPECT_TRUE(Low->SelectItem(A));  // in a designer the filter is not called
  EXPECT_FALSE(Low->SelectItem(Tree));
  EXPECT_EQ(Calls, 1);
}

TEST_F(Selectors, OneVerdictForAWholeListOnlyWhenTheFilterGoesByClassAndTheOwnerTellsIt) {
  // Low's parent holds Folder; Inside lies below it, Beside does not.
  auto* Inside = new TBundle(Folder, "inside");
  auto* Beside = new TBundle(Tree, "beside");
  for (TBundle* Owner : {Inside, Beside}) {
    Owner->Told = TNode::StaticClass();
    new TNode(Owner, "first");
    new TNode(Owner, "second");
  }
  auto* Empty = new TBundle(Folder, "empty");
  Empty->Told = TNode::StaticClass();
  std::vector<String> Asked;
  bool Verdict = true;
  Low->OnFilterItem = [&](TObject*, TObject* Data, bool& Accept) {
    Asked.push_back(Label(static_cast<TDataObject*>(Data)));
    Accept = Verdict;
  };
  struct TCase {
    const char* What;
    bool ByClass;
    TBundle* Owner;
    bool Filter;  // the filter's verdict
    bool ParentHasData;
    bool Designing;
    bool Whole;  // one verdict given
    bool Accept;
    std::vector<String> Asked;
  };
  const std::vector<TCase> Cases = {
      {"not by class", false, Inside, true, true, false, false, false, {}},
      {"accepted whole", true, Inside, true, true, false, true, true, {"first"}},
      {"rejected whole", true, Inside, false, true, false, true, false, {"first"}},
      {"no children", true, Empty, true, true, false, false, false, {}},
      {"outside the parent's data", true, Beside, true, true, false, false, false, {}},
      {"the parent without data", true, Inside, true, false, false, true, false, {}},
      {"in a designer", true, Inside, false, true, true, true, true, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Low->FilterByClass = C.ByClass;
    Verdict = C.Filter;
    Mid->SetData(C.ParentHasData ? Folder : nullptr);
    Low->SetDesigning(C.Designing);
    Asked.clear();
    bool Accept = !C.Accept;
    EXPECT_EQ(Low->SelectChildren(C.Owner, Accept), C.Whole);
    if (C.Whole) {
      EXPECT_EQ(Accept, C.Accept);
    }
    EXPECT_EQ(Asked, C.Asked);
  }
  // An owner that does not tell its children's class is asked of child by child.
  Low->FilterByClass = true;
  Low->SetDesigning(false);
  Mid->SetData(Folder);
  Inside->Told = nullptr;
  bool Accept = false;
  EXPECT_FALSE(Low->SelectChildren(Inside, Accept));
}

TEST_F(Selectors, ForEachVisitsAcceptedChildrenOfTheData) {
  Low->SetData(Folder);  // Folder is owned by Mid's data itself: its children pass the ownership test
  Low->OnFilterItem = [](TObject*, TObject* Data, bool& Accept) {
    Accept = Data != nullptr && Label(static_cast<TDataObject*>(Data)) != "b";
  };
  std::vector<String> Seen;
  Low->ForEach([&](TDataObject* O) { Seen.push_back(Label(O)); });
  EXPECT_EQ(Seen, (std::vector<String>{"a", "c"}));
  // The procedure may free what it is given, and still sees every object.
  Low->OnFilterItem = nullptr;
  Seen.clear();
  Low->ForEach([&](TDataObject* O) {
    Seen.push_back(Label(O));
    O->Free();
  });
  EXPECT_EQ(Seen, (std::vector<String>{"a", "b", "c"}));
  EXPECT_EQ(Folder->GetDataCount(), 0);
  A = B = C = nullptr;
}

TEST_F(Selectors, DeleteObjectSelectsTheNeighbour) {
  struct Case {
    const char* Delete;
    const char* Then;
  };
  // Deleting b of a, b, c selects c; deleting the last, c, selects the one before it; a alone, none.
  const Case Cases[] = {{"b", "c"}, {"c", "a"}, {"a", "none"}};
  Low->SetData(B);
  int Passes = 0;
  Top->OnDataChange = [&](TObject*) { ++Passes; };
  for (const Case& K : Cases) {
    ASSERT_EQ(Label(Low->Data()), K.Delete);
    Passes = 0;
    Low->DeleteObject();
    EXPECT_EQ(Label(Low->Data()), K.Then) << K.Delete;
    EXPECT_EQ(Passes, 1);
  }
  EXPECT_EQ(Folder->GetDataCount(), 0);
  // With no data: frees nothing and selects the first acceptable object.
  auto* E = new TNode(Folder, "e");
  Low->DeleteObject();
  EXPECT_EQ(Low->Data(), E);
  EXPECT_EQ(Folder->GetDataCount(), 1);
  A = B = C = nullptr;
}

TEST_F(Selectors, DeleteObjectOnTheFirst) {
  Low->SetData(A);
  Low->DeleteObject();
  EXPECT_EQ(Low->Data(), B);
  EXPECT_EQ(Folder->GetDataCount(), 2);
  A = nullptr;
}

TEST_F(Selectors, RefusedFreeKeepsTheSelection) {
  auto* Lock = new TLockProbe(Tree);
  Lock->SetTarget(B);
  Low->SetData(B);
  EXPECT_THROW(Low->DeleteObject(), EDataObjectError);
  EXPECT_EQ(Low->Data(), B);
  EXPECT_EQ(Folder->GetDataCount(), 3);
  Lock->SetTarget(nullptr);
  Low->DeleteObject();
  EXPECT_EQ(Low->Data(), C);
}

TEST_F(Selectors, NeighbourThatGoesWithTheDeletedObjectIsNotSelected) {
  auto* Tail = new TTail(Folder, "tail");  // after c; goes when c goes
  Tail->SetHead(C);
  Low->SetData(C);
  Low->DeleteObject();
  EXPECT_EQ(Low->Data(), nullptr);
  EXPECT_EQ(Folder->GetDataCount(), 2);
  C = nullptr;
}

// Every path by which data goes away leaves no selector and no link with a pointer to it.
TEST_F(Selectors, DataDestroyedByAnyPathIsDropped) {
  auto* Link = new TPropertyDataViewLink(nullptr);
  Link->SetPropertyName("DataName");
  Link->SetSelector(Low);
  bool HasObject;

  Low->SetData(B);
  B->Free();  // checked Free by other code, parent's data still valid
  B = nullptr;
  EXPECT_EQ(Low->Data(), nullptr);
  EXPECT_EQ(Link->GetDisplayText(HasObject), "");
  EXPECT_FALSE(HasObject);
  Top->NotifyUpdate();
  EXPECT_EQ(Low->Data(), nullptr);

  Low->SetData(C);
  C->Destroy();  // unchecked
  C = nullptr;
  EXPECT_EQ(Low->Data(), nullptr);

  // The whole tree under the chain.
  Low->SetData(A);
  int Passes = 0;
  Top->OnDataChange = [&](TObject*) { ++Passes; };
  Tree->Free();
  Tree = nullptr;
  EXPECT_EQ(Passes, 0);  // dropping runs no pass of its own
  EXPECT_EQ(Top->Data(), nullptr);
  EXPECT_EQ(Mid->Data(), nullptr);
  EXPECT_EQ(Low->Data(), nullptr);
  Top->NotifyUpdate();
  EXPECT_EQ(Link->GetDisplayText(HasObject), "");
  EXPECT_FALSE(HasObject);
  Link->Destroy();
}

TEST_F(Selectors, SelectorThatGoesFirstLeavesItsDataAlone) {
  Low->SetData(A);
  Low->Destroy();  // the data is not freed
  EXPECT_EQ(Folder->GetDataCount(), 3);
  A->Free();  // and it no longer tells the destroyed selector anything
  A = nullptr;
  EXPECT_EQ(Mid->ChildSelectorCount(), 0);
}

TEST_F(Selectors, StoredFormPublishesTheSettings) {
  std::vector<String> Names;
  for (PPropInfo P : GetPropInfos(TDataSelector::StaticClass())) Names.push_back(P->Name);
  EXPECT_EQ(Names, (std::vector<String>{"Name", "Tag", "OnFilterItem", "OnDataChange", "StartPosition",
                                        "Data", "ParentSelector"}));
  Names.clear();
  for (PPropInfo P : GetPropInfos(TRootSelector::StaticClass())) Names.push_back(P->Name);
  EXPECT_EQ(Names,
            (std::vector<String>{"Name", "Tag", "OnFilterItem", "OnDataChange", "DataFile", "Active"}));
  EXPECT_EQ(GetClass("TDataSelector"), TDataSelector::StaticClass());
  EXPECT_EQ(GetClass("TRootSelector"), TRootSelector::StaticClass());
  // Through the property, as a stream sets it.
  SetObjectProp(Low, GetPropInfo(Low, "Data"), A);
  EXPECT_EQ(Low->Data(), A);
  SetOrdProp(Low, GetPropInfo(Low, "StartPosition"), spLast);
  EXPECT_EQ(Low->StartPosition(), spLast);
  EXPECT_EQ(GetPropertyText(Low, "ParentSelector"), "Mid");
}

// --- View links ---------------------------------------------------------------------------------
TEST_F(Selectors, ViewLinkAttachAndDetach) {
  auto* Control = new TLoadingStub(Form);
  auto* Link = static_cast<TPropertyDataViewLink*>(CreateViewLink<TPropertyDataViewLink>(Control));
  EXPECT_EQ(Link->ClassName(), "TPropertyDataViewLink");
  EXPECT_EQ(Link->Control(), Control);
  int Calls = 0;
  Link->OnDataChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, Link);
    ++Calls;
    // Told after it has left the old selector's list.
    if (!Link->Selector()) {
      EXPECT_EQ(Low->ViewLinkCount(), 0);
    }
  };
  Link->SetSelector(nullptr);  // unattached to nothing: no notification
  EXPECT_EQ(Calls, 0);
  Link->SetSelector(Low);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Low->ViewLinkCount(), 1);
  Link->SetSelector(Low);  // the same selector: nothing
  EXPECT_EQ(Calls, 1);
  Link->SetSelector(nullptr);
  EXPECT_EQ(Calls, 2);
  Link->SetSelector(Mid);
  Link->SetSelector(Low);  // moving leaves the old list
  EXPECT_EQ(Mid->ViewLinkCount(), 0);
  EXPECT_EQ(Low->ViewLinkCount(), 1);

  // A destroyed link leaves the list and is not reached by the next pass.
  Calls = 0;
  Link->Destroy();
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(Low->ViewLinkCount(), 0);
  Top->NotifyUpdate();

  // A destroyed selector detaches its links, each told once.
  auto* L2 = new TGridDataViewLink(Control);
  int L2Calls = 0;
  L2->OnDataChange = [&](TObject*) { ++L2Calls; };
  L2->SetSelector(Low);
  L2Calls = 0;
  Low->Destroy();
  EXPECT_EQ(L2->Selector(), nullptr);
  EXPECT_EQ(L2Calls, 1);
  L2->Destroy();
}

TEST_F(Selectors, ViewLinkPropertyNameAndText) {
  auto* Control = new TLoadingStub(Form);
  auto* Link = new TPropertyDataViewLink(Control);
  int Calls = 0;
  Link->OnDataChange = [&](TObject*) { ++Calls; };
  bool HasObject = true;
  EXPECT_EQ(Link->GetDisplayText(HasObject), "");  // no selector
  EXPECT_FALSE(HasObject);

  Link->SetPropertyName("DataName");
  EXPECT_EQ(Calls, 1);
  Link->SetPropertyName("DataName");
  EXPECT_EQ(Calls, 1);
  Control->SetLoading(true);
  Link->SetPropertyName("OID");  // only stored while the control is loading
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Link->GetPropertyName(), "OID");
  Control->SetLoading(false);
  Link->SetPropertyName("dataname");  // compared with letter case
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(Link->ObjectProperty()->PropertyName, "dataname");

  // Without selector, writing does nothing and tells nobody.
  int Passes = 0;
  Top->OnDataChange = [&](TObject*) { ++Passes; };
  Link->SetDisplayText("x");
  EXPECT_EQ(Passes, 0);

  Link->SetSelector(Low);
  EXPECT_EQ(Link->GetDisplayText(HasObject), "");  // a selector without data
  EXPECT_FALSE(HasObject);
  Link->SetDisplayText("x");  // writes nothing, but a full pass runs
  EXPECT_EQ(Passes, 1);

  Low->SetData(A);
  EXPECT_EQ(Link->GetDisplayText(HasObject), "a");
  EXPECT_TRUE(HasObject);
  Calls = 0;
  Link->SetDisplayText("renamed");
  EXPECT_EQ(A->DataName(), "renamed");
  EXPECT_EQ(Calls, 1);  // the writing link is told too

  Link->SetPropertyName("");
  EXPECT_EQ(Link->GetDisplayText(HasObject), "");  // an object with an empty path
  EXPECT_TRUE(HasObject);

  // A conversion error leaves SetDisplayText and no pass runs.
  Link->SetPropertyName("Tag");
  Passes = 0;
  EXPECT_THROW(Link->SetDisplayText("seven"), EConvertError);
  EXPECT_EQ(Passes, 0);
  Link->SetDisplayText("7");
  EXPECT_EQ(A->Tag(), 7);
  EXPECT_EQ(Passes, 1);
  Link->Destroy();
}

}  // namespace
