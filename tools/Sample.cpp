// sample: a realistic book of one year of a small Japanese shop, made from a seed. Everything that
// varies (dates, amounts, counterparts, identifiers) comes from seeded generators, so one seed
// always gives the same file; identifiers through the data object core's replaceable random source.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "accounting/Costs.h"
#include "accounting/FiscCls.h"
#include "depreciation/Deprec.h"
#include "tools/KivTool.h"

namespace {
// --- Seeded generators ---------------------------------------------------------------------------------

uint64_t SplitMix(uint64_t& State) {
  // State is taken by reference and moved on by a fixed odd step, so repeated calls walk through
  // distinct states. The mixing below maps distinct states to distinct results.
  uint64_t Z = (State += 0x9E3779B97F4A7C15ull);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  return Z ^ (Z >> 31);
}

// A small, fast generator with a long period; the same sequence on every machine.
class TRandom {
 public:
  explicit TRandom(uint64_t Seed) {
    // Seed is the constructor's own copy, which SplitMix advances once per word. The four results
    // differ from one another, so at most one of them is zero and the state can't be all zero, a
    // state that Next() would never leave.
    for (uint64_t& W : FState) W = SplitMix(Seed);
  }
  uint64_t Next() {
    // The result is taken from the old FState[1], before the state moves on. The order of the XOR
    // steps below is part of the sequence: each one reads words the earlier ones have changed, so
    // moving one changes every sample made from a given seed.
    uint64_t Result = Rotl(FState[1] * 5, 7) * 9;
    uint64_t T = FState[1] << 17;
    FState[2] ^= FState[0];
    FState[3] ^= FState[1];
    FState[1] ^= FState[2];
    FState[0] ^= FState[3];
    FState[2] ^= T;
    FState[3] = Rotl(FState[3], 45);
    return Result;
  }
  // Uniform in [0, N), without the bias of a plain modulo.
  uint64_t Below(uint64_t N) {
    // Limit is a multiple of N, so the values below it fall evenly on all remainders; draws at or
    // above it are thrown away and repeated. For N = 10 the largest 64-bit value ends in 5, so the
    // top six values are rejected. N must not be 0. A rejected draw still advances the generator.
    uint64_t Limit = UINT64_MAX - UINT64_MAX % N;
    uint64_t X;
    do X = Next();
    while (X >= Limit);
    return X % N;
  }
  // Both ends are included: Range(5, 20) has 16 possible results. Hi must not be less than Lo.
  int64_t Range(int64_t Lo, int64_t Hi) { return Lo + int64_t(Below(uint64_t(Hi - Lo + 1))); }
  template <class T, size_t N>
  const T& Pick(const T (&Items)[N]) {
    // N is deduced from the array, so a table can grow or shrink without a separate count. The
    // result is a reference into the array and lives no longer than the array does.
    return Items[Below(N)];
  }

 private:
  static uint64_t Rotl(uint64_t X, int K) { return (X << K) | (X >> (64 - K)); }
  uint64_t FState[4];
};

// Identifiers: the data object core draws each new GUID from its random source; during a sample
// run the source is this seeded generator.
TRandom* GIdRandom = nullptr;

// Fills the buffer eight bytes at a time. A size that isn't a multiple of eight takes only part of
// the last draw and drops the rest, so a 12-byte request uses two draws. GIdRandom must be set,
// which holds only while a TSeededIdentifiers lives.
bool SeededRandomSource(void* Buffer, size_t Size) {
  auto* P = static_cast<unsigned char*>(Buffer);
  while (Size > 0) {
    uint64_t X = GIdRandom->Next();
    size_t N = std::min(Size, sizeof X);
    std::memcpy(P, &X, N);
    P += N;
    Size -= N;
  }
  return true;
}

// Swaps the seeded source in for its own lifetime and puts the former one back at the end, also
// when an exception unwinds. Only one may live at a time, because the destructor clears GIdRandom
// instead of restoring an earlier pointer.
class TSeededIdentifiers {
 public:
  explicit TSeededIdentifiers(uint64_t Seed)
      : FRandom(Seed ^ 0x6B6976746F6F6C31ull), FSaved(GuidRandomSource) {
    // The pointer is set before the source is installed, and the destructor undoes the two in
    // reverse, so SeededRandomSource is never installed here without a generator behind it.
    GIdRandom = &FRandom;
    GuidRandomSource = SeededRandomSource;
  }
  ~TSeededIdentifiers() {
    GuidRandomSource = FSaved;
    GIdRandom = nullptr;
  }

