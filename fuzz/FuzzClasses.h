// Classes the stream fuzzers read into, and the checks every fuzzer makes after each input: one
// component publishing every kind of property the streams know (with a nested object, a collection,
// references and an event), a leaf whose children go to the root, and a root with a published
// method. Included by each fuzzer; KIV_WRITE_SEEDS=DIR makes a fuzzer write the seed files instead.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/streams/Streams.h"

namespace fuzz {

enum TFzKind { fkNone, fkDebit, fkCredit };
inline const TTypeInfo* TypeInfoFor(TypeTag<TFzKind>) {
  static const TTypeInfo I = EnumTypeInfo("TFzKind", {"fkNone", "fkDebit", "fkCredit"});
  return &I;
}

class TFzNode;

class TFzInner : public TPersistent {
  KIV_CLASS(TFzInner, TPersistent)
 public:
  int16_t FLevel = 0;
  TFzNode* FLink = nullptr;
};

class TFzNote : public TPersistent {
  KIV_CLASS(TFzNote, TPersistent)
 public:
  TFzNote() : FInner(new TFzInner) {}
  void Destroy() override {
    FInner->Destroy();
    TPersistent::Destroy();
  }
  String FText;
  int32_t FCount = 0;
  TFzInner* FInner;
};

class TFzLine : public TCollectionItem {
  KIV_CLASS(TFzLine, TCollectionItem)
 public:
  explicit TFzLine(TCollection* C) : TCollectionItem(C) {}
  String FCaption;
  Currency FAmount;
  TFzNode* FTarget = nullptr;
};

// Live nodes, to show that nothing outlives its root or a failed read.
inline int& LiveNodes() {
  static int N = 0;
  return N;
}
// Components in the order they were made: the global lookup finds the earliest of a name, as the
// lookup of data objects finds one by its identifier.
inline std::vector<TComponent*>& LiveComponents() {
  static std::vector<TComponent*> Roots;
  return Roots;
}
inline void Forget(TComponent* C) {
  auto& R = LiveComponents();
  R.erase(std::remove(R.begin(), R.end(), C), R.end());
}

class TFzNode : public TComponent {
  KIV_CLASS(TFzNode, TComponent)
 public:
  explicit TFzNode(TComponent* AOwner)
      : TComponent(AOwner), FNote(new TFzNote), FLines(new TCollection(TFzLine::StaticClass(), this)) {
    ++LiveNodes();
    LiveComponents().push_back(this);
  }
  void Destroy() override {
    --LiveNodes();
    Forget(this);
    FNote->Destroy();
    FLines->Destroy();
    TComponent::Destroy();
  }
  TComponent* GetChildOwner() override { return this; }
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    TComponent::GetChildren(Proc, Root);
    for (int I = 0; I < GetComponentCount(); ++I) Proc(ComponentAt(I));
  }

  int32_t FInt = 0;
  int16_t FSmall = 0;
  uint8_t FByte = 0;
  uint32_t FCard = 0;
  int64_t FBig = 0;
  char FCh = 0;
  TFzKind FKind = fkNone;
  bool FFlag = false;
  TSet<TFzKind> FKinds;
  double FRatio = 0;
  float FSingle = 0;
  long double FExt = 0;
  Currency FAmount;
  TDateTime FWhen;
  Comp FComp;
  String FCaption;
  TFzNode* FRef = nullptr;
  TComponent* FOther = nullptr;
  TFzNote* FNote;
  TCollection* FLines;
  TNotifyEvent FOnPing;
};

// Children are read with the root as owner (GetChildOwner is null).
class TFzLeaf : public TComponent {
  KIV_CLASS(TFzLeaf, TComponent)
 public:
  explicit TFzLeaf(TComponent* AOwner) : TComponent(AOwner) {
    ++LiveNodes();
    LiveComponents().push_back(this);
  }
  void Destroy() override {
    --LiveNodes();
    Forget(this);
    TComponent::Destroy();
  }
  String FCode;
  int32_t FValue = 0;
  TDateTime FDate;
  TFzNode* FPeer = nullptr;
};

class TFzRoot : public TFzNode {
  KIV_CLASS(TFzRoot, TFzNode)
 public:
  explicit TFzRoot(TComponent* AOwner) : TFzNode(AOwner) {}
  void Ping(TObject*) {}
};

inline TClass TFzInner::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFzInner>()
                                     .Property("Level", &TFzInner::FLevel)
                                     .Default(0)
                                     .Property("Link", &TFzInner::FLink)
                                     .Build();
  return &Info;
}

