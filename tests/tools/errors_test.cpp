// How kivtool fails: usage errors exit 2, bad files exit 1, each with one "kivtool: " line and
// nothing on stdout; --help of every command; and no command touches the file it reads.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "tests/tools/ToolTest.h"

using namespace tooltest;

namespace {
// The help test walks this table, so a command missing from it gets no help check; add a new
// command here as well.
const char* const AllCommands[] = {"convert", "tree",   "get",          "set",           "balance", "journal",
                                   "check",   "sample", "depreciation", "export-ledger", "new",     "add",
                                   "edit",    "delete", "import",       "accounts",      "register"};

// The checks are EXPECT and not ASSERT, so a failure is recorded and the caller's loop goes on to
// its next case. Context is what tells the cases apart in the log.
void ExpectOneErrorLine(const TRun& R, const std::string& Context) {
  EXPECT_EQ(R.Out, "") << Context;
  EXPECT_EQ(R.Err.rfind("kivtool: ", 0), 0u) << Context << ": " << R.Err;
  EXPECT_EQ(Lines(R.Err).size(), 1u) << Context << ": " << R.Err;
}

class ErrorsTest : public ToolTest {};

TEST_F(ErrorsTest, EveryCommandHasHelp) {
  for (const char* C : AllCommands) {
    TRun R = Run({C, "--help"});
    EXPECT_EQ(R.Code, 0) << C;
    // With start position 0, rfind can match only at index 0, so this is a prefix test that does
    // not search the rest of the text.
    EXPECT_EQ(R.Out.rfind(std::string("usage: kivtool ") + C, 0), 0u) << R.Out;
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(Run({"help", C}).Out, R.Out);
  }
  TRun R = Run({"--help"});
  EXPECT_EQ(R.Code, 0);
  for (const char* C : AllCommands) EXPECT_NE(R.Out.find(std::string("  ") + C), std::string::npos) << C;
}

// The book is valid, so a failure on it can come only from the arguments.
TEST_F(ErrorsTest, BadUsageExitsWithTwo) {
  std::string F = Path("book.kiv");
  TSmallBook().Write(F);
  // Several rows sit just past a limit. 18446744073709551616 is 2^64, one more than an unsigned
  // 64-bit number holds, and 3000000000 exceeds the signed 32-bit maximum of 2147483647. In the
  // row with both --begin and --end each date is real, 2024 being a leap year, but the period ends
  // the day before it begins.
  const std::vector<std::vector<std::string>> Cases = {
      {"frobnicate"},
      {"tree"},
      {"tree", F, F},
      {"get", F, "Owner"},
      {"set", F, "Owner", "Year"},
      {"balance", F, "--yearly"},
      {"balance", F, "--month"},
      {"balance", F, "--month", "13"},
      {"balance", F, "--month", "-1"},
      {"balance", F, "--month", "1x"},
      {"balance", F, "--month="},
      {"balance", F, "--tsv=yes"},
      {"journal", F, "--csv", "--tsv"},
      {"journal", F, "--begin", "2024/13/01"},
      {"balance", F, "--end", "yesterday's"},
      {"balance", F, "--begin", "2024-03-01", "--end", "2024/02/29"},
      {"register", F, "現金", "--begin", "24-03-01"},
      {"accounts", F, "--depth", "0"},
      {"register", F},
      {"new", Path("s.kiv"), "--year", "10000"},
      {"sample", Path("s.kiv"), "--slips", "many"},
      {"sample", Path("s.kiv"), "--slips", "3000000000"},
      {"sample", Path("s.kiv"), "--seed", "-5"},
      {"sample", Path("s.kiv"), "--seed", "18446744073709551616"},
      {"set", F, "Owner", "Year", "2025", "-o"},
  };
  for (const auto& Args : Cases) {
    TRun R = Run(Args);
    // The last argument is added only when there are more than two: the month row gives "balance
    // 13", while a row of command and file gives the command alone.
    std::string Context = Args[0] + (Args.size() > 2 ? " " + Args.back() : std::string());
    EXPECT_EQ(R.Code, 2) << Context;
    ExpectOneErrorLine(R, Context);
  }
  // With no arguments the usage text itself goes to the error stream, so it is searched for
  // anywhere there and the one-line check is not applied.
  TRun None = Run({});
  EXPECT_EQ(None.Code, 2);
  EXPECT_NE(None.Err.find("usage: kivtool COMMAND"), std::string::npos);
  // The new and sample rows name this file as their target; their arguments must be rejected
  // before anything is created.
  EXPECT_FALSE(std::filesystem::exists(Path("s.kiv")));
}

TEST_F(ErrorsTest, BadFilesExitWithOneAndTheSystemsMessage) {
  std::string Good = Path("good.kiv");
  TSmallBook().Write(Good);
  std::string Bytes = ReadFile(Good);
  // Everything in front of the signature is dropped, which leaves a bare stream. If the signature
  // were absent, substr would throw here, so the indexing further down relies on this line having
  // passed.
  std::string Stream = Bytes.substr(Bytes.find("TPF0"));

  // A tree whose root is no account book.
  auto* Ledger = new TFiscLedger(nullptr);
  Ledger->SetDataName("元帳だけ");
  SaveAndFree(Ledger, Path("ledger.kiv"));

  // Write is false where the loop must leave the path as it is, either absent or saved beforehand.
  // Error is a part of the expected message, not the whole of it.
  struct TCase {
    std::string Name;
    bool Write;
    std::string Bytes, Error;
    bool ReadableTree;  // tree works: the file is fine, only not a book
  };
  // The reverse of Stream: the leading bytes stay and only the signature is spoilt, TPF0 becoming
  // XPF0. Both cases expect the same message.
  std::string WrongSignature = Bytes;
  WrongSignature[WrongSignature.find("TPF0")] = 'X';
  const TCase Cases[] = {
      {"missing.kiv", false, "", "ファイルが見つかりません:", false},
      {"empty.kiv", true, "", "", false},
      {"truncated.kiv", true, Bytes.substr(0, Bytes.size() / 2), "ｽﾄﾘｰﾑからの読み込みｴﾗｰ", false},
      {"signature.kiv", true, WrongSignature, "不正なｽﾄﾘｰﾑ ﾌｫｰﾏｯﾄ", false},
      {"noheader.kiv", true, Stream, "不正なｽﾄﾘｰﾑ ﾌｫｰﾏｯﾄ", false},
      {"class.txt", true, "object N1: TNoSuchClass\r\nend\r\n", "ｸﾗｽ TNoSuchClass が見つかりません", false},
      {"garbage.txt", true, "hello there\r\n", "", false},
      {"ledger.kiv", false, "", "not an account book", true},
  };
  for (const TCase& C : Cases) {
    std::string F = Path(C.Name);
    if (C.Write) WriteFile(F, C.Bytes);
    const std::vector<std::vector<std::string>> Commands = {{"tree", F},
                                                            {"get", F, "Owner", "DataName"},
                                                            {"set", F, "Owner", "DataName", "x"},
                                                            {"convert", F, Path("out.txt")},
                                                            {"balance", F},
                                                            {"journal", F, "--csv"},
                                                            {"depreciation", F},
                                                            {"check", F},
                                                            {"export-ledger", F}};
    // Taken before the commands run, because set without -o writes to its input. For a missing
    // file it stays empty, so a command that created the file with any content would fail the
    // comparison after the loop.
    std::string Before = std::filesystem::exists(F) ? ReadFile(F) : std::string();
    for (const auto& Args : Commands) {
      bool WorksOnAnyTree = Args[0] == "tree" || Args[0] == "get" || Args[0] == "set" || Args[0] == "convert";
      // On the ledger these four commands succeed, so only the other five are expected to fail.
      // Skipping them also keeps set from altering ledger.kiv and convert from creating out.txt,
      // either of which would break the checks below.
      if (C.ReadableTree && WorksOnAnyTree) continue;
      TRun R = Run(Args);
      EXPECT_EQ(R.Code, 1) << C.Name << " " << Args[0];
      ExpectOneErrorLine(R, C.Name + " " + Args[0]);
      EXPECT_NE(R.Err.find(C.Error), std::string::npos) << C.Name << " " << Args[0] << ": " << R.Err;
      EXPECT_FALSE(std::filesystem::exists(Path("out.txt"))) << C.Name;
    }
    if (std::filesystem::exists(F)) {
      EXPECT_EQ(ReadFile(F), Before) << C.Name;
    }
  }
  // The other half of ReadableTree: the same file that is refused as a book still prints as a
  // tree, starting with its root's class.
  EXPECT_EQ(Run({"tree", Path("ledger.kiv")}).Out.rfind("TFiscLedger ", 0), 0u);
}

// A name that is there but is no data file says what it is, as the browser does, and a pipe is
// never opened (opening one with no writer would wait for ever).
TEST_F(ErrorsTest, ANameThatIsNoFileSaysWhatItIs) {
  std::string Folder = Path("folder.kiv"), Fifo = Path("pipe.kiv");
  std::filesystem::create_directory(Folder);
  // ASSERT, because without the pipe the commands would meet a missing file and test something
  // else.
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  const struct {
    std::string Name, What;
  } Cases[] = {{Folder, "フォルダ"}, {Fifo, "名前付きパイプ"}, {"/dev/null", "デバイス"}};
  for (const auto& C : Cases) {
    for (const char* Command : {"tree", "balance", "journal", "accounts", "check", "export-ledger"}) {
      TRun R = Run({Command, C.Name});
      std::string Context = C.Name + " " + Command;
      EXPECT_EQ(R.Code, 1) << Context;
      ExpectOneErrorLine(R, Context);
      // The whole message is compared, up to the line end, so neither the kind nor the path can
      // drift unnoticed.
      EXPECT_EQ(R.Err, "kivtool: データファイルではありません (" + C.What + "):" + C.Name + "\n") << Context;
    }
  }
  TRun Missing = Run({"tree", Path("missing.kiv")});
  EXPECT_EQ(Missing.Err, "kivtool: ファイルが見つかりません:" + Path("missing.kiv") + "\n");
}

TEST_F(ErrorsTest, NoCommandChangesItsInputFile) {
  std::string Resource = Path("book.kiv"), Text = Path("book.txt");
  TSmallBook B;
  B.Write(Resource);
  ASSERT_EQ(Run({"convert", Resource, Text}).Code, 0);
  for (const std::string& F : {Resource, Text}) {
    std::string Before = ReadFile(F);
    // Equal bytes alone would not reveal a file rewritten with the same content. The modification
    // time shows a rewrite in place and the inode number shows a replacement by another file.
    struct stat St0;
    ASSERT_EQ(stat(F.c_str(), &St0), 0);
    // Directory iteration has no defined order, so the names are sorted before two listings are
    // compared.
    auto Listing = [&] {
      std::vector<std::string> Names;
      for (const auto& E : std::filesystem::directory_iterator(Dir)) Names.push_back(E.path().filename());
      std::sort(Names.begin(), Names.end());
      return Names;
    };
    auto Files = Listing();
    // The commands that write are given other targets, changed.kiv and copy.kiv, so the input has
    // no reason to change.
    const std::vector<std::vector<std::string>> Commands = {
        {"tree", F},
        {"get", F, B.Names["cash"], "Value"},
        {"set", F, B.Names["cash"], "Code", "999", "-o", Path("changed.kiv")},
        {"convert", F, Path("copy.kiv")},
        {"balance", F},
        {"balance", F, "--tsv", "--month", "3"},
        {"journal", F},
        {"journal", F, "--csv"},
        {"depreciation", F},
        {"depreciation", F, "--tsv"},
        {"check", F},
        {"export-ledger", F},
    };
    for (const auto& Args : Commands) {
      TRun R = Run(Args);
      EXPECT_EQ(R.Code, 0) << Args[0] << ": " << R.Err;
      EXPECT_EQ(ReadFile(F), Before) << Args[0];
      struct stat St;
      ASSERT_EQ(stat(F.c_str(), &St), 0);
      EXPECT_EQ(St.st_mtim.tv_sec, St0.st_mtim.tv_sec) << Args[0];
      EXPECT_EQ(St.st_mtim.tv_nsec, St0.st_mtim.tv_nsec) << Args[0];
      EXPECT_EQ(St.st_ino, St0.st_ino) << Args[0];
    }
    // With the two expected outputs gone, whatever differs from the first listing is a leftover.
    // It also gives the second input the same clean start.
    std::filesystem::remove(Path("changed.kiv"));
    std::filesystem::remove(Path("copy.kiv"));
    EXPECT_EQ(Listing(), Files) << "no file left behind";
  }
}
// A save that the file system refuses halfway (here: a limit on the size of files, under which the
// system would kill a writer that does not ignore the signal) leaves the old file as it was and
// nothing half-written beside it, and the error says why.
TEST_F(ErrorsTest, AnOutputFileIsReplacedOnlyWhenComplete) {
  std::string Book = Path("book.kiv"), Out = Path("out.txt");
  ASSERT_EQ(Run({"sample", Book, "--slips", "2000"}).Code, 0);
  // This is four times the 64 KiB limit set below, so a save of this book cannot fit and has to
  // break off partway.
  ASSERT_GT(std::filesystem::file_size(Book), 256u * 1024);
  std::string Before = ReadFile(Book);
  WriteFile(Out, "old\n");

  struct TSizeLimit {  // inherited by the programs started meanwhile
    rlimit Saved{};
    void (*SavedHandler)(int) = nullptr;
    TSizeLimit() {
      getrlimit(RLIMIT_FSIZE, &Saved);
      rlimit L = Saved;
      // Only the soft limit is lowered. The hard limit stays as it was, which lets an unprivileged
      // process raise the soft one again in the destructor.
      L.rlim_cur = 64 * 1024;
      setrlimit(RLIMIT_FSIZE, &L);
      // An ignored signal stays ignored across exec, so a test runner that ignores SIGXFSZ would
      // pass that on and hide a tool that does not.
      SavedHandler = std::signal(SIGXFSZ, SIG_DFL);  // the tool must ignore it itself
    }
    ~TSizeLimit() {
      setrlimit(RLIMIT_FSIZE, &Saved);
      std::signal(SIGXFSZ, SavedHandler);
    }
  };
  // The results are kept outside the block and checked after the limit is lifted. Inside it this
  // process is limited too, and with the default handler a large enough write to a log file would
  // kill it.
  std::vector<TRun> Runs;
  {
    TSizeLimit Limit;
    Runs.push_back(Run({"convert", Book, Out}));
    Runs.push_back(Run({"sample", Out, "--slips", "2000"}));
    Runs.push_back(Run({"set", Book, "Owner", "DataName", "x", "-o", Out}));
    Runs.push_back(Run({"set", Book, "Owner", "DataName", "x"}));  // in place
  }
  for (size_t I = 0; I < Runs.size(); ++I) {
    EXPECT_EQ(Runs[I].Code, 1) << I;
    ExpectOneErrorLine(Runs[I], "run " + std::to_string(I));
    EXPECT_NE(Runs[I].Err.find("(File too large)"), std::string::npos) << Runs[I].Err;
  }
  EXPECT_EQ(ReadFile(Out), "old\n");
  EXPECT_EQ(ReadFile(Book), Before);
  std::vector<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(Dir)) Names.push_back(E.path().filename());
  std::sort(Names.begin(), Names.end());
  // An exact list, so a temporary file left by any of the four runs shows up as an extra name.
  EXPECT_EQ(Names, (std::vector<std::string>{"book.kiv", "out.txt"}));
}

