// The reports' light read against the whole tree: every report prints the same bytes, says the same
// on stderr and exits alike, on the small books of the other tests, on random books made with the
// model, on sample books in both forms, on the stream golden files, and on books altered in ways
// the light read does not follow, where it must give way to the whole tree.
#include <random>
#include <regex>

#include "platform/rtl/Cp932.h"
#include "tests/tools/ToolTest.h"

using namespace tooltest;

namespace {

// What a book alters or damages in the reading, each report shows alike: a few of them.
const std::vector<std::vector<std::string>> SomeReports = {
    {"balance", "--month", "2", "--tsv"},
    {"journal", "--csv"},
    {"depreciation"},
    {"check"},
};

const std::vector<std::vector<std::string>> Reports = {
    {"balance"},
    {"balance", "--tsv"},
    {"balance", "--month", "0"},
    {"balance", "--month", "2", "--tsv"},
    {"balance", "--month", "12", "--csv"},
    {"balance", "--begin", "2024-02-10", "--end", "2024-03-31", "--tsv"},
    {"balance", "--end", "2024-02-29"},
    {"journal"},
    {"journal", "--csv"},
    {"journal", "--begin", "2024-02-01", "--tsv"},
    {"journal", "--begin", "2030-01-01"},
    {"depreciation"},
    {"depreciation", "--csv"},
    {"check"},
};

class LightReadTest : public ToolTest {
 protected:
  TRun RunAs(const char* Mode, const std::vector<std::string>& Args) const {
    setenv("KIVTOOL_READ", Mode, 1);
    TRun R = Run(Args);
    unsetenv("KIVTOOL_READ");
    return R;
  }

  // Every report of File alike both ways. Light: whether the light read takes the file (else it
  // must have given way to the whole tree).
  void ExpectAlike(const std::string& File, bool Light) const { ExpectAlike(File, Light ? 1 : 0); }
  // Light -1: either way; 2: a text form read directly, not through its binary form.
  void ExpectAlike(const std::string& File, int Light,
                   const std::vector<std::vector<std::string>>& Which = Reports) const {
    for (std::vector<std::string> Args : Which) {
      Args.push_back(File);
      std::string Label;
      for (const auto& A : Args) Label += A + " ";
      TRun Tree = RunAs("tree", Args), Chosen = RunAs("auto", Args),
           Forced = RunAs(Light == 2 ? "text" : "light", Args);
      EXPECT_EQ(Chosen.Out, Tree.Out) << Label;
      EXPECT_EQ(Chosen.Err, Tree.Err) << Label;
      EXPECT_EQ(Chosen.Code, Tree.Code) << Label;
      if (Light >= 1) {
        EXPECT_EQ(Forced.Out, Tree.Out) << Label;
        EXPECT_EQ(Forced.Code, Tree.Code) << Label << Forced.Err;
      } else if (Light == 0) {
        EXPECT_NE(Forced.Err.find("no light read"), std::string::npos) << Label << Forced.Err;
      }
    }
  }
};

// A book of random accounts and slips: lines dated before, in and after the book's year, amounts
// with fractions, zero and negative, slips that do not balance and share numbers, a depreciable
// asset with depreciation slips, and a reference list with a cell without subject.
void WriteRandomBook(const std::string& Path, unsigned Seed) {
  std::mt19937 Rng(Seed);
  auto Pick = [&](int N) { return int(Rng() % unsigned(N)); };
  auto* Book = new TAccountBook(nullptr);
  Book->SetYear(2023 + Pick(3));
  auto* Ledger = new TFiscLedger(Book);
  std::vector<TFiscSubject*> Accounts;
  auto* Assets = new TFiscProperty(Ledger);
  auto* Losses = new TFiscLoss(Ledger);
  auto* Debts = new TFiscDebt(Ledger);
  auto* Profits = new TFiscProfit(Ledger);
  TFiscSubject* Groups[] = {Assets, Losses, Debts, Profits};
  for (TFiscSubject* G : Groups) Accounts.push_back(G);
  for (int I = 0; I < 12; ++I) {
    TFiscSubject* Owner = Accounts[size_t(Pick(int(Accounts.size())))];
    TFiscSubject* A = nullptr;
    switch (Pick(5)) {
      case 0:
        A = new TFiscLoss(Owner);
        break;
      case 1:
        A = new TFiscDebt(Owner);
        break;
      case 2:
        A = new TFiscProfit(Owner);
        break;
      default:
        A = new TFiscProperty(Owner);
    }
    A->SetDataName("科目" + std::to_string(I));
    A->SetCarriedValue(Currency::FromScaled(int64_t(Pick(2000000)) - 500000));
    Accounts.push_back(A);
  }
  auto* Vehicle = new TDeprecProperty(Assets);
  Vehicle->SetDataName("車両");
  Vehicle->SetCarriedValue(Currency(800000));
  Vehicle->Deprec()->SetAcValue(Currency(1200000));
  Accounts.push_back(Vehicle);
  new TFiscIncome(Book);
  auto* Folder = new TSlipFolder(Book);
  auto* List = new TSubjectRefList(Book);
  List->AddSubject(Accounts[4], 0, 0);
  new TSubjectRefContainer(List);
  for (int S = 0; S < 150; ++S) {
    TSlip* Slip = Pick(8) == 0 ? new TDeprecSlip(nullptr) : new TSlip(nullptr);
    double Day = EncodeDate(Book->Year(), 1, 1).Value - 20 + Pick(405);
    Slip->SetDate(TDateTime(Day));
    Slip->SetSummary(Pick(4) ? "摘要" + std::to_string(S) : "");
    Folder->BindSlip(Slip);
    if (Pick(20) == 0) Slip->SetSlipNo(1 + Pick(S + 1));
    for (int L = Pick(5); L > 0; --L) {
      int64_t Scaled = Pick(6) == 0 ? 0 : int64_t(Pick(50000000)) - 5000000;
      Post(Accounts[size_t(Pick(int(Accounts.size())))], Pick(2) ? dcDebtor : dcCreditor,
           Currency::FromScaled(Scaled), Slip);
    }
  }
  SaveAndFree(Book, Path);
}

std::string Replace(std::string Text, const std::string& From, const std::string& To) {
  size_t At = Text.find(From);
  if (At == std::string::npos) return "";
  return Text.replace(At, From.size(), To);
}

}  // namespace