inline TClass TFzNote::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFzNote>()
                                     .Property("Text", &TFzNote::FText)
                                     .Property("Count", &TFzNote::FCount)
                                     .Default(0)
                                     .Property("Inner", &TFzNote::FInner)
                                     .Build();
  return &Info;
}

inline TClass TFzLine::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFzLine>()
                                     .Property("Caption", &TFzLine::FCaption)
                                     .Property("Amount", &TFzLine::FAmount)
                                     .Property("Target", &TFzLine::FTarget)
                                     .Build();
  return &Info;
}

inline TClass TFzNode::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFzNode>()
                                     .Property("Int", &TFzNode::FInt)
                                     .Default(0)
                                     .Property("Small", &TFzNode::FSmall)
                                     .Default(0)
                                     .Property("Byte", &TFzNode::FByte)
                                     .Default(0)
                                     .Property("Card", &TFzNode::FCard)
                                     .Default(0)
                                     .Property("Big", &TFzNode::FBig)
                                     .Default(0)
                                     .Property("Ch", &TFzNode::FCh)
                                     .Default(0)
                                     .Property("Kind", &TFzNode::FKind)
                                     .Default(fkNone)
                                     .Property("Flag", &TFzNode::FFlag)
                                     .Default(0)
                                     .Property("Kinds", &TFzNode::FKinds)
                                     .Default(0)
                                     .Property("Ratio", &TFzNode::FRatio)
                                     .Property("Single", &TFzNode::FSingle)
                                     .Property("Ext", &TFzNode::FExt)
                                     .Property("Amount", &TFzNode::FAmount)
                                     .Property("When", &TFzNode::FWhen)
                                     .Property("Comp", &TFzNode::FComp)
                                     .Property("Caption", &TFzNode::FCaption)
                                     .Property("Ref", &TFzNode::FRef)
                                     .Property("Other", &TFzNode::FOther)
                                     .Property("Note", &TFzNode::FNote)
                                     .Property("Lines", &TFzNode::FLines)
                                     .Property("OnPing", &TFzNode::FOnPing)
                                     .Build();
  return &Info;
}

inline TClass TFzLeaf::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFzLeaf>()
                                     .Property("Code", &TFzLeaf::FCode)
                                     .Property("Value", &TFzLeaf::FValue)
                                     .Default(0)
                                     .Property("Date", &TFzLeaf::FDate)
                                     .Property("Peer", &TFzLeaf::FPeer)
                                     .Build();
  return &Info;
}

inline TClass TFzRoot::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFzRoot>().Method("Ping", &TFzRoot::Ping).Build();
  return &Info;
}

inline TComponent* FindLive(const String& Name) {
  for (TComponent* R : LiveComponents())
    if (!Name.empty() && SameText(R->Name(), Name)) return R;
  return nullptr;
}

[[noreturn]] inline void Fail(const char* What) {
  std::fprintf(stderr, "fuzz check failed: %s\n", What);
  std::abort();
}

// A root that stays alive across inputs, so that dotted references of an input can reach it.
inline TFzRoot*& Shared() {
  static TFzRoot* R = nullptr;
  return R;
}

// A tree of every kind of value, with references inside the stream and to the shared root.
inline TFzRoot* MakeTree(const char* Name) {
  auto* Root = new TFzRoot(nullptr);
  Root->SetName(Name);
  Root->FInt = 200;
  Root->FSmall = -200;
  Root->FByte = 255;
  Root->FCard = 4000000000u;
  Root->FBig = -9007199254740993LL;
  Root->FCh = 'Q';
  Root->FKind = fkCredit;
  Root->FFlag = true;
  Root->FKinds = {fkNone, fkCredit};
  Root->FRatio = 0.1;
  Root->FSingle = 0.25f;
  Root->FExt = 1e-300L;
  Root->FAmount = Currency::FromScaled(12345000);
  Root->FWhen = EncodeDate(2000, 1, 2);
  Root->FComp = Comp{-123456789012LL};
  Root->FCaption = "帳簿 'A'\r\nｶﾅ";
  Root->FNote->FText = "note";
  Root->FNote->FInner->FLevel = 3;
  Root->FOnPing = TNotifyEvent::FromMethod(TMethod{Root->ClassType()->MethodAddress("Ping"), Root});
  Root->SetDesignInfo(int32_t((20u << 16) | 10u));
  auto* A = new TFzNode(Root);
  A->SetName("Accounts");
  A->FCaption = "資産";
  auto* Cash = new TFzNode(A);
  Cash->SetName("Cash");
  Cash->FAmount = Currency(-5);
  Cash->FInt = 100000;
  auto* Line = new TFzNode(Cash);  // no name
  Line->FRef = Cash;
  Line->FOther = Root;
  Line->FNote->FInner->FLink = A;
  auto* Leaf = new TFzLeaf(A);
  Leaf->SetName("Leaf");
  Leaf->FCode = std::string(300, 'c');
  Leaf->FValue = -5;
  Leaf->FDate = EncodeDate(2024, 2, 29);
  Leaf->FPeer = Cash;
  if (Shared()) A->FOther = Shared()->FindComponent("Far");  // written "Shared.Far"
  auto* L1 = static_cast<TFzLine*>(A->FLines->Add());
  L1->FCaption = "first";
  L1->FAmount = Currency::FromScaled(1);
  L1->FTarget = Cash;
  A->FLines->Add();
  return Root;
}

