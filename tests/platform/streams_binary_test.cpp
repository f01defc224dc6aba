// The binary component stream: byte layout of values and objects, the extended number codec,
// reading back every kind of value, and the golden stream of a varied tree.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/rtl/Cp932.h"
#include "streams_fixture.h"

namespace {

// Pins the binary form of components to exact bytes and reads it back. The codec tests come first
// and compare the ten-byte number format with literal patterns and with long double arithmetic.
// The stream tests then write objects with WriteBytes, compare the result with bytes assembled by
// hand or with a golden file, and read bytes into objects. Objects without an owner must be
// destroyed by the test itself, because the fixture counts those left alive. End1 is the zero byte
// that closes a list; its length is given, as a plain literal would stop at the zero.
const std::string End1("\0", 1);

// Builds a whole TStPlain record: signature, class name, object name and properties, then one zero
// byte to close the property list and another to close the empty list of children.
std::string PlainRecord(const std::string& Name, const std::string& Props) {
  return "TPF0" + Short("TStPlain") + Short(Name) + Props + End1 + End1;
}

TEST(StreamsExtended, KnownEncodings) {
  struct Case {
    long double Value;
    std::string Bytes;
  };
  // The low eight bytes hold the mantissa with its integer bit, the last two the sign and the
  // exponent plus 16383, all lowest byte first. For 1234.5 the exponent 0x4009 means 2 to the 10th
  // and the mantissa starts 0x9A50, so 39504 / 32768 * 1024 = 1234.5.
  const Case Cases[] = {
      {0.0L, Ext({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {-0.0L, Ext({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80})},
      {1.0L, Ext({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
      {-2.0L, Ext({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0})},
      {1234.5L, Ext({0, 0, 0, 0, 0, 0, 0x50, 0x9A, 0x09, 0x40})},
      {36527.0L, Ext({0, 0, 0, 0, 0, 0, 0xAF, 0x8E, 0x0E, 0x40})},
      {LDBL_MAX, Ext({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F})},
      {LDBL_MIN, Ext({0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00})},
      {LDBL_TRUE_MIN, Ext({1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00})},  // the smallest denormal
      {HUGE_VALL, Ext({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F})},
  };
  for (const Case& C : Cases) {
    uint8_t B[10];
    EncodeExtended(C.Value, B);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(B), 10), C.Bytes) << double(C.Value);
    Extended Back = DecodeExtended(reinterpret_cast<const uint8_t*>(C.Bytes.data()));
    // Zero and minus zero compare equal, so the sign needs a check of its own.
    EXPECT_TRUE(Back == C.Value && std::signbit(Back) == std::signbit(C.Value)) << double(C.Value);
  }
  uint8_t B[10];
  EncodeExtended(std::nanl(""), B);
  EXPECT_TRUE(std::isnan(DecodeExtended(B)));
}

TEST(StreamsExtended, EveryTenBytesDecode) {
  // Unnormals, pseudo-denormals, pseudo-infinities: every pattern gives some value.
  const std::string Odd[] = {
      Ext({0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}),  // integer bit clear: 0.5
      Ext({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x00}),  // pseudo-denormal: the smallest normal
      Ext({0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0x7F}),  // pseudo-infinity
      Ext({1, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0x7F}),
  };
  EXPECT_EQ(DecodeExtended(reinterpret_cast<const uint8_t*>(Odd[0].data())), 0.5L);
  EXPECT_EQ(DecodeExtended(reinterpret_cast<const uint8_t*>(Odd[1].data())), LDBL_MIN);
  EXPECT_TRUE(std::isinf(DecodeExtended(reinterpret_cast<const uint8_t*>(Odd[2].data()))));
  // Only the lowest mantissa bit separates this pattern from the one before, and it turns infinity
  // into NaN.
  EXPECT_TRUE(std::isnan(DecodeExtended(reinterpret_cast<const uint8_t*>(Odd[3].data()))));
}

// The machine's long double is the 80-bit format here, so its own correctly rounded arithmetic
// is the reference for the integer paths.
TEST(StreamsExtended, CurrencyAndInt64AreExact) {
  std::mt19937_64 Rng(7);
  std::vector<int64_t> Scaled = {1, -1, 3, 12345000, 9999, INT64_MAX, INT64_MIN, INT64_MIN + 1, 10000};
  // Shifting by 0 to 63 bits spreads the values over all magnitudes; unshifted, nearly all would
  // be close to the 64-bit limits. The fixed seed repeats the same values on every run.
  for (int I = 0; I < 2000; ++I) Scaled.push_back(int64_t(Rng()) >> (Rng() % 64));
  for (int64_t S : Scaled) {
    uint8_t Mine[10], Ref[10];
    EncodeCurrency(Currency::FromScaled(S), Mine);
    // A 64-bit integer fits the mantissa exactly, so the division is the only rounding here and
    // the reference is the nearest extended value to S / 10000. For 12345000 it is 1234.5.
    EncodeExtended(static_cast<long double>(S) / 10000.0L, Ref);
    ASSERT_EQ(std::memcmp(Mine, Ref, 10), 0) << S;
    Currency Back;
    ASSERT_TRUE(DecodeCurrency(Mine, Back)) << S;
    ASSERT_EQ(Back.Scaled(), S);
    EncodeInt64(S, Mine);
    EncodeExtended(static_cast<long double>(S), Ref);
    ASSERT_EQ(std::memcmp(Mine, Ref, 10), 0) << S;
    int64_t V;
    ASSERT_TRUE(DecodeInt64(Mine, V));
    ASSERT_EQ(V, S);
  }
  uint8_t B[10];
  Currency C;
  int64_t V;
  EncodeExtended(1e300L, B);
  EXPECT_FALSE(DecodeCurrency(B, C));
  EXPECT_FALSE(DecodeInt64(B, V));
  EncodeExtended(0.5L, B);
  EXPECT_FALSE(DecodeInt64(B, V));
  EncodeExtended(0.00005L, B);  // half a ten-thousandth, a little below: rounds to 0.0000 or 0.0001
  ASSERT_TRUE(DecodeCurrency(B, C));
  EXPECT_EQ(C.Scaled(), 1);  // 0.00005 as an extended lies just above the half
}

TEST_F(StreamsTest, LeafRecordsAreByteExact) {
  struct Case {
    const char* What;
    std::function<void(TStPlain*)> Set;
    std::string Props;
  };
  // Integers take the smallest signed size that holds them: tag 2 with one byte down to -128, tag
  // 3 with two bytes, tag 4 with four. So 200 needs two bytes, as one signed byte ends at 127.
  // Strings of up to 255 encoded bytes use tag 6 and a one-byte length, longer ones tag 0x0C and a
  // four-byte length. Amounts and dates both go out as extended numbers, tag 5.
  const Case Cases[] = {
      {"nothing set", [](TStPlain*) {}, ""},
      {"a display name", [](TStPlain* P) { P->FDataName = "x"; }, Short("DataName") + "\x06\x01x"},
      {"200", [](TStPlain* P) { P->FValue = 200; }, Short("Value") + "\x03" + Le16(200)},
      {"-200", [](TStPlain* P) { P->FValue = -200; }, Short("Value") + "\x03" + Le16(-200)},
      {"100000", [](TStPlain* P) { P->FValue = 100000; }, Short("Value") + "\x04" + Le32(100000)},
      {"-5", [](TStPlain* P) { P->FValue = -5; }, Short("Value") + "\x02\xFB"},
      {"127/-128", [](TStPlain* P) { P->FValue = -128; }, Short("Value") + "\x02\x80"},
      {"amount 1234.5", [](TStPlain* P) { P->FAmount = Currency::FromScaled(12345000); },
       Short("Amount") + "\x05" + Ext({0, 0, 0, 0, 0, 0, 0x50, 0x9A, 0x09, 0x40})},
      {"2000-01-02", [](TStPlain* P) { P->FDate = EncodeDate(2000, 1, 2); },
       Short("Date") + "\x05" + Ext({0, 0, 0, 0, 0, 0, 0xAF, 0x8E, 0x0E, 0x40})},
      {"255 bytes", [](TStPlain* P) { P->FCode = std::string(255, 'c'); },
       Short("Code") + "\x06\xFF" + std::string(255, 'c')},
      {"300 bytes", [](TStPlain* P) { P->FCode = std::string(300, 'c'); },
       Short("Code") + "\x0C" + Le32(300) + std::string(300, 'c')},
      // 128 double-byte characters: 256 encoded bytes, so a long string although 128 characters.
      {"CP932 length",
       [](TStPlain* P) {
         for (int I = 0; I < 128; ++I) P->FCode += "日";
       },
       Short("Code") + "\x0C" + Le32(256) +
           [] {
             std::string S;
             for (int I = 0; I < 128; ++I) S += "\x93\xFA";
             return S;
           }()},
  };
  for (const Case& C : Cases) {
    auto* P = new TStPlain(nullptr);
    C.Set(P);
    std::string Bytes = WriteBytes(P);
    EXPECT_EQ(Bytes, PlainRecord("", C.Props)) << C.What;
    auto* Back = static_cast<TStPlain*>(ReadBytes(Bytes));
    EXPECT_EQ(Back->FCode, P->FCode) << C.What;
    EXPECT_EQ(Back->FDataName, P->FDataName) << C.What;
    EXPECT_EQ(Back->FValue, P->FValue) << C.What;
    EXPECT_EQ(Back->FAmount, P->FAmount) << C.What;
    EXPECT_EQ(Back->FDate, P->FDate) << C.What;
    EXPECT_EQ(Back->Name(), "") << C.What;
    Back->Destroy();
    P->Destroy();
  }
}

TEST_F(StreamsTest, IdentifiersSetsAndTheWordsTrueFalseNil) {
  auto* N = new TStNode(nullptr);
  N->SetName("N");
  N->FKind = skCredit;
  N->FAnswer = saNil;  // named "Nil": written as nil
  N->FFlag = true;
  N->FKinds = {skNone, skCredit};
  N->FCh = 'Q';
  N->FInt = 7;
  N->FNote->FText = "n";
  N->FNote->FInner->FLevel = 2;
  // A set is tag 0x0B, its member names and an empty name, whose zero length byte is what End1
  // supplies here. Nested objects have no record of their own: their properties appear in the
  // owner's list under dotted names. The empty collection Lines is still written, as tag 0x0E and
  // its end.
  const std::string Props = Short("Int") + "\x02\x07" + Short("Ch") + "\x06\x01Q" + Short("Kind") + "\x07" +
                            Short("skCredit") + Short("Answer") + "\x0D" + Short("Flag") + "\x09" +
                            Short("Kinds") + "\x0B" + Short("skNone") + Short("skCredit") + End1 +
                            Short("Note.Text") + "\x06\x01n" + Short("Note.Inner.Level") + "\x02\x02" +
                            Short("Lines") + "\x0E" + End1;
  std::string Bytes = WriteBytes(N);
  EXPECT_EQ(Bytes, "TPF0" + Short("TStNode") + Short("N") + Props + End1 + End1);
  auto* Back = static_cast<TStNode*>(ReadBytes(Bytes));
  EXPECT_EQ(Back->FAnswer, saNil);
  EXPECT_EQ(Back->FKinds, N->FKinds);
  EXPECT_EQ(Back->FNote->FInner->FLevel, 2);
  Back->Destroy();
  // Members named True and False are stored as the bare boolean tags 9 and 8, without their names,
  // so only the property's type tells the reader to make an enumeration value of them.
  for (TStAnswer A : {saTrue, saFalse}) {
    N->FAnswer = A;
    Bytes = WriteBytes(N);
    char Want = A == saTrue ? '\x09' : '\x08';
    EXPECT_NE(Bytes.find(Short("Answer") + Want), std::string::npos);
    Back = static_cast<TStNode*>(ReadBytes(Bytes));
    EXPECT_EQ(Back->FAnswer, A);
    Back->Destroy();
  }
  N->Destroy();
}

TEST_F(StreamsTest, ReferenceTextsAndDesignPosition) {
  TStRoot* Root = MakeTree();
  auto* Stray = new TStNode(nullptr);  // a root of its own
  Stray->SetName("Stray");
  auto* Slips = static_cast<TStNode*>(Root->FindComponent("Slips"));
  Slips->FOther = Stray;
  std::string Bytes = WriteBytes(Root);
  // Matches the property name together with the identifier tag 7 and the text, so the text cannot
  // be found under another property. It does not tell which object holds it.
  auto Has = [&](const std::string& Prop, const std::string& Text) {
    return Bytes.find(Short(Prop) + "\x07" + Short(Text)) != std::string::npos;
  };
  EXPECT_TRUE(Has("Ref", "Accounts.Cash"));              // owned by another object
  EXPECT_TRUE(Has("Other", "Owner"));                    // the root itself
  EXPECT_TRUE(Has("Ref", "Accounts"));                   // owned by the root
  EXPECT_TRUE(Has("Other", "Stray.Owner"));              // owned by nobody
  EXPECT_TRUE(Has("Note.Inner.Link", "Accounts.Bank"));  // two objects deep
  EXPECT_TRUE(Has("Target", "Accounts.Bank"));           // inside a collection item
  EXPECT_TRUE(Has("OnPing", "PingHandler"));
  EXPECT_EQ(Bytes.find("never stored"), std::string::npos);  // not stored
  EXPECT_EQ(Bytes.find(Short("Area")), std::string::npos);   // read-only
  // The design position after the published properties, before the end of the root's list.
  size_t Left = Bytes.find(Short("Left") + "\x02\x0A" + Short("Top") + "\x02\x14" + End1 + "\x07TStNode");
  // The bytes sought end with the zero that closes a property list and the class name of the child
  // after it, so a match proves that Left (10) and Top (20) come last. The \x07 before TStNode is
  // the length of that name, not the identifier tag.
  EXPECT_NE(Left, std::string::npos);
  Stray->Destroy();
  Root->Destroy();
}

// Walks two trees side by side and compares them property by property. Each component in them must
// be a TStNode, because the cast comes before any check. References are compared by name path and
// owner name, as the pointers differ between trees. A failed ASSERT returns only from the call it
// is in, so an outer level goes on with the next child.
void ExpectSameTree(TComponent* AC, TComponent* BC) {
  auto* A = static_cast<TStNode*>(AC);
  auto* B = static_cast<TStNode*>(BC);
  ASSERT_EQ(A->ClassType(), B->ClassType());
  EXPECT_EQ(A->Name(), B->Name());
  EXPECT_EQ(A->FInt, B->FInt);
  EXPECT_EQ(A->FSmall, B->FSmall);
  EXPECT_EQ(A->FByte, B->FByte);
  EXPECT_EQ(A->FCard, B->FCard);
  EXPECT_EQ(A->FBig, B->FBig);
  EXPECT_EQ(A->FCh, B->FCh);
  EXPECT_EQ(A->FKind, B->FKind);
  EXPECT_EQ(A->FAnswer, B->FAnswer);
  EXPECT_EQ(A->FFlag, B->FFlag);
  EXPECT_EQ(A->FKinds, B->FKinds);
  EXPECT_EQ(A->FRatio, B->FRatio);
  EXPECT_EQ(A->FSingle, B->FSingle);
  EXPECT_EQ(A->FAmount, B->FAmount);
  EXPECT_EQ(A->FWhen, B->FWhen);
  EXPECT_EQ(A->FComp, B->FComp);
  EXPECT_EQ(A->FCaption, B->FCaption);
  EXPECT_EQ(A->FNote->FText, B->FNote->FText);
  EXPECT_EQ(A->FNote->FInner->FLevel, B->FNote->FInner->FLevel);
  EXPECT_EQ(A->DesignInfo(), B->DesignInfo());
  auto NameOf = [](TComponent* C) {
    return C ? C->GetNamePath() + "/" + (C->Owner() ? C->Owner()->Name() : "") : "-";
  };
  EXPECT_EQ(NameOf(A->FRef), NameOf(B->FRef));
  EXPECT_EQ(NameOf(A->FOther), NameOf(B->FOther));
  EXPECT_EQ(NameOf(A->FNote->FInner->FLink), NameOf(B->FNote->FInner->FLink));
  // Only the code address can match; the object it is called on belongs to its own tree.
  EXPECT_EQ(A->FOnPing.Method().Code, B->FOnPing.Method().Code);
  // Must stop here on different counts, or the loop would ask B for items it may not have.
  ASSERT_EQ(A->FLines->Count(), B->FLines->Count());
  for (int I = 0; I < A->FLines->Count(); ++I) {
    auto* LA = static_cast<TStLine*>(A->FLines->GetItem(I));
    auto* LB = static_cast<TStLine*>(B->FLines->GetItem(I));
    EXPECT_EQ(LA->FCaption, LB->FCaption);
    EXPECT_EQ(LA->FAmount, LB->FAmount);
    EXPECT_EQ(NameOf(LA->FTarget), NameOf(LB->FTarget));
  }
  ASSERT_EQ(A->GetComponentCount(), B->GetComponentCount());
  for (int I = 0; I < A->GetComponentCount(); ++I) ExpectSameTree(A->ComponentAt(I), B->ComponentAt(I));
}

TEST_F(StreamsTest, TreeRoundTripMatchesGoldenStream) {
  TStRoot* Root = MakeTree();
  std::string Bytes = WriteBytes(Root);
  CheckGolden("tree.bin", Bytes);
  // While the first tree lives, a dotted reference of the copy finds the first tree's object: the
  // global lookup answers the earliest created object of a name.
  auto* Copy = static_cast<TStRoot*>(ReadBytes(Bytes));
  // Finds the line by position because it has no name; the load log below shows it as an empty
  // text.
  auto LineOf = [](TComponent* R) {
    return static_cast<TStNode*>(R->FindComponent("Accounts")->FindComponent("Bank")->ComponentAt(0));
  };
  EXPECT_EQ(LineOf(Copy)->FRef, Root->FindComponent("Accounts")->FindComponent("Cash"));
  Copy->Destroy();
  Root->Destroy();

  TStNode::LoadLog.clear();
  auto* Back = static_cast<TStRoot*>(ReadBytes(Bytes));
  // Built only after the reading: an older tree with the same names would have caught the dotted
  // references of Back, as Root does for Copy above.
  TStRoot* Expected = MakeTree();
  ExpectSameTree(Expected, Back);
  Expected->Destroy();
  // References point into the new tree, the event at the new root.
  TStNode* Line = LineOf(Back);
  EXPECT_EQ(Line->FRef, Back->FindComponent("Accounts")->FindComponent("Cash"));
  EXPECT_EQ(Line->FOther, Back);
  EXPECT_EQ(Back->FOnPing.Method().Data, Back);
  Back->FOnPing(Back);
  EXPECT_EQ(Back->Pings, 1);
  EXPECT_EQ(WriteBytes(Back), Bytes);
  // Reading order, and every object marked loading while it was read.
  EXPECT_EQ(TStNode::LoadLog, (std::vector<String>{"Book", "Accounts", "Cash", "Bank", "", "Slips"}));
  EXPECT_TRUE(static_cast<TStNode*>(Back->FindComponent("Accounts"))->OwnerWasLoading);
  EXPECT_FALSE(Back->InState(csLoading) || Back->InState(csReading) || Back->InState(csFixups));
  EXPECT_FALSE(Line->InState(csLoading) || Line->InState(csFixups));
  Back->Destroy();
}

TEST_F(StreamsTest, ReadingAcceptsTheAlternatives) {
  // Integers where floats are expected, a long string that is short, identifiers as words.
  std::string Props = Short("Code") + "\x0C" + Le32(2) + "ab" + Short("Amount") + "\x02\x05" + Short("Date") +
                      "\x04" + Le32(36527) + Short("Value") + "\x03" + Le16(-300);
  auto* P = static_cast<TStPlain*>(ReadBytes(PlainRecord("Acc", Props)));
  EXPECT_EQ(P->FCode, "ab");
  EXPECT_EQ(P->FAmount, Currency(5));
  EXPECT_EQ(P->FDate, EncodeDate(2000, 1, 2));
  EXPECT_EQ(P->FValue, -300);
  EXPECT_EQ(P->Name(), "Acc");
  P->Destroy();
  std::string Node = "TPF0" + Short("TStNode") + Short("") + Short("Flag") + "\x07" + Short("true") +
                     Short("Answer") + "\x08" + Short("Ratio") + "\x02\x03" + End1 + End1;
  auto* N = static_cast<TStNode*>(ReadBytes(Node));
  EXPECT_TRUE(N->FFlag);
  EXPECT_EQ(N->FAnswer, saFalse);
  EXPECT_EQ(N->FRatio, 3.0);
  N->Destroy();
}

TEST_F(StreamsTest, ReadingIntoAGivenInstance) {
  auto* Mine = new TStRoot(nullptr);
  std::string Bytes = "TPF0" + Short("Whatever") + Short("Loaded") + Short("Int") + "\x02\x09" + End1 +
                      "\x07TStNode" + Short("Kid") + End1 + End1 + End1;
  // The class name Whatever has no effect here, since the instance already exists, but the child
  // is still created from its class name TStNode.
  EXPECT_EQ(ReadBytes(Bytes, Mine), Mine);
  EXPECT_EQ(Mine->Name(), "Loaded");
  EXPECT_EQ(Mine->FInt, 9);
  ASSERT_EQ(Mine->GetComponentCount(), 1);
  EXPECT_EQ(Mine->ComponentAt(0)->Name(), "Kid");
  // A dotted name never reaches through a reference into another component.
  auto* Other = new TStNode(nullptr);
  Mine->FRef = Other;
  std::string Through = "TPF0" + Short("TStRoot") + Short("") + Short("Ref.Int") + "\x02\x09" + End1 + End1;
  // The failed read leaves both objects in place: Other is unchanged, and Mine still belongs to
  // the caller, who destroys it below.
  EXPECT_EQ(ErrorOf([&] { ReadBytes(Through, Mine); }), "ﾌﾟﾛﾊﾟﾃｨが存在しません");
  EXPECT_EQ(Other->FInt, 0);
  Other->Destroy();
  Mine->Destroy();
}

}  // namespace
