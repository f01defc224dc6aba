// The designer as shipped: the built kivdesigner program run offscreen on the browser's modules
// (the copies the build lays beside its book), on modules whose references do not resolve, and on
// a data module whose book holds classes of an application's own library.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchFiles.h"
#include "tests/support/Spawn.h"

namespace fs = std::filesystem;
using scratch::Slurp;
using scratch::Spit;

namespace {
using spawn::Said;
using spawn::Spawn;
using spawn::TRun;

// The kept-reference note of the box that tells of references that do not resolve.
const std::string Kept = "参照先が見つかりません (参照はこのまま保存されます)";

class Kivdesigner : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(Dir.Path.empty()); }
  TRun Designer(const std::vector<std::string>& Args,
                const std::vector<std::string>& Env = {"QT_QPA_PLATFORM=offscreen"}) {
    return Spawn(KIVDESIGNER_PATH, Args, Dir.Path, Env);
  }
  TRun Kivtool(const std::vector<std::string>& Args) { return Spawn(KIVTOOL_PATH, Args, Dir.Path); }
  // A copy of the browser's module in the scratch folder, as the build lays it beside its book.
  std::string Copy(const char* Unit, const std::string& As = {}) {
    std::string To = Dir.Path + "/" + (As.empty() ? std::string(Unit) : As);
    fs::copy_file(std::string(KIV_BINARY_DIR) + "/share/kiv/" + Unit, To,
                  fs::copy_options::overwrite_existing);
    return To;
  }
  scratch::TScratchDir Dir{"kivdesigner-test"};
};
}  // namespace

TEST_F(Kivdesigner, TheBrowsersModulesOpenWithTheBookLoadedAndSaveBackByteForByte) {
  std::string Unit3 = Copy("Unit3.txt"), Unit1 = Copy("Unit1.txt"), Unit2 = Copy("Unit2.txt");
  const std::string Before3 = Slurp(Unit3), Before1 = Slurp(Unit1), Before2 = Slurp(Unit2);

  // The bound controls show the book: the account the module stores, its name and balance as
  // kivtool reads them from the same book.
  TRun P = Designer({"--print", Unit3, Unit1, Unit2});
  ASSERT_EQ(P.Code, 0) << P.Err;
  EXPECT_EQ(Said(P.Err), "");
  std::string Book = std::string(KIV_BINARY_DIR) + "/share/kiv/SampleBook.kiv";
  std::string Account = "N61D041C86DD14BA39819563EDAACA0B6.N8A4185707E8D422BB1BC90E669FA22D6";
  TRun Name = Kivtool({"get", Book, Account, "DataName"}), Value = Kivtool({"get", Book, Account, "Value"});
  ASSERT_EQ(Name.Code, 0) << Name.Err;
  ASSERT_EQ(Value.Code, 0) << Value.Err;
  Name.Out.pop_back();
  Value.Out.pop_back();
  for (const std::string& Line :
       {"Form1.KivEdit1: TKivEdit\t" + Name.Out, "Form1.KivText1: TKivText\t" + Value.Out,
        "Form2.KivEdit1: TKivEdit\t" + Name.Out, std::string("Form1.KivTreeView1: TKivTreeView\t")})
    EXPECT_NE(P.Out.find(Line), std::string::npos) << Line << " in\n" << P.Out;
  EXPECT_EQ(P.Out.find("Form1.KivTreeView1: TKivTreeView\t0 nodes"), std::string::npos) << P.Out;
  EXPECT_EQ(P.Out.find("Form1.KivGrid1: TKivGrid\t1 rows"), std::string::npos) << P.Out;

  TRun S = Designer({"--save", Unit3, Unit1, Unit2});
  ASSERT_EQ(S.Code, 0) << S.Err;
  EXPECT_EQ(Said(S.Err), "");
  EXPECT_EQ(Slurp(Unit3), Before3);
  EXPECT_EQ(Slurp(Unit1), Before1);
  EXPECT_EQ(Slurp(Unit2), Before2);
}

