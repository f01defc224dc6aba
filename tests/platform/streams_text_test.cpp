// The text form: the exact text written for each kind of value, what the converter reads (lists,
// binary data, the inherited word, hexadecimal, any letter case), its errors, and the golden text of
// the varied tree in both directions.
#include "platform/rtl/Cp932.h"
#include "streams_fixture.h"

namespace {

// An integer property with named values (as colours and cursors are): written by name when the
// value has one, read by name or number.
const TTypeInfo* ShadeTypeInfo() {
  static const TTypeInfo Info = IntegerTypeInfo(
      "TShade", otSLong, INT32_MIN, INT32_MAX, {{0x10, "shRed"}, {int64_t(int32_t(0x80000005)), "shWindow"}});
  return &Info;
}
class TStShaded : public TComponent {
  KIV_CLASS(TStShaded, TComponent)
 public:
  explicit TStShaded(TComponent* AOwner) : TComponent(AOwner) {}
  int32_t FShade = 0;
};
TClass TStShaded::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TStShaded>().Property("Shade", &TStShaded::FShade).Type(ShadeTypeInfo()).Build();
  return &Info;
}

TStShaded* ReadShaded(const std::string& Value) {
  TMemoryStream Text("object S: TStShaded\r\n  Shade = " + Value + "\r\nend\r\n"), Bin;
  ObjectTextToBinary(Text, Bin);
  Bin.SetPosition(0);
  return static_cast<TStShaded*>(Bin.ReadComponent(nullptr));
}

TEST_F(StreamsTest, NamedIntegerValuesReadAndWriteByName) {
  RegisterClass(TStShaded::StaticClass());
  const struct {
    std::string Stored;
    int32_t Value;
    std::string Written;
  } Cases[] = {
      {"shRed", 0x10, "shRed"},
      {"SHWINDOW", int32_t(0x80000005), "shWindow"},
      {"7", 7, "7"},
      {"-2147483643", int32_t(0x80000005), "shWindow"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Stored);
    TStShaded* S = ReadShaded(C.Stored);
    EXPECT_EQ(S->FShade, C.Value);
    EXPECT_NE(BinToText(WriteBytes(S)).find("Shade = " + C.Written + "\r\n"), std::string::npos);
    S->Destroy();
  }
  EXPECT_EQ(ErrorOf([] { ReadShaded("shNope"); }), RtlMsg::InvalidPropertyValue);
  UnRegisterClass(TStShaded::StaticClass());
}

std::string PlainText(TStPlain* P) {
  return BinToText(WriteBytes(P));
}

