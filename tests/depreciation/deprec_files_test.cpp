// Depreciable assets in data files: the calculator's settings travel as nested Deprec.X properties
// in both the resource form and the text form, and reading fills the calculator the account made,
// so an intangible asset keeps its own kind of calculator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "binding/Kiv.h"
#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"
#include "tests/depreciation/DeprecFixture.h"

namespace {

class DeprecFileTest : public DeprecTest {
 protected:
  void SetUp() override {
    DeprecTest::SetUp();
    SavedSilent = SilentReadError;
    SilentReadError = true;
  }
  void TearDown() override {
    SilentReadError = SavedSilent;
    DeprecTest::TearDown();
  }

  // The text form of Asset, decoded, without its first line (which holds the identifier).
  static String TextBody(TComponent* Asset) {
    TMemoryStream Binary, Text;
    Binary.WriteComponent(Asset);
    Binary.SetPosition(0);
    ObjectBinaryToText(Binary, Text);
    String T = Cp932Decode(Text.Bytes());
    return T.substr(T.find("\r\n") + 2);
  }
  // Reads a text form (UTF-8 here, CP932 as a file holds it) into a new root object.
  static TComponent* ReadText(const String& Utf8) {
    TMemoryStream Text(Cp932Encode(Utf8)), Binary;
    ObjectTextToBinary(Text, Binary);
    Binary.SetPosition(0);
    return Binary.ReadComponent(nullptr);
  }