// A reference whose target is not open, or not in the book, is kept: the box names it and says
// so, and saving writes it back exactly as it was read.
TEST_F(Kivdesigner, AReferenceThatDoesNotResolveIsKeptAndWrittenBackAsRead) {
  std::string Unit3 = Copy("Unit3.txt", "Missing.txt");
  std::string Text = Slurp(Unit3);
  const std::string Account = "N61D041C86DD14BA39819563EDAACA0B6.N8A4185707E8D422BB1BC90E669FA22D6";
  ASSERT_NE(Text.find(Account), std::string::npos);
  // An account that is not in the book (its owner is), and a group whose owner is not either.
  Text.replace(Text.find(Account), Account.size(), "N61D041C86DD14BA39819563EDAACA0B6.NoSuchAccount");
  Text.replace(Text.find("N667F7495F3984875A3AD7B75AB262302"), 33, "N00000000000000000000000000000000");
  Spit(Unit3, Text);
  // The main form alone: its data module is not open, so none of its selectors resolves.
  std::string Unit1 = Copy("Unit1.txt");
  const std::string Before1 = Slurp(Unit1);

  for (const std::string& File : {Unit3, Unit1}) {
    SCOPED_TRACE(File);
    const std::string Before = Slurp(File);
    TRun S = Designer({"--save", File});
    ASSERT_EQ(S.Code, 0) << S.Err;
    EXPECT_EQ(Slurp(File), Before);
    std::string Box = Said(S.Err);
    EXPECT_NE(Box.find(fs::path(File).filename().string()), std::string::npos) << Box;
    if (File == Unit3) {
      for (const std::string& R :
           {"DataSelector1.Data = N00000000000000000000000000000000.FiscProperty: " + Kept,
            "DataSelector2.Data = N61D041C86DD14BA39819563EDAACA0B6.NoSuchAccount: " + Kept})
        EXPECT_NE(Box.find(R), std::string::npos) << R << " in " << Box;
    } else {
      for (const char* R :
           {"KivTreeView1.DataSelector = DataModule3.DataSelector1", "KivTreeView1.ChildSelector",
            "Panel1.Panel2.KivEdit1.DataSelector", "Panel1.Panel8.KivGrid1.DataSelector"})
        EXPECT_NE(Box.find(std::string(R)), std::string::npos) << R << " in " << Box;
      EXPECT_NE(Box.find(Kept), std::string::npos) << Box;
    }
  }
}

// The book of a data module holds a class of the application's own library: without the library
// the class is unknown and the selector's reference waits (kept); with --library it opens whole.
TEST_F(Kivdesigner, AnApplicationsOwnDataClassesComeWithLibrary) {
  std::string Book = Dir.Path + "/probe.txt";
  Spit(Book,
       "object NA0000000000000000000000000000001: TPluginProbe\n"
       "  DataName = 'top'\n"
       "  object NA0000000000000000000000000000002: TPluginProbe\n"
       "    DataName = 'inner'\n"
       "  end\n"
       "end\n");
  std::string Module = Dir.Path + "/Probe.txt";
  const std::string Text =
      "object DataModule9: TDataModule9\n"
      "  object RootSelector1: TRootSelector\n"
      "    DataFile = '" +
      Book +
      "'\n"
      "    Active = True\n"
      "  end\n"
      "  object DataSelector1: TDataSelector\n"
      "    Data = NA0000000000000000000000000000001.NA0000000000000000000000000000002\n"
      "    ParentSelector = RootSelector1\n"
      "  end\n"
      "end\n";
  Spit(Module, Text);
  TRun Without = Designer({"--save", Module});
  EXPECT_NE(Said(Without.Err).find("TPluginProbe"), std::string::npos) << Without.Err;
  EXPECT_NE(Said(Without.Err).find("DataSelector1.Data = "), std::string::npos) << Without.Err;
  EXPECT_EQ(Slurp(Module), Text);

  TRun With = Designer({"--library", KIV_TEST_RUNTIME_LIBRARY, "--save", Module});
  EXPECT_EQ(With.Code, 0) << With.Err;
  EXPECT_EQ(Said(With.Err), "");
  EXPECT_EQ(Slurp(Module), Text);

  TRun Bad = Designer({"--library", Dir.Path + "/libnothing.so", "--print", Module});
  EXPECT_NE(Said(Bad.Err).find("ﾗｲﾌﾞﾗﾘ " + Dir.Path + "/libnothing.so を読み込めません"), std::string::npos)
      << Bad.Err;
}