TEST_F(StreamsTest, TextOfLeafValues) {
  struct Case {
    const char* What;
    std::function<void(TStPlain*)> Set;
    std::string Lines;  // the property lines, without the object lines
  };
  const std::string L64(64, 'x');
  const Case Cases[] = {
      {"nothing", [](TStPlain*) {}, ""},
      {"amount", [](TStPlain* P) { P->FAmount = Currency::FromScaled(12345000); }, "  Amount = 1234.5\r\n"},
      {"negative small", [](TStPlain* P) { P->FAmount = Currency::FromScaled(-1); },
       "  Amount = -0.0001\r\n"},
      {"date", [](TStPlain* P) { P->FDate = EncodeDate(2000, 1, 2); }, "  Date = 36527\r\n"},
      {"date and time", [](TStPlain* P) { P->FDate = TDateTime(36527.25); }, "  Date = 36527.25\r\n"},
      // Fixed notation up to 15 digits before the point and down to 0.00001, else scientific.
      {"15 digits", [](TStPlain* P) { P->FDate = TDateTime(123456789012345.0); },
       "  Date = 123456789012345\r\n"},
      {"16 digits", [](TStPlain* P) { P->FDate = TDateTime(1e15); }, "  Date = 1E15\r\n"},
      {"0.00001", [](TStPlain* P) { P->FDate = TDateTime(0.00001); }, "  Date = 0.00001\r\n"},
      {"below 0.00001", [](TStPlain* P) { P->FDate = TDateTime(-0.0000012345); }, "  Date = -1.2345E-6\r\n"},
      {"integer", [](TStPlain* P) { P->FValue = -200; }, "  Value = -200\r\n"},
      {"apostrophe", [](TStPlain* P) { P->FCode = "it's"; }, "  Code = 'it'#39's'\r\n"},
      {"line break", [](TStPlain* P) { P->FCode = "a\r\nb"; }, "  Code = 'a'#13#10'b'\r\n"},
      {"only codes", [](TStPlain* P) { P->FCode = "\t'"; }, "  Code = #9#39\r\n"},
      {"double-byte", [](TStPlain* P) { P->FDataName = "現金ｶﾅ"; },
       "  DataName = '\x8C\xBB\x8B\xE0\xB6\xC5'\r\n"},
      {"64 bytes stay on the line", [&](TStPlain* P) { P->FCode = L64; }, "  Code = '" + L64 + "'\r\n"},
      {"65 bytes start a new line", [&](TStPlain* P) { P->FCode = L64 + "y"; },
       "  Code = \r\n    '" + L64 + "' +\r\n    'y'\r\n"},
      // A code counts as one byte of the line; the break falls after 64 bytes of the string.
      {"codes count", [&](TStPlain* P) { P->FCode = std::string(63, 'x') + "\r\n"; },
       "  Code = \r\n    '" + std::string(63, 'x') + "'#13 +\r\n    #10\r\n"},
      // A double-byte character that would straddle byte 64 moves to the next line whole.
      {"no cut character", [](TStPlain* P) { P->FCode = std::string(63, 'x') + "日本"; },
       "  Code = \r\n    '" + std::string(63, 'x') + "' +\r\n    '\x93\xFA\x96\x7B'\r\n"},
  };
  for (const Case& C : Cases) {
    auto* P = new TStPlain(nullptr);
    P->SetName("Acc");
    C.Set(P);
    std::string Text = PlainText(P);
    EXPECT_EQ(Text, "object Acc: TStPlain\r\n" + C.Lines + "end\r\n") << C.What;
    // The text reads back into the same values (whole floats come back as integers).
    TComponent* Back = ReadBytes(TextToBin(Text));
    EXPECT_EQ(WriteBytes(Back), WriteBytes(P)) << C.What;
    Back->Destroy();
    P->Destroy();
  }
  auto* Nameless = new TStPlain(nullptr);
  EXPECT_EQ(PlainText(Nameless), "object TStPlain\r\nend\r\n");
  Nameless->Destroy();
}

// Two streams kept as golden files: the tree, and a journal whose references point into the tree.
TEST_F(StreamsTest, GoldenTextBothWaysAcrossTwoStreams) {
  TStRoot* Book = MakeTree();
  TStNode* Journal = MakeJournal(Book);
  const std::string BookBin = WriteBytes(Book), JournalBin = WriteBytes(Journal);
  CheckGolden("journal.bin", JournalBin);
  CheckGolden("tree.txt", BinToText(BookBin));
  CheckGolden("journal.txt", BinToText(JournalBin));
  Journal->Destroy();
  Book->Destroy();
  // text -> binary -> text gives the same text.
  for (const char* Name : {"tree.txt", "journal.txt"})
    EXPECT_EQ(BinToText(TextToBin(ReadGolden(Name))), ReadGolden(Name)) << Name;
  // binary -> text -> binary: the journal, read first, waits for the tree; both read back into
  // objects that write the first streams again.
  auto* J = static_cast<TStNode*>(ReadBytes(TextToBin(ReadGolden("journal.txt"))));
  EXPECT_EQ(PendingFixupCount(), PendingBefore + 3);
  TComponent* B = ReadBytes(TextToBin(ReadGolden("tree.txt")));
  EXPECT_EQ(PendingFixupCount(), PendingBefore);
  auto* J1 = static_cast<TStNode*>(J->FindComponent("J1"));
  auto* Line = static_cast<TStNode*>(J->ComponentAt(1));
  EXPECT_EQ(J1->FRef, B->FindComponent("Accounts")->FindComponent("Cash"));
  EXPECT_EQ(J1->FOther, B);
  EXPECT_EQ(Line->FRef, J1);
  EXPECT_EQ(Line->FNote->FInner->FLink, B->FindComponent("Slips"));
  EXPECT_EQ(WriteBytes(B), BookBin);
  EXPECT_EQ(WriteBytes(J), JournalBin);
  J->Destroy();
  B->Destroy();
}