TEST_F(LightReadTest, SmallBooksReadAlike) {
  TSmallBook Book;
  Book.Write(Path("book.kiv"));
  ExpectAlike(Path("book.kiv"), true);
  // Every kind of finding of check, a line without a slip and a slip outside the folder among them:
  // those the light read leaves to the tree.
  TSmallBook Broken;
  Broken.Write(Path("broken.kiv"), true);
  ExpectAlike(Path("broken.kiv"), false);
}

TEST_F(LightReadTest, RandomBooksReadAlike) {
  for (unsigned Seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(Seed);
    WriteRandomBook(Path("random.kiv"), Seed);
    ExpectAlike(Path("random.kiv"), true);
    ASSERT_EQ(Run({"convert", Path("random.kiv"), Path("random.txt")}).Code, 0);
    ExpectAlike(Path("random.txt"), 2);
  }
}

TEST_F(LightReadTest, SampleBooksReadAlikeInBothForms) {
  for (auto [Slips, Seed] : {std::pair{"1", "9"}, std::pair{"400", "1"}}) {
    SCOPED_TRACE(std::string(Slips) + " slips, seed " + Seed);
    ASSERT_EQ(Run({"sample", Path("s.kiv"), "--slips", Slips, "--seed", Seed}).Code, 0);
    ASSERT_EQ(Run({"convert", Path("s.kiv"), Path("s.txt")}).Code, 0);
    ExpectAlike(Path("s.kiv"), true);
    ExpectAlike(Path("s.txt"), 2);
  }
}

TEST_F(LightReadTest, StreamsThatAreNoBooksFailAlike) {
  for (const char* Name : {"journal.bin", "tree.bin", "journal.txt", "tree.txt"}) {
    // A golden stream is a bare binary stream: the resource form of data files does not hold it.
    std::string File = std::string(KIV_TEST_DATA) + "/streams/" + Name;
    ExpectAlike(File, false);
  }
  WriteFile(Path("empty.kiv"), "");
  ExpectAlike(Path("empty.kiv"), false);
  ExpectAlike(Path("missing.kiv"), false);
}