TEST_F(Kivdesigner, TheCommandLine) {
  // Without a display: one line, exit 1, whatever the toolkit would do.
  TRun NoDisplay = Designer({}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  EXPECT_EQ(NoDisplay.Code, 1);
  EXPECT_EQ(Said(NoDisplay.Err),
            "kivdesigner: there is no display to open the window on (DISPLAY is not set)\n");
  // Work without a window needs none.
  std::string Unit2 = Copy("Unit2.txt");
  TRun Batch = Designer({"--save", Unit2}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  EXPECT_EQ(Batch.Code, 0) << Batch.Err;

  TRun Help = Designer({"--help"});
  EXPECT_EQ(Help.Code, 0);
  for (const char* Option :
       {"--package FILE", "--library FILE", "--save", "--print", "--play SCRIPT", "--help"})
    EXPECT_NE(Help.Out.find(Option), std::string::npos) << Option;

  struct TCase {
    std::vector<std::string> Args;
    int Code;
    const char* Says;
  };
  const TCase Cases[] = {
      {{"--frobnicate"}, 2, "kivdesigner: --frobnicate: unknown option"},
      {{"--library"}, 2, "kivdesigner: --library: needs a FILE"},
      {{"--save"}, 2, "kivdesigner: --save needs a FORM"},
      {{"--save", "--print", Unit2}, 2, "kivdesigner: --save and --print cannot be given together"},
      {{"--play"}, 2, "kivdesigner: --play: needs a SCRIPT"},
      {{"--print", "--play", "s.kds", Unit2}, 2, "kivdesigner: --print and --play cannot be given together"},
      {{"--print", Dir.Path + "/none.txt"}, 1, "none.txt"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args.front());
    TRun R = Designer(C.Args);
    EXPECT_EQ(R.Code, C.Code);
    EXPECT_NE(Said(R.Err).find(C.Says), std::string::npos) << R.Err;
  }
}

// The controls that keep a book, in a form over the browser's data module: the designer loads them
// from the plug-in's page, binds them to the module's selectors on the book, shows what they read,
// and a form it saved saves back byte for byte and reads the same.
TEST_F(Kivdesigner, TheControlsThatKeepABookShowTheBookAndSaveAsTheyRead) {
  std::string Unit3 = Copy("Unit3.txt");
  std::string Form = Dir.Path + "/BookForm.txt";
  Spit(Form,
       "object BookForm: TBookForm\n"
       "  Width = 720\n"
       "  Height = 480\n"
       "  object KivEditGrid1: TKivEditGrid\n"
       "    Width = 400\n"
       "    ColCount = 2\n"
       "    FixedCols = 0\n"
       "    DataSelector = DataModule3.DataSelector2\n"
       "    ColSections = <\n"
       "      item\n"
       "        PropertyName = 'Slip.Summary'\n"
       "        Title = '摘要'\n"
       "        ReadOnly = True\n"
       "      end\n"
       "      item\n"
       "        PropertyName = 'V'\n"
       "        Title = '金額'\n"
       "      end>\n"
       "  end\n"
       "  object KivLookup1: TKivLookup\n"
       "    Left = 420\n"
       "    DataSelector = DataModule3.DataSelector2\n"
       "    ListSelector = DataModule3.DataSelector1\n"
       "  end\n"
       "  object KivDateEdit1: TKivDateEdit\n"
       "    Left = 420\n"
       "    Top = 40\n"
       "    DataSelector = DataModule3.DataSelector2\n"
       "    PropertyName = 'Date'\n"
       "  end\n"
       "  object KivNavigator1: TKivNavigator\n"
       "    Top = 200\n"
       "    DataSelector = DataModule3.DataSelector2\n"
       "    VisibleButtons = [nbPrior, nbNext]\n"
       "  end\n"
       "  object KivCheckBox1: TKivCheckBox\n"
       "    Left = 420\n"
       "    Top = 80\n"
       "    Caption = '固定'\n"
       "    DataSelector = DataModule3.DataSelector2\n"
       "    PropertyName = 'Fixed'\n"
       "  end\n"
       "  object KivMemo1: TKivMemo\n"
       "    Left = 420\n"
       "    Top = 110\n"
       "    DataSelector = DataModule3.DataSelector2\n"
       "    PropertyName = 'DataName'\n"
       "  end\n"
       "  object KivChart1: TKivChart\n"
       "    Top = 240\n"
       "    DataSelector = DataModule3.DataSelector1\n"
       "    LabelName = 'DataName'\n"
       "    PropertyName = 'Value'\n"
       "    Series = [kcBalance, kcDebit]\n"
       "  end\n"
       "end\n");
  std::string Book = std::string(KIV_BINARY_DIR) + "/share/kiv/SampleBook.kiv";
  std::string Account = "N61D041C86DD14BA39819563EDAACA0B6.N8A4185707E8D422BB1BC90E669FA22D6";
  TRun Name = Kivtool({"get", Book, Account, "DataName"}), Date = Kivtool({"get", Book, Account, "Date"});
  ASSERT_EQ(Name.Code, 0) << Name.Err;
  Name.Out.pop_back();
  Date.Out.pop_back();

  TRun P = Designer({"--print", Unit3, Form});
  ASSERT_EQ(P.Code, 0) << P.Err;
  EXPECT_EQ(Said(P.Err), "");
  for (const std::string& Line :
       {"BookForm.KivMemo1: TKivMemo\t" + Name.Out, "BookForm.KivDateEdit1: TKivDateEdit\t" + Date.Out,
        std::string("BookForm.KivCheckBox1: TKivCheckBox\t固定"),
        std::string("BookForm.KivLookup1: TKivLookup\n"),
        std::string("BookForm.KivNavigator1: TKivNavigator\n"),
        std::string("BookForm.KivChart1: TKivChart\n")})
    EXPECT_NE(P.Out.find(Line), std::string::npos) << Line << " in\n" << P.Out;
  // Every child of the account while designing (no filter runs), not the two rows of no object.
  EXPECT_EQ(P.Out.find("BookForm.KivEditGrid1: TKivEditGrid\t2 rows"), std::string::npos) << P.Out;
  EXPECT_NE(P.Out.find("BookForm.KivEditGrid1: TKivEditGrid\t"), std::string::npos) << P.Out;

  TRun S = Designer({"--save", Unit3, Form});
  ASSERT_EQ(S.Code, 0) << S.Err;
  const std::string Saved = Slurp(Form);
  for (const char* Kept :
       {"ReadOnly = True", "VisibleButtons = [nbPrior, nbNext]", "Series = [kcBalance, kcDebit]",
        "ListSelector = DataModule3.DataSelector1", "LabelName = 'DataName'"})
    EXPECT_NE(Saved.find(Kept), std::string::npos) << Kept << " in\n" << Saved;
  TRun Again = Designer({"--save", Unit3, Form});
  ASSERT_EQ(Again.Code, 0) << Again.Err;
  EXPECT_EQ(Slurp(Form), Saved);
  TRun Read = Designer({"--print", Unit3, Form});
  EXPECT_EQ(Read.Out, P.Out);
}