TEST_F(StreamsTest, TextFormAsRead) {
  // Keywords in any case, a nameless child, the inherited word, a child position, hexadecimal, floats
  // with exponents, a string joined across lines, lists, binary data, sets and a collection with an
  // item order.
  const std::string Text =
      "OBJECT Root: TStNode\r\n"
      "  Int = $7F\r\n"
      "  Small = -$10\r\n"
      "  Ratio = 2.5E3\r\n"
      "  Caption = 'ab' +\n"
      "     'c''d'#$41\r\n"
      "  Nope = (\r\n"
      "    1\r\n"
      "    ('x' nil))\r\n"
      "  Blob = {\r\n"
      "    00FF 10}\r\n"
      "  Kinds = []\r\n"
      "  Lines = <\r\n"
      "    ITEM [3]\r\n"
      "      Caption = 'one'\r\n"
      "    End\r\n"
      "    item\r\n"
      "    end>\r\n"
      "  Object kid: TStNode\r\n"
      "  END\r\n"
      "  inherited TStNode [2]\r\n"
      "  end\r\n"
      "eNd\r\n";
  const std::string E1("\0", 1);
  std::string Want = "TPF0" + Short("TStNode") + Short("Root") + Short("Int") + "\x02\x7F" + Short("Small") +
                     "\x02" + std::string(1, '\x10') + Short("Ratio") + "\x05" +
                     Ext({0, 0, 0, 0, 0, 0, 0x40, 0x9C, 0x0A, 0x40}) + Short("Caption") + "\x06\x06" +
                     "abc'dA" + Short("Nope") + "\x01\x02\x01\x01\x06\x01x\x0D" + E1 + E1 + Short("Blob") +
                     "\x0A" + Le32(3) + std::string("\x00\xFF\x10", 3) + Short("Kinds") + "\x0B" + E1 +
                     Short("Lines") + "\x0E\x02\x03\x01" + Short("Caption") + "\x06\x03one" + E1 + "\x01" +
                     E1 + E1 + E1 + Short("TStNode") + Short("kid") + E1 + E1 + "\xF3\x02\x02" +
                     Short("TStNode") + Short("") + E1 + E1 + E1;
  // "-$10" is not a number the form knows: "$" follows "-" only in hand-written text.
  EXPECT_EQ(ErrorOf([&] { TextToBin(Text); }), RtlMsg::InvalidPropertyValue);
  std::string Fixed = Text;
  Fixed.replace(Fixed.find("-$10"), 4, "16");
  std::string Bin = TextToBin(Fixed);
  EXPECT_EQ(Bin, Want);
  // And back to text in the written form.
  EXPECT_EQ(BinToText(Bin),
            "object Root: TStNode\r\n"
            "  Int = 127\r\n"
            "  Small = 16\r\n"
            "  Ratio = 2500\r\n"
            "  Caption = 'abc'#39'dA'\r\n"
            "  Nope = (\r\n"
            "    1\r\n"
            "    (\r\n"
            "      'x'\r\n"
            "      nil))\r\n"
            "  Blob = {\r\n"
            "    00FF10}\r\n"
            "  Kinds = []\r\n"
            "  Lines = <\r\n"
            "    item [3]\r\n"
            "      Caption = 'one'\r\n"
            "    end\r\n"
            "    item\r\n"
            "    end>\r\n"
            "  object kid: TStNode\r\n"
            "  end\r\n"
            "  inherited TStNode [2]\r\n"
            "  end\r\n"
            "end\r\n");
}

