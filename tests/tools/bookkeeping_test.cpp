// kivtool's commands for keeping a book day by day, run as shipped: new books, and for each
// command its good, refused and bad paths, where a refused or bad run leaves the file as it was.
#include "tests/tools/ToolTest.h"

using namespace tooltest;

namespace {
class BookkeepingTest : public ToolTest {
 protected:
  // Runs kivtool and checks that a failed run wrote nothing: File keeps its bytes (or stays
  // missing), and no temporary file is left beside it.
  TRun RunKeeping(const std::vector<std::string>& Args, const std::string& File) {
    bool Existed = std::filesystem::exists(File);
    std::string Before = Existed ? ReadFile(File) : "";
    TRun R = Run(Args);
    if (R.Code != 0) {
      EXPECT_EQ(std::filesystem::exists(File), Existed) << R.Err;
      if (Existed) {
        EXPECT_EQ(ReadFile(File), Before) << "a failed run changed the file: " << R.Err;
      }
    }
    for (const auto& E : std::filesystem::directory_iterator(Dir))
      EXPECT_EQ(E.path().filename().string().find(".kivtmp"), std::string::npos) << E.path();
    return R;
  }
};

TEST_F(BookkeepingTest, NewWritesAnEmptyBookOfTheYear) {
  struct TCase {
    std::vector<std::string> Options;
    int Code;
    const char* Error;  // a part of stderr, or empty for success
  };
  const TCase Cases[] = {
      {{"--year", "2025", "--owner", "山田 太郎"}, 0, ""},
      {{"--year", "0"}, 2, "--year takes a whole number from 1 to 9999, not '0'"},
      {{"--year", "twenty"}, 2, "--year takes a whole number"},
      {{"--owner", "smile \xF0\x9F\x98\x80"}, 1, "book.kiv"},  // no Shift-JIS form: nothing saved
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Options.empty() ? "" : C.Options[1]);
    std::string File = Path("book.kiv");
    std::filesystem::remove(File);
    std::vector<std::string> Args{"new", File};
    Args.insert(Args.end(), C.Options.begin(), C.Options.end());
    TRun R = RunKeeping(Args, File);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    EXPECT_NE(R.Err.find(C.Error), std::string::npos) << R.Err;
    if (C.Code) continue;
    EXPECT_EQ(Run({"get", File, "Owner", "Year"}).Out, "2025\n");
    EXPECT_EQ(Run({"get", File, "Owner", "UserAttribute.UserName"}).Out, "山田 太郎\n");
    TRun Check = Run({"check", File});
    EXPECT_EQ(Check.Code, 0) << Check.Out << Check.Err;
    TRun Journal = Run({"journal", File});
    EXPECT_EQ(Journal.Code, 0) << Journal.Err;
    EXPECT_EQ(Journal.Out, "");
    // Every account is there, at 0.
    TRun Balance = Run({"balance", File, "--tsv"});
    EXPECT_EQ(Balance.Code, 0) << Balance.Err;
    auto L = Lines(Balance.Out);
    EXPECT_GT(L.size(), 50u);
    for (size_t I = 1; I < L.size(); ++I) EXPECT_EQ(L[I].substr(L[I].rfind('\t')), "\t0") << L[I];
  }
}

TEST_F(BookkeepingTest, NewNeverReplacesAFile) {
  std::string File = Path("book.kiv");
  WriteFile(File, "not a book");
  TRun R = RunKeeping({"new", File}, File);
  EXPECT_EQ(R.Code, 1);
  EXPECT_EQ(R.Err, "kivtool: " + File + ": the file exists; nothing is written\n");
  // Without --year the book is of this year.
  std::string Other = Path("other.txt");
  ASSERT_EQ(Run({"new", Other}).Code, 0);
  time_t Now = time(nullptr);
  tm Local{};
  localtime_r(&Now, &Local);
  EXPECT_EQ(Run({"get", Other, "Owner", "Year"}).Out, std::to_string(Local.tm_year + 1900) + "\n");
}

}  // namespace
