// The checks every stream fuzzer makes after each input, over the streams' probe classes that their
// tests read into as well (tests/support/StreamProbes.h), and the tree the seeds are written from.
// Included by each fuzzer; KIV_WRITE_SEEDS=DIR makes a fuzzer write the seed files instead.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/StreamProbes.h"

namespace fuzz {

// Nodes and leaves alive, to show that nothing outlives its root or a failed read.
inline int LiveObjects() {
  return TStNode::Live + TStPlain::Live;
}

[[noreturn]] inline void Fail(const char* What) {
  std::fprintf(stderr, "fuzz check failed: %s\n", What);
  std::abort();
}

// A root that stays alive across inputs, so that dotted references of an input can reach it.
inline TStRoot*& Shared() {
  static TStRoot* R = nullptr;
  return R;
}

// A tree of every kind of value, with references inside the stream and to the shared root.
inline TStRoot* MakeTree(const char* Name) {
  auto* Root = new TStRoot(nullptr);
  Root->SetName(Name);
  Root->FInt = 200;
  Root->FSmall = -200;
  Root->FByte = 255;
  Root->FCard = 4000000000u;
  Root->FBig = -9007199254740993LL;
  Root->FCh = 'Q';
  Root->FKind = skCredit;
  Root->FFlag = true;
  Root->FKinds = {skNone, skCredit};
  Root->FRatio = 0.1;
  Root->FSingle = 0.25f;
  Root->FExt = 1e-300L;
  Root->FAmount = Currency::FromScaled(12345000);
  Root->FWhen = EncodeDate(2000, 1, 2);
  Root->FComp = Comp{-123456789012LL};
  Root->FCaption = "帳簿 'A'\r\nｶﾅ";
  Root->FNote->FText = "note";
  Root->FNote->FInner->FLevel = 3;
  Root->FOnPing = TNotifyEvent::FromMethod(TMethod{Root->ClassType()->MethodAddress("PingHandler"), Root});
  Root->SetDesignInfo(int32_t((20u << 16) | 10u));
  auto* A = new TStNode(Root);
  A->SetName("Accounts");
  A->FCaption = "資産";
  auto* Cash = new TStNode(A);
  Cash->SetName("Cash");
  Cash->FAmount = Currency(-5);
  Cash->FInt = 100000;
  auto* Line = new TStNode(Cash);  // no name
  Line->FRef = Cash;
  Line->FOther = Root;
  Line->FNote->FInner->FLink = A;
  auto* Leaf = new TStPlain(A);
  Leaf->SetName("Leaf");
  Leaf->FCode = std::string(300, 'c');
  Leaf->FValue = -5;
  Leaf->FDate = EncodeDate(2024, 2, 29);
  Leaf->FPeer = Cash;
  if (Shared()) A->FOther = Shared()->FindComponent("Far");  // written "Shared.Far"
  auto* L1 = static_cast<TStLine*>(A->FLines->Add());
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
  RegisterClasses({TStNode::StaticClass(), TStPlain::StaticClass(), TStRoot::StaticClass()});
  FindGlobalComponent = FindNodeGlobally;
  if (!Shared()) {
    Shared() = new TStRoot(nullptr);
    Shared()->SetName("Shared");
    (new TStNode(Shared()))->SetName("Far");
    (new TStPlain(Shared()))->SetName("Near");
  }
  if (const char* Dir = std::getenv("KIV_WRITE_SEEDS")) {
    WriteSeeds(Dir);
    std::exit(0);
  }
}

// What must hold between inputs: only the shared root's objects alive, no reference pending.
inline void CheckClean() {
  TStNode::LoadLog.clear();  // the nodes log each Loaded: nothing of one input is kept for the next
  if (LiveObjects() != 3) Fail("objects left alive");
  if (PendingFixupCount() != 0) Fail("references left pending");
}

inline void Save(const std::filesystem::path& File, std::string_view Bytes) {
  std::filesystem::create_directories(File.parent_path());
  std::ofstream F(File, std::ios::binary);
  F.write(Bytes.data(), std::streamsize(Bytes.size()));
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

// The components of a tree, its root among them.
inline int ComponentCount(const TComponent* Root) {
  int Count = 1;
  for (int I = 0; I < Root->GetComponentCount(); ++I) Count += ComponentCount(Root->ComponentAt(I));
  return Count;
}

// Reads every stream in Bytes one after the other (at most a few), then destroys the roots read;
// each failed read must leave nothing behind.
inline void ReadAll(TMemoryStream& S, bool Res, bool Handled) {
  std::vector<TComponent*> Roots;
  for (int I = 0; I < 3 && S.Position() < S.Size(); ++I) {
    int Live = LiveObjects();
    size_t Pending = PendingFixupCount();
    try {
      if (Res) S.ReadResHeader();
      TReader R(S);
      if (Handled) R.OnError = [](TReader*, const String&, bool& H) { H = true; };
      Roots.push_back(R.ReadRootComponent(nullptr));
    } catch (const Exception&) {
      if (LiveObjects() != Live) Fail("a failed read left objects alive");
      if (PendingFixupCount() != Pending) Fail("a failed read left references pending");
      break;
    }
  }
  // What was read writes a stream that reads back into objects that write the same stream.
  for (TComponent* R : Roots) {
    std::string First;
    try {
      First = WriteBytes(R);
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
    std::string Second = WriteBytes(Again);
    // A class that does not store the components it owns leaves them out of its stream, and a
    // reference to one of them is written but reads back as nothing: from then on the stream holds.
    if (ComponentCount(Again) < ComponentCount(R)) {
      First = Second;
      Again->Destroy();
      TMemoryStream In(First);
      Again = In.ReadComponent(nullptr);
      Second = WriteBytes(Again);
    }
    Again->Destroy();
    if (Second != First && !HasRepeatedNames(R)) Fail("objects read back write another stream");
  }
  for (size_t I = Roots.size(); I-- > 0;) Roots[I]->Destroy();
  CheckClean();
}

inline void WriteSeeds(const std::filesystem::path& Dir) {
  TStRoot* Tree = MakeTree("Book");
  std::string Bin = WriteBytes(Tree);
  Tree->Destroy();
  // A second stream whose references reach the first one's objects by dotted names.
  auto* Second = new TStRoot(nullptr);
  Second->SetName("Second");
  auto* N = new TStNode(Second);
  N->SetName("N");
  auto* First = MakeTree("Book");
  N->FRef = static_cast<TStNode*>(First->FindComponent("Accounts"));
  N->FOther = First;
  std::string Bin2 = WriteBytes(Second);
  Second->Destroy();
  First->Destroy();
  auto* Small = new TStPlain(nullptr);
  Small->FValue = 7;
  std::string Bin3 = WriteBytes(Small);
  Small->Destroy();

  Save(Dir / "fuzz_binary_reader" / "tree.bin", Bin);
  Save(Dir / "fuzz_binary_reader" / "two_streams.bin", Bin + Bin2);
  Save(Dir / "fuzz_binary_reader" / "leaf.bin", Bin3);
  Save(Dir / "fuzz_text_converter" / "tree.txt", BinToText(Bin));
  Save(Dir / "fuzz_text_converter" / "second.txt", BinToText(Bin2));
  Save(Dir / "fuzz_text_converter" / "leaf.txt", BinToText(Bin3));
  // Values the tree does not hold: binary data, lists, a hexadecimal integer, an inherited object.
  Save(Dir / "fuzz_text_converter" / "values.txt",
       "inherited Book: TStRoot [2]\r\n"
       "  Int = $7FFFFFFF\r\n"
       "  Caption = 'it''s'#13#10 +\r\n"
       "    'more'\r\n"
       "  Data = {\r\n"
       "    00FF10}\r\n"
       "  List = (\r\n"
       "    1\r\n"
       "    'two'\r\n"
       "    [skNone, skDebit])\r\n"
       "  Lines = <\r\n"
       "    item\r\n"
       "      Caption = 'x'\r\n"
       "    end>\r\n"
       "end\r\n");
  // A collection read twice: the second reading destroys items that references wait for.
  const char* Twice =
      "object Book: TStRoot\r\n"
      "  Lines = <\r\n"
      "    item\r\n"
      "      Target = Accounts\r\n"
      "    end\r\n"
      "    item\r\n"
      "      Target = Shared.Far\r\n"
      "    end>\r\n"
      "  Lines = <>\r\n"
      "  object Accounts: TStNode\r\n"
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
  // A root whose class does not store the components it owns, with a reference to one of them.
  Save(Dir / "fuzz_text_converter" / "unstored_child.txt",
       "object TStPlain\r\n  Peer = Ca\r\n  object Ca: TStNode\r\n  end\r\nend\r\n");
  auto Res = [](TComponent* Root, const char* Name) {
    TMemoryStream S;
    S.WriteComponentRes(Name, Root);
    return std::string(S.Bytes());
  };
  Tree = MakeTree("Book");
  Save(Dir / "fuzz_resource_reader" / "tree.res", Res(Tree, "TStRoot"));
  Tree->Destroy();
  Small = new TStPlain(nullptr);
  Small->FCode = "コード";
  Save(Dir / "fuzz_resource_reader" / "leaf.res", Res(Small, "TStPlain"));
  Small->Destroy();
}

}  // namespace fuzz