TEST_F(StreamsTest, TextErrors) {
  struct Case {
    const char* What;
    std::string Text;
    std::string Message;
  };
  auto Obj = [](const std::string& Body) { return "object A: TStPlain\r\n" + Body + "end\r\n"; };
  std::string Deep;
  for (int I = 0; I <= MaxStreamNesting; ++I) Deep += "object TStNode\r\n";
  const Case Cases[] = {
      {"a value it cannot read", Obj("  Code = @\r\n"), "不正なﾌﾟﾛﾊﾟﾃｨの値です"},
      {"a bad float", Obj("  Amount = 1.2.3e\r\n"), RtlMsg::InvalidPropertyValue},
      {"odd binary digits", Obj("  Blob = {ABC}\r\n"), RtlMsg::InvalidPropertyValue},
      {"binary not hexadecimal", Obj("  Blob = {AG}\r\n"), RtlMsg::InvalidPropertyValue},
      {"a set of strings", Obj("  Set = ['a']\r\n"), RtlMsg::InvalidPropertyValue},
      {"end of text in a value", "object A: TStPlain\r\n  Code = ", RtlMsg::InvalidPropertyValue},
      {"line end inside quotes", Obj("  Code = 'abc\r\n  def'\r\n"), "文字列定数が不正です"},
      {"end of text inside quotes", "object A: TStPlain\r\n  Code = 'abc", RtlMsg::InvalidString},
      {"a code beyond a byte", Obj("  Code = #256\r\n"), RtlMsg::InvalidString},
      {"a code without digits", Obj("  Code = #x\r\n"), RtlMsg::InvalidString},
      {"a + not followed by a string", Obj("  Code = 'a' + 5\r\n"), RtlMsg::InvalidString},
      {"no object", "thing A: TStPlain\r\nend\r\n", "'object' が必要です (1 行目)"},
      {"empty text", "", "'object' が必要です (1 行目)"},
      {"no equals sign", Obj("  Code 'x'\r\n"), "'=' が必要です (2 行目)"},
      {"no end", "object A: TStPlain\r\n  Code = 'x'\r\n", "'end' が必要です (3 行目)"},
      {"no class", "object A: 5\r\nend\r\n", "識別子 が必要です (1 行目)"},
      {"no item", Obj("  Lines = <\r\n    thing\r\n    end>\r\n"), "'item' が必要です (3 行目)"},
      {"too deep", Deep, Format(StreamMsg::NestingTooDeep, MaxStreamNesting)},
  };
  for (const Case& C : Cases) EXPECT_EQ(ErrorOf([&] { TextToBin(C.Text); }), C.Message) << C.What;
  // Errors of the binary side when converting to text.
  EXPECT_EQ(ErrorOf([] { BinToText("TPF"); }), RtlMsg::InvalidImage);
  EXPECT_EQ(ErrorOf([] { BinToText("TPF0\x07TStNode"); }), RtlMsg::ReadError);
  std::string Inf = "TPF0" + Short("TStNode") + Short("") + Short("Ratio") + "\x05" +
                    Ext({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}) + std::string(2, '\0');
  EXPECT_EQ(ErrorOf([&] { BinToText(Inf); }), RtlMsg::InvalidPropertyValue);
}

TEST_F(StreamsTest, TextReadThroughTheReader) {
  TMemoryStream Text("object R: TStNode\r\n  Int = 3\r\n  object K: TNope\r\n  end\r\nend\r\n"), Bin;
  ObjectTextToBinary(Text, Bin);
  Bin.SetPosition(0);
  EXPECT_EQ(ErrorOf([&] { Bin.ReadComponent(nullptr); }), "ｸﾗｽ TNope が見つかりません");
  // The converters leave each stream just past what they used.
  TMemoryStream Two("object A: TStPlain\r\nend\r\n  object B: TStPlain\r\nend\r\n"), Out;
  ObjectTextToBinary(Two, Out);
  EXPECT_EQ(Two.Position(), int64_t(std::string("object A: TStPlain\r\nend\r\n  ").size()));
  ObjectTextToBinary(Two, Out);
  Out.SetPosition(0);
  TComponent* A = Out.ReadComponent(nullptr);
  TComponent* B = Out.ReadComponent(nullptr);
  EXPECT_EQ(A->Name() + B->Name(), "AB");
  A->Destroy();
  B->Destroy();
}

}  // namespace