 private:
  TRandom FRandom;
  TRandomSource FSaved;
};

// --- The book's fixed part -----------------------------------------------------------------------------

constexpr int SampleYear = 2024;

const char* Customers[] = {"さくら商事", "みどり企画", "青空工務店", "ひまわり食堂", "若葉書房",
                           "こだま運輸", "あおい設計", "つばさ電機", "花村歯科医院", "北斗学習塾"};
const char* Suppliers[] = {"東和物産", "北星商会", "丸山産業", "大和屋", "三葉紙業", "光洋文具"};
const char* Supplies[] = {"コピー用紙", "トナーカートリッジ", "事務用品", "梱包資材", "清掃用品", "電球"};
const char* Trips[] = {"電車代 新宿", "電車代 池袋", "バス代", "タクシー代", "ガソリン代", "駐車場代"};
const char* Ads[] = {"チラシ印刷", "地域情報誌 広告掲載", "ホームページ更新", "店頭ポスター"};

// Amounts in this tool are whole yen in int64_t and become Currency only here.
Currency Yen(int64_t Units) {
  return Currency::FromUnits(Units);
}

// Plain pointers to the accounts that slips and reference lists need. BuildLedger fills them; the
// struct deletes nothing, so they are good only as long as the book exists. Group accounts such as
// 資産 are not kept here.
struct TAccounts {
  TFiscProperty *Cash, *Ordinary, *TimeDeposit, *Receivable, *PaidTax, *OwnerDrawing;
  TInventoryProperty* Goods;
  TDeprecProperty *Vehicle, *Fixtures;
  TInvisibleProperty* Software;
  TBuyingCost* Purchases;
  TConsumption* Consumables;
  TFiscLoss *Rent, *Utilities, *Communication, *Travel, *Advertising, *Fees, *Depreciation, *Taxes, *Misc;
  TFiscDebt *Payable, *Unpaid, *Loan, *ReceivedTax, *Withheld;
  TFiscPrivateCapital* Capital;
  TFiscCapital* OwnerLoan;
  TFiscProfit *Sales, *OtherIncome, *Interest;
};

template <class C>
C* Account(TComponent* Owner, const char* Name, const char* Code, int64_t Carried = 0) {
  // The owner passed in decides the account's place in the ledger tree: a group, or another
  // account as with the two deposits below 預金.
  C* A = new C(Owner);
  A->SetDataName(Name);
  A->SetCode(Code);
  A->SetCarriedValue(Yen(Carried));
  return A;
}

void SetupDeprec(TDeprecProperty* Asset, int64_t AcValue, TDateTime Acquired, TDeprecMode Mode, int Durable,
                 int OccRatio, const char* Summary) {
  // The settings go into the asset's own TDepreciation object, the same one that Depreciate() asks
  // for its results at the year's end.
  TDepreciation* D = Asset->Deprec();
  D->SetAcValue(Yen(AcValue));
  D->SetAcquisitionDate(Acquired);
  D->SetMode(Mode);
  D->SetDurable(Durable);
  D->SetDeprecTerm(12);
  D->SetOccRatio(OccRatio);
  D->SetSummary(Summary);
}

TAccounts BuildLedger(TFiscLedger* Ledger) {
  TAccounts A{};
  auto* Assets = new TFiscProperty(Ledger);
  Assets->SetName("FiscProperty");
  Assets->SetDataName("資産");
  // This opening cash, the 486000 of 売掛金 and the 412000 of 買掛金 are repeated as starting values in
  // TSlipMaker. Change them in both places, or the running balances there no longer match the
  // book.
  A.Cash = Account<TFiscProperty>(Assets, "現金", "101", 350000);
  auto* Deposits = Account<TFiscProperty>(Assets, "預金", "110");
  A.Ordinary = Account<TFiscProperty>(Deposits, "普通預金", "111", 1820000);
  A.TimeDeposit = Account<TFiscProperty>(Deposits, "定期預金", "112", 1000000);
  A.Receivable = Account<TFiscProperty>(Assets, "売掛金", "130", 486000);
  A.Goods = Account<TInventoryProperty>(Assets, "商品", "140", 620000);
  // Tax is kept apart from the net amounts: what the shop pays on purchases gathers here, what it
  // receives on sales gathers in 仮受消費税.
  A.PaidTax = Account<TFiscProperty>(Assets, "仮払消費税", "150");
  A.Vehicle = Account<TDeprecProperty>(Assets, "車両運搬具", "160", 1520000);
  SetupDeprec(A.Vehicle, 2400000, EncodeDate(SampleYear - 2, 4, 10), dmExp, 6, 80, "軽貨物車 1台（配達用）");
  A.Fixtures = Account<TDeprecProperty>(Assets, "工具器具備品", "161", 240000);
  SetupDeprec(A.Fixtures, 360000, EncodeDate(SampleYear - 1, 7, 1), dmLinear, 5, 100, "陳列棚 一式");
  A.Software = Account<TInvisibleProperty>(Assets, "ソフトウェア", "170", 160000);
  SetupDeprec(A.Software, 200000, EncodeDate(SampleYear - 1, 1, 15), dmLinear, 5, 100, "販売管理ソフト");
  A.OwnerDrawing = Account<TFiscProperty>(Assets, "事業主貸", "180");

  auto* Losses = new TFiscLoss(Ledger);
  Losses->SetDataName("経費");
  A.Purchases = Account<TBuyingCost>(Losses, "仕入高", "501");
  A.Consumables = Account<TConsumption>(Losses, "消耗品費", "510");
  A.Rent = Account<TFiscLoss>(Losses, "地代家賃", "520");
  A.Utilities = Account<TFiscLoss>(Losses, "水道光熱費", "521");
  A.Communication = Account<TFiscLoss>(Losses, "通信費", "522");
  A.Travel = Account<TFiscLoss>(Losses, "旅費交通費", "523");
  A.Advertising = Account<TFiscLoss>(Losses, "広告宣伝費", "524");
  A.Fees = Account<TFiscLoss>(Losses, "支払手数料", "525");
  A.Depreciation = Account<TFiscLoss>(Losses, "減価償却費", "530");
  A.Taxes = Account<TFiscLoss>(Losses, "租税公課", "531");
  A.Misc = Account<TFiscLoss>(Losses, "雑費", "599");

  auto* Debts = new TFiscDebt(Ledger);
  Debts->SetDataName("負債");
  A.Payable = Account<TFiscDebt>(Debts, "買掛金", "301", 412000);
  A.Unpaid = Account<TFiscDebt>(Debts, "未払金", "302", 58000);
  A.Loan = Account<TFiscDebt>(Debts, "借入金", "310", 1800000);
  A.ReceivedTax = Account<TFiscDebt>(Debts, "仮受消費税", "320");
  A.Withheld = Account<TFiscDebt>(Debts, "預り金", "330");

  // Worked out: the carried assets add up to 6196000 and the debts to 412000 + 58000 + 1800000 =
  // 2270000, which leaves 3926000 for 元入金. A change to any carried value above needs the same
  // change there.
  auto* Capitals = new TFiscCapital(Ledger);
  Capitals->SetDataName("資本");
  // The opening balance sheet balances: the owner's capital is what the assets exceed the debts by.
  A.Capital = Account<TFiscPrivateCapital>(Capitals, "元入金", "401", 3926000);
  A.OwnerLoan = Account<TFiscCapital>(Capitals, "事業主借", "402");

  auto* Profits = new TFiscProfit(Ledger);
  Profits->SetDataName("収益");
  A.Sales = Account<TFiscProfit>(Profits, "売上高", "601");
  A.OtherIncome = Account<TFiscProfit>(Profits, "雑収入", "610");
  A.Interest = Account<TFiscProfit>(Profits, "受取利息", "611");
  return A;
}

void FillOwner(TUserAttribute* U) {
  // Fixed text, with nothing drawn from a generator, so edits here don't shift the dates or
  // amounts of a seed.
  U->HomeAddr = "東京都杉並区成田東二丁目3番4号";
  U->ShopAddr = "東京都杉並区阿佐谷南一丁目5番6号";
  U->BusinessType = "小売業（文具・事務用品）";
  U->ShopName = "やまだ文具店";
  U->UserName = "山田 太郎";
  U->UserNameRuby = "ヤマダ タロウ";
  U->HomePhoneNo = "03-3311-0000";
  U->ShopPhoneNo = "03-3312-0000";
  U->GroupeName = "阿佐谷南商店会";
  U->AccountantAddr = "東京都中野区中野三丁目1番2号";
  U->AccountantName = "佐藤 花子";
  U->AccountantPhoneNo = "03-3380-0000";
}

// --- Slips ---------------------------------------------------------------------------------------------

enum TSlipKind : uint8_t {
  // The order of the values carries meaning. The first fifteen are indexes into Weights, so a new
  // everyday kind needs a weight at the same position.
  skCashSale,
  skCreditSale,
  skCollection,
  skPurchase,
  skPayment,
  skSupplies,
  skTravel,
  skPhone,
  skAdvert,
  skBankFee,
  skDeposit,
  skWithdrawal,
  skDrawing,
  skOtherIncome,
  skStamp,
  // Fixed ones: monthly, then the year's end.
  skRent,
  skUtilities,
  skLoanRepayment,
  // PlanSlips treats this kind and all after it as year-end entries, which sort behind the others
  // on the same day.
  skInterest,
  skOpeningStock,
  skClosingStock,
  skDeprecVehicle,
  skDeprecFixtures,
  skDeprecSoftware
};
// Relative frequency of the everyday kinds, in the order above.
constexpr int Weights[] = {20, 18, 12, 14, 9, 8, 6, 2, 2, 3, 3, 2, 1, 1, 1};

struct TSlipSpec {
  // The plan holds one of these per slip, possibly millions, hence the narrow types. Amounts are
  // not planned; TSlipMaker draws them when it makes the slip.
  int32_t Day;  // day count of the date
  uint8_t Kind;
  uint8_t Month;
};

class TSlipMaker {
 public:
  // Keeps references to the accounts and the generator, so both must outlive the maker. One maker
  // has to serve the whole year, with slips in date order, since its running balances decide later
  // amounts and accounts.
  TSlipMaker(TAccounts& A, TSlipFolder* Folder, TRandom& R) : A(A), FFolder(Folder), R(R) {}