// Registers the classes and builds the shared root; with KIV_WRITE_SEEDS=DIR writes the seed files
// of every fuzzer under DIR/<fuzzer>/ and exits.
void WriteSeeds(const std::filesystem::path& Dir);

inline void Start() {
  RegisterClasses({TFzNode::StaticClass(), TFzLeaf::StaticClass(), TFzRoot::StaticClass()});
  FindGlobalComponent = FindLive;
  if (!Shared()) {
    Shared() = new TFzRoot(nullptr);
    Shared()->SetName("Shared");
    (new TFzNode(Shared()))->SetName("Far");
    (new TFzLeaf(Shared()))->SetName("Near");
  }
  if (const char* Dir = std::getenv("KIV_WRITE_SEEDS")) {
    WriteSeeds(Dir);
    std::exit(0);
  }
}

// What must hold between inputs: only the shared root's objects alive, no reference pending.
inline void CheckClean() {
  if (LiveNodes() != 3) Fail("objects left alive");
  if (PendingFixupCount() != 0) Fail("references left pending");
}

inline void Save(const std::filesystem::path& File, std::string_view Bytes) {
  std::filesystem::create_directories(File.parent_path());
  std::ofstream F(File, std::ios::binary);
  F.write(Bytes.data(), std::streamsize(Bytes.size()));
}

inline std::string Bytes(TComponent* Root) {
  TMemoryStream S;
  S.WriteComponent(Root);
  return std::string(S.Bytes());
}

inline std::string ToText(std::string_view Bin) {
  TMemoryStream In(Bin), Out;
  ObjectBinaryToText(In, Out);
  return std::string(Out.Bytes());
}

// Whether two components of the tree bear the same name, ignoring case. A reference to a component
// that is not the root's own is written "Owner.Name", and its owner is found by the global lookup,
// which may then find the other one: the tree read back can lose the reference without any fault.
inline bool HasRepeatedNames(const TComponent* Root) {
  std::vector<String> Names;
  std::vector<const TComponent*> Todo{Root};
  while (!Todo.empty()) {
    const TComponent* C = Todo.back();
    Todo.pop_back();
    if (!C->Name().empty()) Names.push_back(UpperCase(C->Name()));
    for (int I = 0; I < C->GetComponentCount(); ++I) Todo.push_back(C->ComponentAt(I));
  }
  std::sort(Names.begin(), Names.end());
  return std::adjacent_find(Names.begin(), Names.end()) != Names.end();
}

// Reads every stream in Bytes one after the other (at most a few), then destroys the roots read;
// each failed read must leave nothing behind.
inline void ReadAll(TMemoryStream& S, bool Res, bool Handled) {
  std::vector<TComponent*> Roots;
  for (int I = 0; I < 3 && S.Position() < S.Size(); ++I) {
    int Live = LiveNodes();
    size_t Pending = PendingFixupCount();
    try {
      if (Res) S.ReadResHeader();
      TReader R(S);
      if (Handled) R.OnError = [](TReader*, const String&, bool& H) { H = true; };
      Roots.push_back(R.ReadRootComponent(nullptr));
    } catch (const Exception&) {
      if (LiveNodes() != Live) Fail("a failed read left objects alive");
      if (PendingFixupCount() != Pending) Fail("a failed read left references pending");
      break;
    }
  }
  // What was read writes a stream that reads back into objects that write the same stream.
  for (TComponent* R : Roots) {
    std::string First;
    try {
      First = Bytes(R);
    } catch (const EEncodingError&) {
      continue;
    } catch (const EWriteError&) {
      // Nesting close to the limit: the writer counts nested property objects too, so a tree the
      // reader just took can be refused here (a clean error, nothing written).
      continue;
    }
    TComponent* Again = nullptr;
    try {
      TMemoryStream In(First);
      Again = In.ReadComponent(nullptr);
    } catch (const Exception& E) {
      std::fprintf(stderr, "%s\n", E.Message().c_str());
      Fail("a written stream does not read back");
    }
    std::string Second = Bytes(Again);
    Again->Destroy();
    if (Second != First && !HasRepeatedNames(R)) Fail("objects read back write another stream");
  }
  for (size_t I = Roots.size(); I-- > 0;) Roots[I]->Destroy();
  CheckClean();
}