  bool SavedSilent = false;
};

TEST_F(DeprecFileTest, SettingsAreWrittenAsNestedProperties) {
  auto* Asset = NewAsset<TInvisibleProperty>();
  SetDistinctSettings(Asset->Deprec());
  EXPECT_EQ(TextBody(Asset),
            "  Deprec.Volume = 2.5\r\n"
            "  Deprec.AcquisitionDate = 36982\r\n"
            "  Deprec.AcValue = 1234567.8\r\n"
            "  Deprec.UserBaseValue = 500000\r\n"
            "  Deprec.Mode = dmExp\r\n"
            "  Deprec.Durable = 8\r\n"
            "  Deprec.DeprecTerm = 9\r\n"
            "  Deprec.SpecialDeprecValue = 1000\r\n"
            "  Deprec.OccRatio = 60\r\n"
            "  Deprec.Summary = '営業車 '#39'A'#39\r\n"
            "end\r\n");
  // A new asset: zero amounts and the empty summary are left out; the integer and enumeration
  // settings declare no default and are always written.
  EXPECT_EQ(TextBody(NewAsset()),
            "  Deprec.Volume = 1\r\n"
            "  Deprec.AcquisitionDate = 37622\r\n"
            "  Deprec.Mode = dmLinear\r\n"
            "  Deprec.Durable = 5\r\n"
            "  Deprec.DeprecTerm = 12\r\n"
            "  Deprec.OccRatio = 100\r\n"
            "end\r\n");
}

TEST_F(DeprecFileTest, BothFormsReadBackIntoTheAccountsOwnCalculator) {
  for (bool Invisible : {false, true}) {
    SCOPED_TRACE(Invisible);
    TDeprecProperty* Asset = Invisible ? NewAsset<TInvisibleProperty>(Yen(300000)) : NewAsset(Yen(300000));
    SetDistinctSettings(Asset->Deprec());
    TMemoryStream Res, Binary, Text;
    Res.WriteComponentRes("TDEPRECPROPERTY", Asset);
    Binary.WriteComponent(Asset);
    Binary.SetPosition(0);
    ObjectBinaryToText(Binary, Text);

    // Whole amounts come back from the text as integers, which the reader takes for amounts.
    TMemoryStream FromText;
    Text.SetPosition(0);
    ObjectTextToBinary(Text, FromText);

    Res.SetPosition(0);
    FromText.SetPosition(0);
    for (TComponent* Read : {Res.ReadComponentRes(nullptr), FromText.ReadComponent(nullptr)}) {
      auto* Copy = DynCast<TDeprecProperty>(Read);
      ASSERT_NE(Copy, nullptr);
      EXPECT_EQ(Copy->ClassType(), Asset->ClassType());
      EXPECT_EQ(Copy->Deprec()->ClassType(), Asset->Deprec()->ClassType());
      EXPECT_EQ(Copy->Deprec()->Asset(), Copy);
      EXPECT_EQ(StoredSettings(Copy->Deprec()), StoredSettings(Asset->Deprec()));
      EXPECT_EQ(Copy->Deprec()->GetCarringValue(), Asset->Deprec()->GetCarringValue());
      Read->Destroy();
    }
  }
}

TEST_F(DeprecFileTest, IntangibleKeepsItsCalculatorAfterReadingAndWriting) {
  TComponent* Read = ReadText(
      "object N0123456789ABCDEF0123456789ABCDEF: TInvisibleProperty\r\n"
      "  CarriedValue = 150000\r\n"
      "  Deprec.AcValue = 1000000\r\n"
      "  Deprec.Durable = 5\r\n"
      "end\r\n");
  auto* Asset = DynCast<TInvisibleProperty>(Read);
  ASSERT_NE(Asset, nullptr);
  TDepreciation* Own = Asset->Deprec();
  EXPECT_EQ(Own->ClassType(), TInvisibleDepreciation::StaticClass());
  EXPECT_EQ(Own->GetTotalDeprecValue(), Yen(150000));
  EXPECT_EQ(Own->GetCarringValue(), Currency());

  auto* Plain = new TDepreciation(nullptr);
  Plain->SetAcValue(Yen(2000000));
  Asset->SetDeprec(Plain);
  Plain->Destroy();
  EXPECT_EQ(Asset->Deprec(), Own);
  EXPECT_EQ(Own->ClassType(), TInvisibleDepreciation::StaticClass());
  EXPECT_EQ(Own->GetBaseValue(), Yen(2000000));
  Read->Destroy();
}

TEST_F(DeprecFileTest, BadSettingsInAFileAreSkippedAndTheRestIsRead) {
  TComponent* Read = ReadText(
      "object N0123456789ABCDEF0123456789ABCDEF: TDeprecProperty\r\n"
      "  Deprec.AcValue = 2000000\r\n"
      "  Deprec.DeprecTerm = 13\r\n"
      "  Deprec.Mode = dmNone\r\n"
      "  Deprec.DeprecRate = 1\r\n"
      "  Deprec = nil\r\n"
      "  Deprec = N0123456789ABCDEF0123456789ABCDEF\r\n"
      "  Deprec.Durable = 10\r\n"
      "  Deprec.Nothing = 1\r\n"
      "  Deprec.OccRatio = 80\r\n"
      "end\r\n");
  auto* Asset = DynCast<TDeprecProperty>(Read);
  ASSERT_NE(Asset, nullptr);
  TDepreciation* D = Asset->Deprec();
  EXPECT_EQ(D->AcValue(), Yen(2000000));
  EXPECT_EQ(D->DeprecTerm(), 12);
  EXPECT_EQ(D->Mode(), dmLinear);
  EXPECT_EQ(D->Durable(), 10);
  EXPECT_EQ(D->OccRatio(), 80);
  EXPECT_EQ(D->GetDeprecRate(), Scaled(1000));
  Read->Destroy();
}

// A book with both kinds of asset and their depreciation and ordinary lines, saved as a data file
// in each form and loaded again: the slips come back as depreciation slips, each asset with its own
// kind of calculator, its settings and the figures that depend on its lines.
class DeprecDataFile : public DeprecFileTest, public testing::WithParamInterface<const char*> {
 protected:
  String Path = testing::TempDir() + "deprec_book_" + std::to_string(::getpid()) + GetParam();
  void TearDown() override {
    std::remove(Path.c_str());
    DeprecFileTest::TearDown();
  }
};

TEST_P(DeprecDataFile, AssetsAndTheirLinesComeBackFromTheFile) {
  struct TFigures {
    TClass Account, Calculator;
    std::vector<std::pair<String, String>> Settings;
    Currency Total, Carring;
    bool operator==(const TFigures&) const = default;
  };
  auto Figures = [](TFiscLedger* L) {
    std::vector<TFigures> R;
    for (int I = 0; I < L->GetDataCount(); ++I)
      if (auto* A = DynCast<TDeprecProperty>(L->GetDatas(I)))
        R.push_back({A->ClassType(), A->Deprec()->ClassType(), StoredSettings(A->Deprec()),
                     A->Deprec()->GetTotalDeprecValue(), A->Deprec()->GetCarringValue()});
    return R;
  };

  auto* Car = NewAsset(Yen(400000));
  SetDistinctSettings(Car->Deprec());
  Car->Deprec()->SetMode(dmLinear);
  auto* Rights = NewAsset<TInvisibleProperty>(Yen(150000));
  Rights->Deprec()->SetAcValue(Yen(1000000));
  auto* Expense = new TFiscLoss(Ledger);
  for (TDeprecProperty* A : {(TDeprecProperty*)Car, (TDeprecProperty*)Rights}) {
    TSlip* Year = NewSlip<TDeprecSlip>();
    Post(A, Year, dcCreditor, Yen(90000));
    Post(Expense, Year, dcDebtor, Yen(90000));
    TSlip* Sale = NewSlip();
    Post(A, Sale, dcCreditor, Yen(10000));
    Post(Expense, Sale, dcDebtor, Yen(10000));
  }
  const auto Saved = Figures(Ledger);
  ASSERT_EQ(Saved.size(), 2u);
  EXPECT_EQ(Saved[1].Total, Yen(140000));  // what is left of the intangible before this year's lines

  auto* Selector = new TRootSelector(nullptr);
  Selector->SetData(Book);
  Selector->SaveToFile(Path);
  Selector->SetData(nullptr);
  Book->Destroy();
  Book = nullptr;

  Selector->LoadFromFile(Path);
  auto* Read = DynCast<TAccountBook>(Selector->Data());
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Figures(Read->GetLedger()), Saved);
  int DeprecSlips = 0;
  for (int I = 0; I < Read->GetSlipFolder()->GetDataCount(); ++I)
    DeprecSlips += Read->GetSlipFolder()->GetDatas(I)->ClassType() == TDeprecSlip::StaticClass();
  EXPECT_EQ(DeprecSlips, 2);
  Selector->Destroy();
  Book = new TAccountBook(nullptr);  // for TearDown
}

INSTANTIATE_TEST_SUITE_P(BothForms, DeprecDataFile, testing::Values(".txt", ".kiv"));

}  // namespace