// The journal shows a slip's texts from the bytes of its record: summaries and names that are no
// plain text (controls, line breaks, tabs, quotes, trailing spaces, half-width katakana, a long
// string) show alike both ways in every form, and a period that leaves out the slip of the widest
// account narrows the account column alike.
TEST_F(LightReadTest, JournalTextsReadAlike) {
  auto* Book = new TAccountBook(nullptr);
  Book->SetYear(2024);
  auto* Ledger = new TFiscLedger(Book);
  auto* Assets = new TFiscProperty(Ledger);
  auto* Cash = new TFiscProperty(Assets);
  Cash->SetDataName("現金");
  Cash->SetCode("1,01");
  auto* Odd = new TFiscProperty(Assets);
  Odd->SetDataName(
      "a\t\"b\",\x01"
      "c");
  auto* Wide = new TFiscDebt(Ledger);
  Wide->SetDataName("とても長い名前の借入金勘定");
  auto* Folder = new TSlipFolder(Book);
  const std::string Summaries[] = {
      "",
      "   ",
      "末尾の空白  ",
      "tab\there",
      "line\r\nbreak",
      "ctl\x01\x7F del",
      "\"quoted\", and, commas",
      "ｶﾀｶﾅ ﾃｽﾄ",
      "back\\slash",
      std::string(300, 'x') + "長い",
  };
  auto Slip = [&](int Y, int D, const std::string& Summary) {
    auto* S = new TSlip(nullptr);
    S->SetDate(EncodeDate(Y, Y == 2024 ? 1 : 12, D));
    S->SetSummary(Summary);
    Folder->BindSlip(S);
    return S;
  };
  int Day = 1;
  for (const std::string& Text : Summaries) {
    TSlip* S = Slip(2024, Day++, Text);
    Post(Cash, dcDebtor, Currency::FromScaled(-12345678), S);
    Post(Odd, dcCreditor, Currency::FromScaled(5), S);
    Post(Cash, dcCreditor, Currency(), S);
  }
  TSlip* First = Slip(2023, 31, "前年");
  Post(Wide, dcCreditor, Currency(1234567890), First);
  Post(Cash, dcDebtor, Currency(1234567890), First);
  SaveAndFree(Book, Path("texts.kiv"));
  const std::vector<std::vector<std::string>> Journals = {
      {"journal"}, {"journal", "--csv"}, {"journal", "--tsv"}, {"journal", "--begin", "2024-01-01"}};
  ExpectAlike(Path("texts.kiv"), 1, Journals);
  ASSERT_EQ(Run({"convert", Path("texts.kiv"), Path("texts.txt")}).Code, 0);
  ExpectAlike(Path("texts.txt"), 2, Journals);
}

// Slip names from a file are keys of the light read's slip table: names made to agree in all but a
// few bits, as a hostile file could make them, spread over the table as any others do (were they
// to share its slots, each slip would walk past all before it, and the read would not end).
TEST_F(LightReadTest, SlipNamesAlikeButForAFewBitsReadAsAnyOthers) {
  std::string Text = "object TAccountBook\r\n  Year = 2024\r\n  object Folder: TSlipFolder\r\n";
  char Name[40];
  const int Slips = 600000;
  for (uint64_t I = 0; I < uint64_t(Slips); ++I) {
    // The same low half and the same low 41 bits of the high half; only the top bits differ.
    std::snprintf(Name, sizeof Name, "N%016llX0123456789ABCDEF",
                  static_cast<unsigned long long>((I << 41) | 0x1122334455ull));
    Text += "    object " + std::string(Name) +
            ": TSlip\r\n      Date = 45300\r\n      SlipNo = " + std::to_string(I + 1) + "\r\n    end\r\n";
  }
  Text += "  end\r\nend\r\n";
  WriteFile(Path("alike.txt"), Text);
  TRun R = RunAs("text", {"check", Path("alike.txt")});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, "");
}

// The small book's text form altered in one place: what the light read follows, and what it leaves
// to the tree; and the same book once converted to the resource form, which a read with warnings
// may have changed (each is alike both ways all the same).
// One alteration a test, so that the runs of the program spread over the cores.
class LightReadAlteredTest : public LightReadTest, public testing::WithParamInterface<int> {};