inline void WriteSeeds(const std::filesystem::path& Dir) {
  TFzRoot* Tree = MakeTree("Book");
  std::string Bin = Bytes(Tree);
  Tree->Destroy();
  // A second stream whose references reach the first one's objects by dotted names.
  auto* Second = new TFzRoot(nullptr);
  Second->SetName("Second");
  auto* N = new TFzNode(Second);
  N->SetName("N");
  auto* First = MakeTree("Book");
  N->FRef = static_cast<TFzNode*>(First->FindComponent("Accounts"));
  N->FOther = First;
  std::string Bin2 = Bytes(Second);
  Second->Destroy();
  First->Destroy();
  auto* Small = new TFzLeaf(nullptr);
  Small->FValue = 7;
  std::string Bin3 = Bytes(Small);
  Small->Destroy();

  Save(Dir / "fuzz_binary_reader" / "tree.bin", Bin);
  Save(Dir / "fuzz_binary_reader" / "two_streams.bin", Bin + Bin2);
  Save(Dir / "fuzz_binary_reader" / "leaf.bin", Bin3);
  Save(Dir / "fuzz_text_converter" / "tree.txt", ToText(Bin));
  Save(Dir / "fuzz_text_converter" / "second.txt", ToText(Bin2));
  Save(Dir / "fuzz_text_converter" / "leaf.txt", ToText(Bin3));
  // Values the tree does not hold: binary data, lists, a hexadecimal integer, an inherited object.
  Save(Dir / "fuzz_text_converter" / "values.txt",
       "inherited Book: TFzRoot [2]\r\n"
       "  Int = $7FFFFFFF\r\n"
       "  Caption = 'it''s'#13#10 +\r\n"
       "    'more'\r\n"
       "  Data = {\r\n"
       "    00FF10}\r\n"
       "  List = (\r\n"
       "    1\r\n"
       "    'two'\r\n"
       "    [fkNone, fkDebit])\r\n"
       "  Lines = <\r\n"
       "    item\r\n"
       "      Caption = 'x'\r\n"
       "    end>\r\n"
       "end\r\n");
  // A collection read twice: the second reading destroys items that references wait for.
  const char* Twice =
      "object Book: TFzRoot\r\n"
      "  Lines = <\r\n"
      "    item\r\n"
      "      Target = Accounts\r\n"
      "    end\r\n"
      "    item\r\n"
      "      Target = Shared.Far\r\n"
      "    end>\r\n"
      "  Lines = <>\r\n"
      "  object Accounts: TFzNode\r\n"
      "  end\r\n"
      "end\r\n";
  Save(Dir / "fuzz_text_converter" / "collection_twice.txt", Twice);
  {
    TMemoryStream In(Twice), Out;
    ObjectTextToBinary(In, Out);
    Save(Dir / "fuzz_binary_reader" / "collection_twice.bin", Out.Bytes());
  }
  // A class name whose length byte would read as a record prefix.
  Save(Dir / "fuzz_text_converter" / "long_class_name.txt",
       "object T" + std::string(239, 'x') + "\r\nend\r\n");
  auto Res = [](TComponent* Root, const char* Name) {
    TMemoryStream S;
    S.WriteComponentRes(Name, Root);
    return std::string(S.Bytes());
  };
  Tree = MakeTree("Book");
  Save(Dir / "fuzz_resource_reader" / "tree.res", Res(Tree, "TFzRoot"));
  Tree->Destroy();
  Small = new TFzLeaf(nullptr);
  Small->FCode = "コード";
  Save(Dir / "fuzz_resource_reader" / "leaf.res", Res(Small, "TFzLeaf"));
  Small->Destroy();
}

}  // namespace fuzz