  void Make(const TSlipSpec& S) {
    TDateTime Date(S.Day);
    String M = IntToStr(S.Month) + "月分";
    switch (TSlipKind(S.Kind)) {
      case skCashSale: {
        // Net amounts in the taxed slips are multiples of 10 or 100, so the tenth for tax has no
        // remainder. A net of 5000 gives 5500 to cash, 5000 to sales and 500 to tax.
        int64_t Net = R.Range(50, 1500) * 100;
        Post(Date, "店頭売上",
             {{A.Cash, dcDebtor, Gross(Net)},
              {A.Sales, dcCreditor, Net},
              {A.ReceivedTax, dcCreditor, Tax(Net)}});
        FCash += Gross(Net);
        break;
      }
      case skCreditSale: {
        int64_t Net = R.Range(200, 5000) * 100;
        FReceivable += Gross(Net);
        Post(Date, String("掛売上 ") + R.Pick(Customers),
             {{A.Receivable, dcDebtor, Gross(Net)},
              {A.Sales, dcCreditor, Net},
              {A.ReceivedTax, dcCreditor, Tax(Net)}});
        break;
      }
      case skCollection: {
        // A collection never exceeds what is open: with 486000 open and 600000 drawn, V is 486000.
        // If nothing is open, the next line draws 3000 to 30000 instead, so the slip's amount
        // stays positive.
        int64_t V = std::min<int64_t>(FReceivable, R.Range(1000, 6000) * 100);
        if (V <= 0) V = R.Range(30, 300) * 100;
        FReceivable -= V;
        Post(Date, String(R.Pick(Customers)) + " 売掛金入金",
             {{A.Ordinary, dcDebtor, V}, {A.Receivable, dcCreditor, V}});
        break;
      }
      case skPurchase: {
        int64_t Net = R.Range(500, 4800) * 100;
        FPayable += Gross(Net);
        Post(Date, String("仕入 ") + R.Pick(Suppliers),
             {{A.Purchases, dcDebtor, Net},
              {A.PaidTax, dcDebtor, Tax(Net)},
              {A.Payable, dcCreditor, Gross(Net)}});
        break;
      }
      case skPayment: {
        // Works as for collections, but against the open payables.
        int64_t V = std::min<int64_t>(FPayable, R.Range(1000, 7000) * 100);
        if (V <= 0) V = R.Range(30, 300) * 100;
        FPayable -= V;
        Post(Date, String(R.Pick(Suppliers)) + " 買掛金支払",
             {{A.Payable, dcDebtor, V}, {A.Ordinary, dcCreditor, V}});
        break;
      }
      case skSupplies: {
        // The generator is used once more, for the summary in the Post call. CashOrBank draws
        // nothing, so the order in which the compiler evaluates those arguments can't change the
        // sequence.
        int64_t Net = R.Range(3, 250) * 10;
        Post(Date, R.Pick(Supplies),
             {{A.Consumables, dcDebtor, Net},
              {A.PaidTax, dcDebtor, Tax(Net)},
              {CashOrBank(Gross(Net)), dcCreditor, Gross(Net)}});
        break;
      }
      case skTravel: {
        int64_t V = R.Range(17, 600) * 10;
        Post(Date, R.Pick(Trips), {{A.Travel, dcDebtor, V}, {CashOrBank(V), dcCreditor, V}});
        break;
      }
      case skPhone: {
        int64_t V = R.Range(380, 990) * 10;
        Post(Date, "携帯電話料金 " + M, {{A.Communication, dcDebtor, V}, {A.Ordinary, dcCreditor, V}});
        break;
      }
      case skAdvert: {
        int64_t Net = R.Range(50, 800) * 100;
        Post(Date, R.Pick(Ads),
             {{A.Advertising, dcDebtor, Net},
              {A.PaidTax, dcDebtor, Tax(Net)},
              {A.Ordinary, dcCreditor, Gross(Net)}});
        break;
      }
      case skBankFee: {
        int64_t V = R.Below(2) ? 440 : 660;
        Post(Date, "振込手数料", {{A.Fees, dcDebtor, V}, {A.Ordinary, dcCreditor, V}});
        break;
      }
      case skDeposit:
      case skWithdrawal: {
        // The cash on hand decides the direction, not the planned kind. Above 300000, whole
        // ten-thousands go to the bank and 150000 to 159999 stays: from 347600, V is 190000 and
        // 157600 remains. Otherwise 50000 to 200000 is taken out.
        if (FCash > 300000) {
          int64_t V = (FCash - 150000) / 10000 * 10000;
          FCash -= V;
          Post(Date, "売上金 預け入れ", {{A.Ordinary, dcDebtor, V}, {A.Cash, dcCreditor, V}});
        } else {
          int64_t V = R.Range(5, 20) * 10000;
          FCash += V;
          Post(Date, "現金 引き出し", {{A.Cash, dcDebtor, V}, {A.Ordinary, dcCreditor, V}});
        }
        break;
      }
      case skDrawing: {
        int64_t V = R.Range(10, 30) * 10000;
        Post(Date, "生活費 引き出し", {{A.OwnerDrawing, dcDebtor, V}, {A.Ordinary, dcCreditor, V}});
        break;
      }
      case skOtherIncome: {
        int64_t V = R.Range(5, 300) * 100;
        FCash += V;
        Post(Date, "古紙回収 代金", {{A.Cash, dcDebtor, V}, {A.OtherIncome, dcCreditor, V}});
        break;
      }
      case skStamp: {
        // The braced list is a temporary array and Pick returns a reference into it, so the value
        // must be copied within this statement, as V does.
        int64_t V = R.Pick({200, 400, 1000});
        Post(Date, "収入印紙", {{A.Taxes, dcDebtor, V}, {CashOrBank(V), dcCreditor, V}});
        break;
      }
      case skRent:
        Post(Date, "店舗家賃 " + M,
             {{A.Rent, dcDebtor, 80000}, {A.PaidTax, dcDebtor, 8000}, {A.Ordinary, dcCreditor, 88000}});
        break;
      case skUtilities: {
        int64_t V = R.Range(900, 2400) * 10;
        Post(Date, "電気料金 " + M, {{A.Utilities, dcDebtor, V}, {A.Ordinary, dcCreditor, V}});
        break;
      }
      case skLoanRepayment:
        Post(Date, "借入金返済 " + M, {{A.Loan, dcDebtor, 50000}, {A.Ordinary, dcCreditor, 50000}});
        break;
      case skInterest: {
        int64_t V = R.Range(5, 60);
        Post(Date, "普通預金 利息", {{A.Ordinary, dcDebtor, V}, {A.Interest, dcCreditor, V}});
        break;
      }
      case skOpeningStock: {
        // Moves the stock carried in from last year, 620000, out of 商品 and into purchases. The
        // closing slip takes the counted stock out again, so a count of 600000 leaves purchases
        // 20000 higher than the year's buying.
        int64_t V = A.Goods->CarriedValue().TruncUnits();
        Post(Date, "期首商品棚卸高 振替", {{A.Purchases, dcDebtor, V}, {A.Goods, dcCreditor, V}},
             TInventorySlip::StaticClass());
        break;
      }
      case skClosingStock: {
        int64_t V = R.Range(5500, 7500) * 100;
        Post(Date, "期末商品棚卸高 計上", {{A.Goods, dcDebtor, V}, {A.Purchases, dcCreditor, V}},
             TInventorySlip::StaticClass());
        // The account and its note get the same V as the slip, so all three show one figure for
        // the count.
        A.Goods->SetCarringValue(Yen(V));
        A.Goods->SetInvSummary(IntToStr(SampleYear) + "年12月31日 実地棚卸 文具・事務用品 " +
                               GroupedAmount(Yen(V)) + "円");
        break;
      }
      case skDeprecVehicle:
        Depreciate(Date, A.Vehicle);
        break;
      case skDeprecFixtures:
        Depreciate(Date, A.Fixtures);
        break;
      case skDeprecSoftware:
        Depreciate(Date, A.Software);
        break;
    }
  }