TEST_P(LightReadAlteredTest, AlteredBooksReadAlike) {
  TSmallBook Book;
  Book.Write(Path("book.txt"));
  std::string Text = ReadFile(Path("book.txt"));
  std::string Ref = "Slip = " + Book.Names["folder"] + "." + Book.Names["s2"];
  std::string Lower = Book.Names["s2"];
  for (char& C : Lower) C = char(std::tolower(uint8_t(C)));
  std::smatch SlipDate;  // a slip's date: the slips' properties are indented by six
  ASSERT_TRUE(std::regex_search(Text, SlipDate, std::regex("\\r\\n      Date = [0-9]+")));
  std::smatch CellSubject;
  ASSERT_TRUE(std::regex_search(Text, CellSubject, std::regex("Subject = [A-Za-z0-9_.]+")));
  struct TCase {
    const char* What;
    std::string From, To;
    int Light;          // the text form: 2 read directly, 1 through its binary form, 0 not
    int ResourceLight;  // converted: 1 light, 0 not, -1 either
  } Cases[] = {
      {"a slip named in other letter case", Ref, "Slip = " + Book.Names["folder"] + "." + Lower, 2, 1},
      {"a misspelt line property", "V = 300\r\n", "Vv = 300\r\n", 0, 1},
      {"a line property the light read does not read", "V = 300\r\n", "V = 300\r\n          Code = '1'\r\n",
       0, 0},
      {"a line property twice", "V = 300\r\n", "V = 300\r\n          V = 301\r\n", 0, 1},
      {"a slip that is not there", Ref,
       "Slip = " + Book.Names["folder"] + ".N00000000000000000000000000000000", 0, 0},
      {"a slip named without its folder", Ref, "Slip = " + Book.Names["s2"], 0, 0},
      {"a slip without a date", SlipDate.str(), "", 0, 1},
      {"a reference to a slip", CellSubject.str(),
       "Subject = " + Book.Names["folder"] + "." + Book.Names["s2"], 0, 1},
      {"a line with a name", "object TAllotNote\r\n", "object Line1: TAllotNote\r\n", 0, 1},
      {"a summary of runs, codes and joined lines", "Summary = '" + Cp932Encode("備品") + "'",
       "Summary = 'a'#39'b'#13#10 +\r\n        '" + Cp932Encode("備品") + "'", 2, 1},
      {"a word in capitals", "end\r\n", "END\r\n", 1, 1},
      {"a list, which the text is not read for", "Year = 2024\r\n", "Year = 2024\r\n  Tag = (1)\r\n", 0, 1},
  };
  ASSERT_LT(size_t(GetParam()), std::size(Cases));
  const TCase& C = Cases[GetParam()];
  SCOPED_TRACE(C.What);
  std::string Altered = Replace(Text, C.From, C.To);
  ASSERT_FALSE(Altered.empty()) << "nothing to alter: " << C.From;
  WriteFile(Path("altered.txt"), Altered);
  ExpectAlike(Path("altered.txt"), C.Light, SomeReports);
  ASSERT_EQ(Run({"convert", Path("altered.txt"), Path("altered.kiv"), "--ignore-read-errors"}).Code, 0);
  ExpectAlike(Path("altered.kiv"), C.ResourceLight, SomeReports);
}
INSTANTIATE_TEST_SUITE_P(EachAlteration, LightReadAlteredTest, testing::Range(0, 12));

// Damaged files: the small book in both forms cut short and with a byte changed, at places spread
// over the whole file. The light read must fail as the whole tree does, or read what it reads.
// A test for each form and quarter of the file, so that the runs spread over the cores.
class LightReadDamagedTest : public LightReadTest, public testing::WithParamInterface<int> {};

TEST_P(LightReadDamagedTest, DamagedBooksReadAlike) {
  TSmallBook Book;
  Book.Write(Path("book.kiv"));
  Book.Write(Path("book.txt"));
  const char* Name = GetParam() < 4 ? "book.kiv" : "book.txt";
  const size_t Quarter = size_t(GetParam() % 4);
  std::string Bytes = ReadFile(Path(Name)), Damaged = Path(std::string("damaged") + (Name + 4));
  for (size_t Step = Quarter * 8; Step < Quarter * 8 + 8; ++Step) {
    size_t At = 1 + (Bytes.size() - 2) * Step / 32;
    SCOPED_TRACE(std::string(Name) + " at " + std::to_string(At));
    for (int Way = 0; Way < 2; ++Way) {
      std::string Copy = Way == 0 ? Bytes.substr(0, At) : Bytes;
      if (Way == 1) Copy[At] = char(Copy[At] ^ (Step % 2 ? 0x01 : 0x5A));
      WriteFile(Damaged, Copy);
      for (const char* Report : {Step % 2 ? "balance" : "check"}) {
        TRun Tree = RunAs("tree", {Report, Damaged}), Chosen = RunAs("auto", {Report, Damaged});
        EXPECT_EQ(Chosen.Out, Tree.Out) << Report;
        EXPECT_EQ(Chosen.Err, Tree.Err) << Report;
        EXPECT_EQ(Chosen.Code, Tree.Code) << Report;
      }
    }
  }
}
INSTANTIATE_TEST_SUITE_P(EachPlace, LightReadDamagedTest, testing::Range(0, 8));
