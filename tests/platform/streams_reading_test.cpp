// Reading outside input: recoverable errors through the handler, fatal errors and what a failed read
// leaves behind (nothing), and references resolved within one stream and across streams.
#include "streams_fixture.h"
#include "tests/support/ScratchFiles.h"

namespace {

const std::string End1("\0", 1);

std::string NodeRecord(const std::string& Name, const std::string& Props, const std::string& Kids = "") {
  return Short("TStNode") + Short(Name) + Props + End1 + Kids + End1;
}
std::string Stream(const std::string& Record) {
  return "TPF0" + Record;
}

struct TReadResult {
  TComponent* Root = nullptr;
  std::vector<String> Errors;
  std::vector<String> Places;  // "file: class name: property" of each error
  std::string Fatal;
};

String PlaceText(const TReadErrorPlace& P) {
  return P.FileName + ": " + P.ClassName + " " + P.ObjectName + ": " + P.PropertyName;
}

// Reads with a handler that records each message and where it arose, and lets reading go on.
TReadResult ReadHandled(TStream& S) {
  TReadResult R;
  TReader Reader(S);
  Reader.OnError = [&R](TReader* From, const String& Message, bool& Handled) {
    R.Errors.push_back(Message);
    R.Places.push_back(PlaceText(From->ErrorPlace()));
    Handled = true;
  };
  try {
    R.Root = Reader.ReadRootComponent(nullptr);
  } catch (const Exception& E) {
    R.Fatal = E.Message();
  }
  return R;
}
TReadResult ReadHandled(const std::string& Bytes) {
  TMemoryStream S(Bytes);
  return ReadHandled(S);
}

TEST_F(StreamsTest, RecoverableErrorsAreReportedAndSkipped) {
  const std::string Bad = "不正なﾌﾟﾛﾊﾟﾃｨの値です";
  struct Case {
    const char* What;
    std::string Entry;
    std::string Message;
    const char* Property;  // what the handler is told
  };
  const Case Cases[] = {
      {"unknown property", Short("Nope") + "\x01\x02\x05\x06\x01x" + End1, "ﾌﾟﾛﾊﾟﾃｨが存在しません", "Nope"},
      {"unknown inner property", Short("Note.Nope") + "\x02\x05", RtlMsg::UnknownProperty, "Note.Nope"},
      {"dotted through a non-object", Short("Int.Nope") + "\x02\x05", RtlMsg::UnknownProperty, "Int.Nope"},
      {"string for an integer", Short("Int") + "\x06\x01x", Bad, "Int"},
      {"integer out of the type", Short("Small") + "\x04" + Le32(100000), Bad, "Small"},
      {"unknown enumeration name", Short("Kind") + "\x07" + Short("skNope"), Bad, "Kind"},
      {"integer for an enumeration", Short("Kind") + "\x02\x01", Bad, "Kind"},
      {"unknown set member", Short("Kinds") + "\x0B" + Short("skDebit") + Short("skNope") + End1, Bad,
       "Kinds"},
      {"read-only property", Short("Area") + "\x02\x05", Bad, "Area"},
      {"unknown method", Short("OnPing") + "\x07" + Short("NoSuch"), Bad, "OnPing"},
      {"collection for a string", Short("Caption") + "\x0E\x01" + End1 + End1, Bad, "Caption"},
      {"two-character char", Short("Ch") + "\x06\x02xy", Bad, "Ch"},
      {"not CP932", Short("Caption") + "\x06\x01\x81", "Shift-JIS として読めないﾊﾞｲﾄ列です (81)", "Caption"},
      {"value a writer refuses", Short("Comp") + "\x05" + Ext({0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x40}),
       "無効な浮動小数点演算", "Comp"},
      {"infinite float", Short("Ratio") + "\x05" + Ext({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}), Bad,
       "Ratio"},
      {"float beyond a single", Short("Single") + "\x05" + Ext({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x43}), Bad,
       "Single"},
      {"currency out of range", Short("Amount") + "\x05" + Ext({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x43}), Bad,
       "Amount"},
  };
  for (const Case& C : Cases) {
    // The faulty entry sits in a child's record, after the root's own.
    std::string Bytes = Stream(
        NodeRecord("R", Short("Int") + "\x02\x07", NodeRecord("Kid", C.Entry + Short("Int") + "\x02\x07")));
    TReadResult R = ReadHandled(Bytes);
    ASSERT_TRUE(R.Root) << C.What << ": " << R.Fatal;
    EXPECT_EQ(R.Errors, std::vector<String>{C.Message}) << C.What;
    EXPECT_EQ(R.Places, std::vector<String>{String(": TStNode Kid: ") + C.Property}) << C.What;
    EXPECT_EQ(static_cast<TStNode*>(R.Root->FindComponent("Kid"))->FInt, 7) << C.What << ": reading went on";
    R.Root->Destroy();
    // Without a handler the same error ends the read, and nothing of it stays.
    EXPECT_EQ(ErrorOf([&] { ReadBytes(Bytes); }), C.Message) << C.What;
    EXPECT_EQ(TStNode::Live, 0) << C.What;
  }
}

TEST_F(StreamsTest, AReferenceToTheWrongClassGoesToTheHandlerOfItsObject) {
  // Kid refers to a TStPlain through a TStNode property; the handler in force while Kid was read is
  // the one told, although the reference is resolved after the whole stream.
  std::string Bytes = Stream(NodeRecord(
      "R", "",
      NodeRecord("Kid", Short("Ref") + "\x07" + Short("acc") + Short("Other") + "\x07" + Short("ACC")) +
          Short("TStPlain") + Short("Acc") + End1 + End1));
  std::vector<String> Seen;
  TMemoryStream S(Bytes);
  TReader Reader(S);
  int Calls = 0;
  Reader.OnError = [&](TReader* From, const String& Message, bool& Handled) {
    Seen.push_back(Message + "@" + std::to_string(++Calls) + " " + PlaceText(From->ErrorPlace()));
    Handled = true;
  };
  auto* Root = static_cast<TStNode*>(Reader.ReadRootComponent(nullptr));
  auto* Kid = static_cast<TStNode*>(Root->FindComponent("Kid"));
  // The place is the referring object and property, not the last object read.
  EXPECT_EQ(Seen, std::vector<String>{String(RtlMsg::InvalidPropertyValue) + "@1 : TStNode Kid: Ref"});
  EXPECT_EQ(Kid->FRef, nullptr);
  EXPECT_EQ(Kid->FOther, Root->FindComponent("Acc"));  // names compared ignoring case
  Root->Destroy();
}

TEST_F(StreamsTest, TheHandlerIsToldTheFileTheBytesCameFrom) {
  scratch::TScratchDir Scratch{"kiv-place"};
  const String File = Scratch.Path + "/bad.bin";
  scratch::Spit(File, Stream(NodeRecord("R", Short("Nope") + "\x02\x05")));
  TMemoryStream S;
  S.LoadFromFile(File);
  TReadResult R = ReadHandled(S);
  ASSERT_TRUE(R.Root) << R.Fatal;
  EXPECT_EQ(R.Places, std::vector<String>{File + ": TStNode R: Nope"});
  R.Root->Destroy();
}

// The deepest tree the reader takes is one the writer can store again, nested objects and
// collections included.
TEST_F(StreamsTest, TheDeepestTreeReadIsWrittenAgain) {
  std::string Deep;
  for (int I = 0; I < MaxStreamNesting; ++I)
    Deep += Short("TStNode") + Short("") + Short("Note.Count") + "\x02\x01" + Short("Lines") + "\x0E\x01" +
            End1 + End1 + End1;
  for (int I = 0; I < MaxStreamNesting; ++I) Deep += End1;
  TComponent* Root = ReadBytes("TPF0" + Deep);
  std::string Again = WriteBytes(Root);
  Root->Destroy();
  EXPECT_EQ(Again, "TPF0" + Deep);
}

TEST_F(StreamsTest, FatalErrorsCarryThePlatformMessages) {
  struct Case {
    const char* What;
    std::string Bytes;
    std::string Message;
  };
  std::string Deep;
  for (int I = 0; I < MaxStreamNesting + 1; ++I) Deep += Short("TStNode") + Short("") + End1;
  for (int I = 0; I < MaxStreamNesting + 1; ++I) Deep += End1 + End1;
  std::string Lists = Short("Nope");
  for (int I = 0; I < MaxStreamNesting + 1; ++I) Lists += "\x01";
  const std::string TooDeep = Format(StreamMsg::NestingTooDeep, MaxStreamNesting);
  const Case Cases[] = {
      {"no signature", "TPF1" + NodeRecord("", ""), "不正なｽﾄﾘｰﾑ ﾌｫｰﾏｯﾄ"},
      {"empty stream", "", RtlMsg::InvalidImage},
      {"unknown root class", "TPF0" + Short("TNope") + Short("") + End1 + End1, "ｸﾗｽ TNope が見つかりません"},
      {"unknown child class", Stream(NodeRecord("", "", Short("TNope") + Short("") + End1 + End1)),
       "ｸﾗｽ TNope が見つかりません"},
      {"a class that is no component", "TPF0" + Short("TStNote") + Short("") + End1 + End1,
       "ｸﾗｽ TStNote が見つかりません"},
      {"long string beyond the stream", Stream(NodeRecord("", Short("Caption") + "\x0C" + Le32(0xFFFFFFF0u))),
       "ｽﾄﾘｰﾑからの読み込みｴﾗｰ"},
      {"binary beyond the stream", Stream(NodeRecord("", Short("Nope") + "\x0A" + Le32(0x7FFFFFFFu))),
       RtlMsg::ReadError},
      {"unknown value type", Stream(NodeRecord("", Short("Nope") + "\x20")), RtlMsg::InvalidPropertyValue},
      {"objects too deep", "TPF0" + Deep, TooDeep},
      {"lists too deep", Stream(NodeRecord("", Lists)), TooDeep},
      {"an invalid name", Stream(NodeRecord("", "", NodeRecord("1x", ""))),
       "'1x' は有効なｺﾝﾎﾟｰﾈﾝﾄ名ではありません"},
      {"a duplicate name", Stream(NodeRecord("", "", NodeRecord("A", "") + NodeRecord("a", ""))),
       "ｺﾝﾎﾟｰﾈﾝﾄ名 a はすでに使われています"},
  };
  RegisterClass(TStNote::StaticClass());
  for (const Case& C : Cases) {
    // Fatal even with a handler that takes every recoverable error.
    TReadResult R = ReadHandled(C.Bytes);
    EXPECT_EQ(R.Root, nullptr) << C.What;
    EXPECT_EQ(R.Fatal, C.Message) << C.What;
    EXPECT_EQ(TStNode::Live, 0) << C.What;
  }
  UnRegisterClass(TStNote::StaticClass());
}

// Every way a valid stream can end early fails cleanly: no object, no pending reference survives.
TEST_F(StreamsTest, EveryTruncationFailsAndLeavesNothing) {
  TStRoot* Tree = MakeTree();
  std::string Bytes = WriteBytes(Tree);
  Tree->Destroy();
  for (size_t N = 0; N < Bytes.size(); ++N) {
    std::string Message = ErrorOf([&] { ReadBytes(Bytes.substr(0, N)); });
    ASSERT_TRUE(Message == RtlMsg::ReadError || (N < 4 && Message == RtlMsg::InvalidImage))
        << N << ": " << Message;
    ASSERT_EQ(TStNode::Live, 0) << N;
    ASSERT_EQ(PendingFixupCount(), PendingBefore) << N;
  }
}

// A collection read twice drops the items of the first reading, and with them the references they
// were waiting for, within the stream and beyond it.
TEST_F(StreamsTest, ACollectionReadAgainForgetsTheReferencesOfItsOldItems) {
  const std::string Items = std::string("\x0E") + "\x01" + Short("Target") + "\x07" + Short("Far.X") + End1 +
                            "\x01" + Short("Target") + "\x07" + Short("K") + Short("Inner.Link") + "\x07" +
                            Short("Far.Y") + End1 + End1;
  auto* R = static_cast<TStNode*>(ReadBytes(
      Stream(NodeRecord("R", Short("Lines") + Items + Short("Lines") + "\x0E" + End1, NodeRecord("K", "")))));
  EXPECT_EQ(R->FLines->Count(), 0);
  EXPECT_EQ(PendingFixupCount(), PendingBefore);
  R->Destroy();
}

// An item deleted by the program after the read takes its waiting references with it, so the
// stream that later defines their target does not reach a freed item.
TEST_F(StreamsTest, ADeletedItemTakesItsWaitingReferences) {
  const std::string Items = std::string("\x0E") + "\x01" + Short("Target") + "\x07" + Short("Far.X") + End1 +
                            "\x01" + Short("Caption") + "\x06" + Short("kept") + End1 + End1;
  auto* R = static_cast<TStNode*>(ReadBytes(Stream(NodeRecord("R", Short("Lines") + Items))));
  ASSERT_EQ(PendingFixupCount(), PendingBefore + 1);
  R->FLines->Delete(0);
  EXPECT_EQ(PendingFixupCount(), PendingBefore);
  TComponent* Far = ReadBytes(Stream(NodeRecord("Far", "", NodeRecord("X", ""))));
  EXPECT_EQ(static_cast<TStLine*>(R->FLines->GetItem(0))->FTarget, nullptr);
  Far->Destroy();
  R->Destroy();
}

// A failure after the content was read (here in Loaded) also takes back what the read built, and
// a given root survives a failure while the children read into it do not.
TEST_F(StreamsTest, AFailureAfterTheContentTakesBackTheRead) {
  std::string Bytes = Stream(NodeRecord("R", "",
                                        NodeRecord("A", Short("Ref") + "\x07" + Short("Far.Away")) +
                                            NodeRecord("B", Short("Ref") + "\x07" + Short("A"))));
  TStNode::FailLoaded = "B";
  EXPECT_EQ(ErrorOf([&] { ReadBytes(Bytes); }), "Loaded failed");
  TStNode::FailLoaded.clear();
  EXPECT_EQ(TStNode::LoadLog, (std::vector<String>{"R", "A", "B"}));
  auto* Mine = new TStNode(nullptr);
  Mine->SetName("Keep");
  EXPECT_EQ(ErrorOf([&] { ReadBytes(Bytes.substr(0, Bytes.size() - 1), Mine); }), RtlMsg::ReadError);
  EXPECT_EQ(Mine->GetComponentCount(), 0);
  EXPECT_FALSE(Mine->InState(csLoading) || Mine->InState(csReading));
  Mine->Destroy();
}

// A root whose Loaded frees a component read after it: the reader forgets it, and neither the
// remaining Loaded calls nor a failure's clean-up touch it.
TEST_F(StreamsTest, AComponentFreedInLoadedIsForgottenByTheReader) {
  std::string Bytes =
      Stream(NodeRecord("R", "", NodeRecord("A", "") + NodeRecord("B", "") + NodeRecord("C", "")));
  TStNode::FreeInLoaded = "B";
  TComponent* Root = ReadBytes(Bytes);
  EXPECT_EQ(TStNode::LoadLog, (std::vector<String>{"R", "A", "C"}));
  EXPECT_EQ(Root->GetComponentCount(), 2);
  Root->Destroy();
  TStNode::LoadLog.clear();
  TStNode::FailLoaded = "C";
  EXPECT_EQ(ErrorOf([&] { ReadBytes(Bytes); }), "Loaded failed");
  TStNode::FailLoaded.clear();
  TStNode::FreeInLoaded.clear();
  EXPECT_EQ(TStNode::LoadLog, (std::vector<String>{"R", "A", "C"}));
}

// The dotted references a stream makes to its own objects wait with the reader until its retry: one
// whose holder is freed in Loaded goes with it, the others are assigned, and nothing stays pending.
TEST_F(StreamsTest, ADottedReferenceOfAComponentFreedInLoadedGoesWithIt) {
  std::string Bytes = Stream(NodeRecord("R", "",
                                        NodeRecord("A", Short("Ref") + "\x07" + Short("R.C")) +
                                            NodeRecord("B", Short("Ref") + "\x07" + Short("R.A")) +
                                            NodeRecord("C", Short("Ref") + "\x07" + Short("r.Owner"))));
  TStNode::FreeInLoaded = "B";
  auto* Root = static_cast<TStNode*>(ReadBytes(Bytes));
  TStNode::FreeInLoaded.clear();
  ASSERT_EQ(Root->GetComponentCount(), 2);
  auto* A = static_cast<TStNode*>(Root->FindComponent("A"));
  auto* C = static_cast<TStNode*>(Root->FindComponent("C"));
  EXPECT_EQ(A->FRef, C);
  EXPECT_EQ(C->FRef, Root);
  EXPECT_EQ(PendingFixupCount(), PendingBefore);
  EXPECT_FALSE(A->InState(csFixups) || C->InState(csFixups));
  Root->Destroy();
}

// --- References across streams --------------------------------------------------------------
// The global lookup sees every live node, as it sees every data object: a root is found while its
// own stream is still being read.
class StreamsReferences : public StreamsTest {
 protected:
  TStNode* Read(const std::string& Bytes) { return static_cast<TStNode*>(ReadBytes(Bytes)); }
};

TEST_F(StreamsReferences, DottedReferencesWaitForTheStreamThatDefinesThem) {
  TStNode* A = Read(
      Stream(NodeRecord("A", Short("Ref") + "\x07" + Short("b.X") + Short("Other") + "\x07" +
                                 Short("B.Owner") + Short("Note.Inner.Link") + "\x07" + Short("B.Nobody"))));
  EXPECT_EQ(A->FRef, nullptr);
  EXPECT_EQ(PendingFixupCount(), PendingBefore + 3);
  EXPECT_TRUE(A->InState(csFixups));
  TStNode* B = Read(Stream(NodeRecord("B", "", NodeRecord("X", ""))));
  EXPECT_EQ(A->FRef, B->FindComponent("X"));
  EXPECT_EQ(A->FOther, B);
  EXPECT_EQ(A->FNote->FInner->FLink, nullptr);  // resolved to none
  EXPECT_EQ(PendingFixupCount(), PendingBefore);
  EXPECT_FALSE(A->InState(csFixups));
  B->Destroy();
  A->Destroy();
}

// A retry while the defining stream is half read (a setter that reads a file of its own) finds the
// root by name but not yet the component named after it: the reference waits for the end.
TEST_F(StreamsReferences, AReferenceIntoAStreamStillBeingReadWaitsForItsEnd) {
  TStNode* A = Read(Stream(NodeRecord("A", Short("Ref") + "\x07" + Short("B.X"))));
  TStNode::RetryOnName = "Early";
  TStNode* B = Read(Stream(NodeRecord("B", "", NodeRecord("Early", "") + NodeRecord("X", ""))));
  TStNode::RetryOnName.clear();
  EXPECT_EQ(A->FRef, B->FindComponent("X"));
  EXPECT_EQ(PendingFixupCount(), PendingBefore);
  B->Destroy();
  A->Destroy();
}

TEST_F(StreamsReferences, PendingReferencesAreDroppedOrDiscarded) {
  TStNode* A = Read(
      Stream(NodeRecord("A", Short("Ref") + "\x07" + Short("Q.X") + Short("Other") + "\x07" + Short("Q.Y"))));
  EXPECT_EQ(PendingFixupCount(), PendingBefore + 2);
  // A property that meanwhile holds an object drops its pending reference at the next retry.
  A->FRef = A;
  GlobalFixupReferences();
  EXPECT_EQ(PendingFixupCount(), PendingBefore + 1);
  EXPECT_EQ(A->FRef, A);
  // Discarded by root and first segment.
  RemoveFixupReferences(A, "Other");
  EXPECT_EQ(PendingFixupCount(), PendingBefore + 1);
  RemoveFixupReferences(A, "q");
  EXPECT_EQ(PendingFixupCount(), PendingBefore);

  // Destroying the object whose property waits discards it too.
  TStNode* C = Read(Stream(NodeRecord("C", "", NodeRecord("Kid", Short("Ref") + "\x07" + Short("Q.X")))));
  EXPECT_EQ(PendingFixupCount(), PendingBefore + 1);
  C->FindComponent("Kid")->Destroy();
  EXPECT_EQ(PendingFixupCount(), PendingBefore);
  TStNode* D = Read(Stream(NodeRecord("D", Short("Ref") + "\x07" + Short("Q.X"))));
  RemoveFixupReferences(D, "");
  EXPECT_EQ(PendingFixupCount(), PendingBefore);
  D->Destroy();
  C->Destroy();
  A->Destroy();
}

// A read that fails while its own dotted references are retried gives nothing of itself to the
// references of earlier streams: they keep waiting, and never point into the destroyed objects.
TEST_F(StreamsReferences, AReadFailingAtTheRetryLeavesEarlierReferencesWaiting) {
  TStNode* A = Read(Stream(NodeRecord("A", Short("Ref") + "\x07" + Short("B.X"))));
  const std::string Kids = NodeRecord("X", "") + Short("TStPlain") + Short("Acc") + End1 + End1;
  // Y refers to a TStPlain through a TStNode property: without a handler the read fails.
  EXPECT_EQ(
      ErrorOf([&] {
        Read(Stream(NodeRecord("B", "", Kids + NodeRecord("Y", Short("Ref") + "\x07" + Short("B.Acc")))));
      }),
      "不正なﾌﾟﾛﾊﾟﾃｨの値です");
  EXPECT_EQ(A->FRef, nullptr);
  EXPECT_EQ(PendingFixupCount(), PendingBefore + 1);
  TStNode* B = Read(Stream(NodeRecord("B", "", Kids)));
  EXPECT_EQ(A->FRef, B->FindComponent("X"));
  B->Destroy();
  A->Destroy();
}

// A stream's own dotted references, made in turn by its objects and by objects inside them through
// several properties, each resolve at the stream's end to the target named for that property; one
// whose name decodes to other text waits under that text.
TEST_F(StreamsReferences, AStreamsOwnDottedReferencesKeepTheirPropertiesAndNames) {
  std::string Kids, Targets;
  for (int I = 0; I < 3; ++I) {
    std::string T = "T" + std::to_string(I);
    Kids += NodeRecord("K" + std::to_string(I), Short("Ref") + "\x07" + Short("R." + T) + Short("Other") +
                                                    "\x07" + Short("R.U") + Short("Note.Inner.Link") +
                                                    "\x07" + Short("R." + T));
    Targets += NodeRecord(T, "");
  }
  Kids += NodeRecord("W", Short("Ref") + "\x07" + Short("\x82\x60.X"));  // a full-width A
  TStNode* R = Read(Stream(NodeRecord("R", "", Kids + Targets + NodeRecord("U", ""))));
  for (int I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    auto* K = static_cast<TStNode*>(R->FindComponent("K" + std::to_string(I)));
    TComponent* T = R->FindComponent("T" + std::to_string(I));
    EXPECT_EQ(K->FRef, T);
    EXPECT_EQ(K->FOther, R->FindComponent("U"));
    EXPECT_EQ(K->FNote->FInner->FLink, T);
  }
  auto* W = static_cast<TStNode*>(R->FindComponent("W"));
  EXPECT_EQ(W->FRef, nullptr);
  EXPECT_EQ(PendingFixupCount(), PendingBefore + 1);
  String Waits;
  EXPECT_TRUE(PendingReferenceName(W, W, GetPropInfo(TStNode::StaticClass(), "Ref"), Waits));
  EXPECT_EQ(Waits, "\xEF\xBC\xA1.X");
  R->Destroy();
}

TEST_F(StreamsReferences, ManyPendingReferencesResolveInOnePass) {
  // 20,000 objects whose references all wait for one later stream.
  std::string Kids;
  for (int I = 0; I < 20000; ++I)
    Kids +=
        NodeRecord("K" + std::to_string(I), Short("Ref") + "\x07" + Short("Far.T" + std::to_string(I % 7)));
  TStNode* A = Read(Stream(NodeRecord("A", "", Kids)));
  EXPECT_EQ(PendingFixupCount(), PendingBefore + 20000);
  std::string Targets;
  for (int I = 0; I < 7; ++I) Targets += NodeRecord("T" + std::to_string(I), "");
  TStNode* Far = Read(Stream(NodeRecord("Far", "", Targets)));
  EXPECT_EQ(PendingFixupCount(), PendingBefore);
  EXPECT_EQ(static_cast<TStNode*>(A->FindComponent("K19998"))->FRef,
            Far->FindComponent("T" + std::to_string(19998 % 7)));
  Far->Destroy();
  A->Destroy();
}

}  // namespace