// Text from a file reaches the terminal with its control characters escaped, in every message and
// every output form: a hostile name cannot clear the screen or move the cursor of whoever reads it.
TEST_F(ErrorsTest, TextFromAFileCannotDriveTheTerminal) {
  // A class name holding an escape sequence, in a resource form.
  std::string Body = std::string("TPF0") + char(6) + "T\x1B[2J\x9B" + char(2) + "N1" + std::string(2, '\0');
  // Both literals contain a zero byte, so their length is passed explicitly; without it the string
  // would end at the first zero.
  std::string Res = std::string("\xFF\x0A\x00", 3) + "X" + std::string("\0\x30\x10", 3);
  // Appends the size of Body as four bytes, lowest first. Body is 16 bytes long (4 + 1 + 6 + 1 + 2
  // + 2), which gives 10 00 00 00 in hex.
  for (int I = 0; I < 4; ++I) Res += char((Body.size() >> (8 * I)) & 0xFF);
  WriteFile(Path("class.kiv"), Res + Body);
  TRun Bad = Run({"check", Path("class.kiv")});
  EXPECT_EQ(Bad.Code, 1);
  EXPECT_NE(Bad.Err.find("T\\x1B[2J\\x9B"), std::string::npos) << Bad.Err;
  EXPECT_EQ(Bad.Err.find("\x1B"), std::string::npos) << Bad.Err;

  // Names, a summary and a code holding controls and line breaks, in an account book (CP932 holds
  // no C1 control).
  std::string F = Path("book.kiv");
  TSmallBook B;
  B.Write(F);
  // After the line break comes text shaped like one of the tool's own error lines, to show whether
  // a name can forge a message.
  const std::string Hostile = "現金\x1B[2J\x07\x7F\r\nkivtool: fake\t!";
  TRun Set = Run({"set", F, B.Names["cash"], "DataName", Hostile});
  ASSERT_EQ(Set.Code, 0) << Set.Err;
  ASSERT_EQ(Run({"set", F, B.Names["cash"], "Code", Hostile}).Code, 0);
  ASSERT_EQ(Run({"set", F, B.Names["s1"], "Summary", Hostile}).Code, 0);
  ASSERT_EQ(Run({"set", F, "Owner", "DataName", Hostile}).Code, 0);
  // The last row uses the hostile text as a property name, so it tests the escaping of an
  // argument. Exit codes are not compared in this loop, only the bytes written.
  const std::vector<std::vector<std::string>> Commands = {
      {"tree", F},          {"get", F, B.Names["cash"], "DataName"},
      {"balance", F},       {"balance", F, "--tsv"},
      {"journal", F},       {"journal", F, "--csv"},
      {"depreciation", F},  {"check", F},
      {"export-ledger", F}, {"get", F, B.Names["cash"], Hostile}};
  for (const auto& Args : Commands) {
    TRun R = Run(Args);
    for (const std::string* Text : {&R.Out, &R.Err}) {
      for (size_t I = 0; I < Text->size(); ++I) {
        // Where char is signed, the bytes of Japanese text would be negative and count as
        // controls: 0xE7, the first byte of 現, would become -25, which is below 0x20.
        auto C = static_cast<unsigned char>((*Text)[I]);
        // Line feed and tab pass because the output uses them itself. Whether those from a name
        // were escaped is left to the checks after this loop.
        bool Control = (C < 0x20 && C != '\n' && C != '\t') || C == 0x7F;
        // Tab separates tsv fields; the csv keeps the quoted line break of a field.
        if (C == '\r' && Args.size() > 2 && Args[2] == "--csv") Control = false;
        EXPECT_FALSE(Control) << Args[0] << " byte " << I << ": " << *Text;
      }
    }
    EXPECT_EQ(R.Err.find("\nkivtool: fake"), std::string::npos) << Args[0];
  }
  EXPECT_EQ(Run({"get", F, B.Names["cash"], "DataName"}).Out,
            "現金\\x1B[2J\\x07\\x7F\\r\\nkivtool: fake\\t!\n");
  std::string Csv = Run({"journal", F, "--csv"}).Out;
  // Inside a quoted csv field the line break and the tab stay as they are, while escape, bell and
  // delete are still written out. The get output above escapes all of them.
  EXPECT_NE(Csv.find("\"現金\\x1B[2J\\x07\\x7F\r\nkivtool: fake\t!\""), std::string::npos) << Csv;
}
}  // namespace

