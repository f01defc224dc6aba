// The CP932 codec: every code decodes and encodes back (duplicates to their canonical code), and what
// CP932 cannot hold, or bytes it cannot read, are errors.
#include <gtest/gtest.h>

#include "platform/rtl/Cp932.h"

namespace {

std::string Bytes(std::initializer_list<int> L) {
  std::string S;
  for (int B : L) S += char(B);
  return S;
}

String Utf8(char32_t Cp) {
  String S;
  if (Cp < 0x80) {
    S += char(Cp);
  } else if (Cp < 0x800) {
    S += char(0xC0 | (Cp >> 6));
    S += char(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    S += char(0xE0 | (Cp >> 12));
    S += char(0x80 | ((Cp >> 6) & 0x3F));
    S += char(0x80 | (Cp & 0x3F));
  } else {
    S += char(0xF0 | (Cp >> 18));
    S += char(0x80 | ((Cp >> 12) & 0x3F));
    S += char(0x80 | ((Cp >> 6) & 0x3F));
    S += char(0x80 | (Cp & 0x3F));
  }
  return S;
}

TEST(RtlCp932, EveryDoubleByteCodeRoundTrips) {
  int Valid = 0, Canonical = 0;
  for (int Lead = 0x81; Lead <= 0xFC; ++Lead) {
    if (!Cp932IsLeadByte(Lead)) continue;
    for (int Trail = 0x40; Trail <= 0xFC; ++Trail) {
      if (Trail == 0x7F) continue;
      std::string Code = Bytes({Lead, Trail});
      String Text;
      try {
        Text = Cp932Decode(Code);
      } catch (const EEncodingError&) {
        continue;
      }
      ++Valid;
      ASSERT_GE(Text.size(), 2u);
      std::string Back = Cp932Encode(Text);
      ASSERT_EQ(Back.size(), 2u) << std::hex << Lead << Trail;
      ASSERT_EQ(Cp932Decode(Back), Text) << std::hex << Lead << Trail;
      if (Back == Code) ++Canonical;
    }
  }
  // JIS X 0208, NEC row 13, NEC-selected and IBM extensions and the user-defined area.
  EXPECT_GT(Valid, 9500);
  EXPECT_LT(Canonical, Valid);  // some characters have two codes
  // Lead bytes are exactly 0x81..0x9F and 0xE0..0xFC.
  EXPECT_FALSE(Cp932IsLeadByte(0x80));
  EXPECT_FALSE(Cp932IsLeadByte(0xA0));
  EXPECT_TRUE(Cp932IsLeadByte(0x9F));
  EXPECT_TRUE(Cp932IsLeadByte(0xE0));
  EXPECT_FALSE(Cp932IsLeadByte(0xFD));
}

TEST(RtlCp932, SingleBytes) {
  for (int B = 0; B < 0x80; ++B) EXPECT_EQ(Cp932Decode(Bytes({B})), String(1, char(B)));
  for (int B = 0xA1; B <= 0xDF; ++B) {  // half-width katakana
    String U = Utf8(0xFF61 + (B - 0xA1));
    EXPECT_EQ(Cp932Decode(Bytes({B})), U);
    EXPECT_EQ(Cp932Encode(U), Bytes({B}));
  }
  EXPECT_EQ(Cp932Encode("\\~"), "\\~");  // ASCII stays ASCII
}

TEST(RtlCp932, DuplicatesEncodeToTheCanonicalCode) {
  const struct {
    std::string Code;
    std::string Canonical;
  } Cases[] = {
      {Bytes({0x87, 0x90}), Bytes({0x81, 0xE0})},  // ≒: NEC row 13 -> JIS row 2
      {Bytes({0x87, 0x9A}), Bytes({0x81, 0xE6})},  // ∵
      {Bytes({0xEE, 0xEF}), Bytes({0xFA, 0x40})},  // small roman one: NEC-selected IBM -> IBM
      {Bytes({0xEE, 0xF9}), Bytes({0x81, 0xCA})},  // not sign
      {Bytes({0xFA, 0x54}), Bytes({0x81, 0xCA})},
      {Bytes({0xED, 0x40}), Bytes({0xFA, 0x5C})},  // a kanji of the NEC-selected block
      {Bytes({0x87, 0x40}), Bytes({0x87, 0x40})},  // circled one exists only in row 13
  };
  for (const auto& C : Cases) EXPECT_EQ(Cp932Encode(Cp932Decode(C.Code)), C.Canonical);
}

TEST(RtlCp932, MixedTextRoundTripsAcrossTheFastPath) {
  const String Text = "OID=N0A1 勘定科目ｶﾓｸ ①～Ⅹ 髙﨑 \r\n";
  std::string Enc = Cp932Encode(Text);
  EXPECT_EQ(Cp932Decode(Enc), Text);
  EXPECT_EQ(Enc.substr(0, 9), "OID=N0A1 ");
  EXPECT_EQ(Enc.substr(9, 4), Bytes({0x8A, 0xA8, 0x92, 0xE8}));  // 勘定
  // A long run straddling the eight-byte fast path.
  String Long(37, 'a');
  Long += "あ";
  Long += String(21, 'z');
  EXPECT_EQ(Cp932Decode(Cp932Encode(Long)), Long);
}

TEST(RtlCp932, CharactersCp932CannotHold) {
  const std::pair<char32_t, const char*> Cases[] = {
      {0x1F600, "U+1F600"}, {0x00E9, "U+00E9"}, {0x20AC, "U+20AC"}, {0x00A5, "U+00A5"}, {0xAC00, "U+AC00"}};
  for (const auto& [Cp, Name] : Cases) {
    try {
      Cp932Encode("ab" + Utf8(Cp));
      ADD_FAILURE() << Name;
    } catch (const EEncodingError& E) {
      EXPECT_EQ(E.Message(), "文字 " + String(Name) + " は Shift-JIS で表せません");
    }
    std::string Out = "kept";
    EXPECT_FALSE(TryCp932Encode(Utf8(Cp), Out));
    EXPECT_EQ(Out, "kept");
  }
}

TEST(RtlCp932, InvalidUtf8) {
  for (const std::string& S : {Bytes({0xC3}), Bytes({0xC0, 0x80}), Bytes({0xED, 0xA0, 0x80}), Bytes({0x80}),
                               Bytes({0xE3, 0x81}), Bytes({0xF5, 0x80, 0x80, 0x80}), Bytes({0xFF})})
    EXPECT_THROW(Cp932Encode("x" + S + "y"), EEncodingError);
}

TEST(RtlCp932, BytesCp932CannotRead) {
  const std::pair<std::string, const char*> Cases[] = {
      {Bytes({'a', 0x82}), "82"},      // lead byte at the end
      {Bytes({0x81, 0x7F}), "81 7F"},  // trail out of range
      {Bytes({0x81, 0x20}), "81 20"}, {Bytes({0x80}), "80"},          {Bytes({0xA0}), "A0"},
      {Bytes({0xFD}), "FD"},          {Bytes({0x85, 0x40}), "85 40"},  // unassigned code
  };
  for (const auto& [Code, Hex] : Cases) {
    try {
      Cp932Decode(Code);
      ADD_FAILURE() << Hex;
    } catch (const EEncodingError& E) {
      EXPECT_EQ(E.Message(), "Shift-JIS として読めないﾊﾞｲﾄ列です (" + String(Hex) + ")");
    }
  }
}

}  // namespace

TEST(RtlCp932, IsCp932AgreesWithTheDecoder) {
  // Every one- and two-byte sequence, each also behind ASCII and before a lone lead byte.
  for (int A = 0; A < 256; ++A)
    for (int B = -1; B < 256; ++B) {
      std::string Code = B < 0 ? Bytes({A}) : Bytes({A, B});
      for (const std::string& S : {Code, "ab" + Code, Code + "\x81"}) {
        bool Decodes = true;
        try {
          (void)Cp932Decode(S);
        } catch (const EEncodingError&) {
          Decodes = false;
        }
        ASSERT_EQ(IsCp932(S), Decodes) << std::hex << A << " " << B;
      }
    }
}

TEST(RtlCp932, AppendedDecodingIsTheDecoder) {
  // Every one- and two-byte sequence, alone and between ASCII runs long enough for the fast path:
  // appended behind text it gives that text and what Cp932Decode gives, and where the decoder
  // raises it raises the same and leaves the text as it was.
  const String Before = "前 text";
  for (int A = 0; A < 256; ++A)
    for (int B = -1; B < 256; ++B) {
      std::string Code = B < 0 ? Bytes({A}) : Bytes({A, B});
      for (const std::string& S : {Code, "abcdefghij" + Code + "klmnopqrst", Code + "\x81"}) {
        String Expected, Error;
        try {
          Expected = Before + Cp932Decode(S);
        } catch (const EEncodingError& E) {
          Error = E.Message();
        }
        String Out = Before;
        try {
          AppendCp932Decoded(Out, S);
          ASSERT_TRUE(Error.empty()) << std::hex << A << " " << B;
          ASSERT_EQ(Out, Expected) << std::hex << A << " " << B;
        } catch (const EEncodingError& E) {
          ASSERT_EQ(E.Message(), Error) << std::hex << A << " " << B;
          ASSERT_EQ(Out, Before);
        }
      }
    }
}