 private:
  struct TLine {
    TFiscSubject* Subject;
    TDrCr Side;
    int64_t Amount;
  };
  static int64_t Tax(int64_t Net) { return Net / 10; }
  static int64_t Gross(int64_t Net) { return Net + Net / 10; }

  TFiscSubject* CashOrBank(int64_t Amount) {
    // Choosing cash also spends it, so call this once for each slip line and with the full amount
    // paid.
    if (FCash >= Amount) {
      FCash -= Amount;
      return A.Cash;
    }
    // The bank balance is not tracked; whatever cash can't cover goes to the ordinary deposit
    // unchecked.
    return A.Ordinary;
  }

  // The year's depreciation, computed before the slip exists: the expense for the business-use
  // part, the owner's share for the rest, credited to the asset.
  void Depreciate(TDateTime Date, TDeprecProperty* Asset) {
    // The owner's share below is the difference of these two whole-yen figures and is not rounded
    // on its own, so the debit lines add up to exactly the credit. With no private share its line
    // is left out, so no zero line appears.
    int64_t Total = Asset->Deprec()->GetTotalDeprecValue().TruncUnits();
    int64_t Loss = Asset->Deprec()->GetLossDeprecValue().TruncUnits();
    std::vector<TLine> Lines = {{A.Depreciation, dcDebtor, Loss}};
    if (Total != Loss) Lines.push_back({A.OwnerDrawing, dcDebtor, Total - Loss});
    Lines.push_back({Asset, dcCreditor, Total});
    Post(Date, "減価償却費 " + Asset->DataName(), Lines, TDeprecSlip::StaticClass());
  }