namespace {
// A fault inside a data file is a warning that names the file, the object and the property, and
// reading goes on; the message is the system's own.
TEST_F(ErrorsTest, ReadingWarningsSayWhere) {
  TSmallBook Book;
  Book.Write(Path("book.kiv"));
  const std::string F = Path("book.txt");
  ASSERT_EQ(Run({"convert", Path("book.kiv"), F}).Code, 0);
  std::string Text = ReadFile(F);
  // One fault is an unknown property name, the other a value of the wrong type. Each replaces the
  // first match only, which must belong to the object named in the warnings expected below.
  for (auto [From, To] :
       {std::pair{"Code = '101'", "Cdoe = '101'"}, {"CarriedValue = 300000", "CarriedValue = 'x'"}}) {
    size_t At = Text.find(From);
    ASSERT_NE(At, std::string::npos) << From;
    Text.replace(At, std::string(From).size(), To);
  }
  WriteFile(F, Text);
  TRun R = Run({"get", F, Book.Names["cash"], "DataName"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, "現金\n");
  // The list is exact, so both the order and the absence of further warnings are checked. The
  // second warning concerns an object the command did not ask for.
  EXPECT_EQ(Lines(R.Err), (std::vector<std::string>{
                              "kivtool: warning: " + F + ": object TFiscProperty " + Book.Names["cash"] +
                                  ": property Cdoe: ﾌﾟﾛﾊﾟﾃｨが存在しません",
                              "kivtool: warning: " + F + ": object TDeprecProperty " + Book.Names["veh"] +
                                  ": property CarriedValue: 不正なﾌﾟﾛﾊﾟﾃｨの値です"}));
}
}  // namespace