  // Turns the lines into a slip with one TAllotNote each. It doesn't check that debits equal
  // credits; the callers must pass balanced lines. Kind selects a special slip class and must
  // derive from TSlip, because the cast is unchecked; null gives a plain TSlip.
  void Post(TDateTime Date, const String& Summary, const std::vector<TLine>& Lines, TClass Kind = nullptr) {
    TSlip* Slip = Kind ? static_cast<TSlip*>(Kind->CreateComponent(nullptr)) : new TSlip(nullptr);
    Slip->SetDate(Date);
    Slip->SetSummary(Summary);
    for (const TLine& L : Lines) {
      // A note is created under its account and then tied to the slip, which is how one entry
      // appears both in the ledger and on the slip.
      auto* Note = new TAllotNote(L.Subject);
      Note->SetDrCr(L.Side);
      Note->SetV(Yen(L.Amount));
      Note->SetSlip(Slip);
    }
    // The slip was created without an owner and goes to the folder last, once its date, summary
    // and notes are set.
    FFolder->BindSlip(Slip);
  }

  TAccounts& A;
  TSlipFolder* FFolder;
  TRandom& R;
  // Running balances, starting from the carried values in BuildLedger.
  int64_t FCash = 350000, FReceivable = 486000, FPayable = 412000;
};

// The slips of the year, sorted by date: the fixed ones first on their day, so numbers follow dates.
std::vector<TSlipSpec> PlanSlips(int64_t Count, TRandom& R) {
  std::vector<TSlipSpec> Plan;
  Plan.reserve(size_t(Count));
  auto Day = [](int M, int D) { return int32_t(EncodeDate(SampleYear, M, D).Value); };
  // The thresholds keep the fixed slips from exceeding Count. From 60 on, the 36 monthly and 6
  // year-end slips leave at least 18 everyday ones; from 7 to 59 only the 6 year-end slips are
  // added; below 7 there are none.
  if (Count >= 60)
    for (int M = 1; M <= 12; ++M) {
      Plan.push_back({Day(M, 10), skLoanRepayment, uint8_t(M)});
      Plan.push_back({Day(M, 25), skRent, uint8_t(M)});
      Plan.push_back({Day(M, 27), skUtilities, uint8_t(M)});
    }
  if (Count >= 7)
    for (uint8_t K :
         {skInterest, skOpeningStock, skClosingStock, skDeprecVehicle, skDeprecFixtures, skDeprecSoftware})
      Plan.push_back({Day(12, 31), K, 12});
  // Both end days count, so Days is 366 for 2024.
  int32_t First = Day(1, 1), Days = Day(12, 31) - First + 1;
  int TotalWeight = 0;
  for (int W : Weights) TotalWeight += W;
  while (int64_t(Plan.size()) < Count) {
    int32_t D = First + int32_t(R.Below(uint64_t(Days)));
    int Dow = (D + 6) % 7;  // day 0 was a Saturday; 0 is Sunday
    if (Dow == 0) ++D;      // shops take Sunday off: the Monday after
    // Keeps 31 December for the year-end entries. In 2024 the 30th is a Monday, so this doesn't
    // bring a slip back to a Sunday; another SampleYear needs that checked again.
    if (D > Day(12, 30)) D = Day(12, 30);
    // Weighted choice: W is below the sum of the weights, 102, and each weight is subtracted until
    // W fits. A draw of 45 becomes 25, then 7, which is below 12, so K is 2, skCollection. The
    // loop can't run past the table while W is below the sum.
    int W = int(R.Below(uint64_t(TotalWeight))), K = 0;
    while (W >= Weights[K]) W -= Weights[K++];
    int Y, M, Dd;
    // The month is taken after the date was moved: a draw of Sunday, 30 June 2024 becomes 1 July
    // and is labelled as July.
    DecodeDate(TDateTime(D), Y, M, Dd);
    Plan.push_back({D, uint8_t(K), uint8_t(M)});
  }
  // Year-end entries after the day's ordinary slips.
  std::stable_sort(Plan.begin(), Plan.end(), [](const TSlipSpec& X, const TSlipSpec& Y) {
    // Slips that compare equal keep the order in which they were added, so the sort must be
    // stable. That puts the monthly slips ahead of everyday ones on their day, and the opening
    // stock ahead of the closing stock.
    bool XEnd = X.Kind >= skInterest, YEnd = Y.Kind >= skInterest;
    return X.Day != Y.Day ? X.Day < Y.Day : !XEnd && YEnd;
  });
  return Plan;
}

void AddReferenceLists(TAccountBook* Book, const TAccounts& A) {
  auto* Sheet = new TSubjectRefList(Book);
  Sheet->SetCollectionName("貸借対照表");
  // Rows are counted separately for each side. In both lists side 1 holds capital, debts or
  // income, while side 0 holds asset or expense accounts; 仮払消費税 is listed on side 1 near its
  // counterpart 仮受消費税.
  int Row = 0;
  for (TFiscSubject* S :
       std::initializer_list<TFiscSubject*>{A.Cash, A.Ordinary, A.TimeDeposit, A.Receivable, A.Goods,
                                            A.Vehicle, A.Fixtures, A.Software, A.OwnerDrawing})
    Sheet->AddSubject(S, 0, Row++);
  Row = 0;
  for (TFiscSubject* S : std::initializer_list<TFiscSubject*>{A.Payable, A.Unpaid, A.Loan, A.ReceivedTax,
                                                              A.Withheld, A.PaidTax, A.OwnerLoan, A.Capital})
    Sheet->AddSubject(S, 1, Row++);

  auto* Statement = new TSubjectRefList(Book);
  Statement->SetCollectionName("損益計算書");
  Row = 0;
  for (TFiscSubject* S : std::initializer_list<TFiscSubject*>{A.Sales, A.OtherIncome, A.Interest})
    Statement->AddSubject(S, 1, Row++);
  Row = 0;
  for (TFiscSubject* S :
       std::initializer_list<TFiscSubject*>{A.Purchases, A.Consumables, A.Rent, A.Utilities, A.Communication,
                                            A.Travel, A.Advertising, A.Fees, A.Depreciation, A.Taxes, A.Misc})
    Statement->AddSubject(S, 0, Row++);
}
}  // namespace

// Declared ahead because the command table below stores a pointer to it.
static int RunSample(const TCommand&, const TArgs& Args);

const TCommand& SampleCommand() {
  // Built on the first call, so it doesn't depend on the order in which static objects of
  // different source files are set up.
  static const TCommand Command = {
      "sample",
      "OUT",
      "write a realistic sample book",
      "Writes the book of one year of a small Japanese business to OUT: the owner's details, a\n"
      "ledger with accounts in all five groups, carried values, N balanced slips spread over the\n"
      "year with depreciation and inventory slips of their own kinds, the income account and\n"
      "reference lists. The same seed gives the same file, identifiers included. A long run shows\n"
      "its progress on stderr when stderr is a terminal.\n",
      1,
      1,
      {{"--slips", "N", "number of slips (default 200)"},
       {"--seed", "S", "seed of the generator, 0 to 2^64-1 (default 1)"}},
      RunSample};
  return Command;
}

static int RunSample(const TCommand&, const TArgs& Args) {
  const String& OutName = Args.Positional[0];
  // Slip numbers are 32-bit.
  int64_t Count = Args.IntValue("--slips", 200, 0, INT32_MAX);
  uint64_t Seed = 1;
  if (Args.Has("--seed")) {
    const String& Text = Args.Value("--seed", "");
    char* End = nullptr;
    // strtoull reports overflow only through errno, which must be cleared first. It would also
    // accept leading blanks and a minus sign, so the check below admits digits only;
    // 18446744073709551616 fails with ERANGE.
    errno = 0;
    unsigned long long V = std::strtoull(Text.c_str(), &End, 10);
    if (Text.empty() || Text.find_first_not_of("0123456789") != String::npos || errno == ERANGE || *End)
      throw EUsageError("--seed takes a whole number from 0 to 18446744073709551615, not '" + Text + "'");
    Seed = V;
  }
  // Checked before the random source is replaced or a book is created, so a refusal leaves nothing
  // to undo.
  if (AcBook) throw Exception("an account book is already open");

  // Must come before the book, so that its first identifiers are seeded too. Being declared
  // earlier, it is also destroyed after Guard has released the book.
  TSeededIdentifiers Identifiers(Seed);
  // Starts from the plain seed while the identifiers use a changed one, so the two sequences
  // differ and the number of identifiers drawn has no effect on dates or amounts.
  TRandom R(Seed);
  auto* Book = new TAccountBook(nullptr);
  struct TFreeBook {
    TAccountBook* Book;
    ~TFreeBook() {
      // Releases the book on normal return and when an exception leaves the function. When a fast
      // exit is wanted, the book is left for the end of the process to reclaim.
      if (!FastExitWanted()) Book->Destroy();
    }
  } Guard{Book};
  Book->SetYear(SampleYear);
  Book->SetDataName("やまだ文具店 " + IntToStr(SampleYear) + "年分");
  FillOwner(Book->UserAttribute());
  // Identifiers come from a single sequence, so creating objects in another order can change the
  // file that a seed gives.
  auto* Ledger = new TFiscLedger(Book);
  Ledger->SetDataName("総勘定元帳");
  TAccounts A = BuildLedger(Ledger);
  auto* Income = new TFiscIncome(Book);
  Income->SetDataName("所得");
  auto* Folder = new TSlipFolder(Book);
  Folder->SetDataName("伝票");
  AddReferenceLists(Book, A);

  // The whole plan is drawn before any amount, so both share R in a fixed order. Another Count
  // therefore changes the amounts as well, not just the number of slips.
  std::vector<TSlipSpec> Plan = PlanSlips(Count, R);
  {
    TProgress Progress("sample: slips", Count);
    TSlipMaker Maker(A, Folder, R);
    for (size_t I = 0; I < Plan.size(); ++I) {
      Maker.Make(Plan[I]);
      Progress.Step(int64_t(I + 1));
    }
  }
  Plan = {};
  if (Count >= 100000 && isatty(2)) std::fprintf(stderr, "sample: writing %s\n", OutName.c_str());
  // OUT is not written until the whole book stands in memory, so an exception while building it
  // comes before the file is touched.
  SaveTree(Book, OutName);
  return ExitOk;
}
