// Opening and saving modules: what was stored comes back byte for byte, in the form and encoding
// it was stored in, with the handlers it names and the references into other open modules.
#include "designer/Module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"
#include "platform/ui/BasicControls.h"
#include "sample/Unit1.h"
#include "sample/Unit3.h"
#include "tests/support/ScratchFiles.h"
#include "tests/ui/UiFixture.h"

namespace fs = std::filesystem;

namespace {
using scratch::Slurp;
using scratch::Spit;

// A form of standard controls with handlers, a nested font and Japanese text.
const char* const SmallForm =
    "object Form7: TForm7\n"
    "  Left = 10\n"
    "  Top = 20\n"
    "  Width = 300\n"
    "  Height = 200\n"
    "  Caption = '小さな画面'\n"
    "  Font.Charset = SHIFTJIS_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -15\n"
    "  Font.Name = 'ＭＳ Ｐゴシック'\n"
    "  Font.Style = []\n"
    "  OnCreate = FormCreate\n"
    "  PixelsPerInch = 96\n"
    "  TextHeight = 15\n"
    "  object Panel1: TPanel\n"
    "    Left = 0\n"
    "    Top = 0\n"
    "    Width = 292\n"
    "    Height = 41\n"
    "    Align = alTop\n"
    "    TabOrder = 0\n"
    "    object Button1: TButton\n"
    "      Left = 8\n"
    "      Top = 8\n"
    "      Width = 75\n"
    "      Height = 25\n"
    "      Caption = '押す'\n"
    "      TabOrder = 0\n"
    "      OnClick = Button1Click\n"
    "    end\n"
    "  end\n"
    "end\n";
}  // namespace

class ModuleTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    Dir = fs::temp_directory_path() / ("kivdesigner-module-" + std::to_string(getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    fs::remove_all(Dir);
    UiTestBase::TearDown();
  }
  // The form written by the window layer itself, so that the fixture is what a save writes.
  std::string Canonical(const char* Text) {
    std::vector<String> W;
    fs::path P = Dir / "canonical.txt";
    Spit(P, Text);
    auto M = TDesignModule::Open(P.string(), W);
    return M->Text();
  }
  fs::path Dir;
};

TEST_F(ModuleTest, OpenedAndSavedUnchangedIsByteIdenticalInEachStoredForm) {
  String Book = String(KIV_BINARY_DIR) + "/share/kiv/SampleBook.kiv";
  std::string Small = Canonical(SmallForm);
  ASSERT_NE(Small.find("OnClick = Button1Click"), std::string::npos) << Small;
  struct TCase {
    const char* Name;
    std::string Bytes;
    TModuleFormat Format;
  };
  const TCase Cases[] = {
      {"Unit3.txt", std::string(WithDataFile(Unit3FormText, Book)), mfTextUtf8},  // ASCII
      {"small-utf8.txt", Small, mfTextUtf8},
      {"small-cp932.txt", Cp932Encode(Small), mfTextCp932},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::path In = Dir / C.Name, Out = Dir / (std::string("saved-") + C.Name);
    Spit(In, C.Bytes);
    std::vector<String> Warnings;
    auto M = TDesignModule::Open(In.string(), Warnings);
    EXPECT_TRUE(Warnings.empty()) << Warnings.front();
    EXPECT_EQ(M->Format(), C.Format);
    EXPECT_TRUE(M->Root()->InState(csDesigning));
    M->Save(Out.string());
    EXPECT_EQ(Slurp(Out), C.Bytes);
  }
}

// A module in ASCII that gets Japanese text is saved in UTF-8, as the stored forms are kept (an
// application that embeds it reads it so); one in CP932 stays CP932; a new one is UTF-8. The window
// layer's reader of stored forms takes either.
TEST_F(ModuleTest, AnAsciiOrNewModuleIsSavedAsUtf8AndACp932OneStaysSo) {
  std::vector<String> W;
  std::string Ascii = Canonical("object Form3: TForm3\n  Caption = 'Form3'\nend\n");
  fs::path A = Dir / "ascii.txt", C = Dir / "cp932.txt";
  Spit(A, Ascii);
  Spit(C, Cp932Encode(Canonical("object Form4: TForm4\n  Caption = '画面'\nend\n")));
  for (const auto& [File, Utf8] : {std::pair{A, true}, std::pair{C, false}}) {
    SCOPED_TRACE(File.filename().string());
    auto M = TDesignModule::Open(File.string(), W);
    DynCast<TCustomForm>(M->Root())->SetCaption("勘定科目の一覧");
    M->Save();
    std::string Saved = Slurp(File);
    EXPECT_EQ(Saved.find("勘定科目の一覧") != std::string::npos, Utf8);
    EXPECT_EQ(Saved.find(Cp932Encode("勘定科目の一覧")) != std::string::npos, !Utf8);
    // Read as the application reads its embedded forms, whichever the bytes are.
    auto* F = new TForm(nullptr);
    EXPECT_NO_THROW(ReadComponentText(F, Saved, false, File.filename().string()));
    EXPECT_EQ(F->Caption(), "勘定科目の一覧");
    F->Destroy();
  }
  EXPECT_EQ(TDesignModule::Create("TForm9", "Form9", true)->Format(), mfTextUtf8);
}

TEST_F(ModuleTest, ResourceFormOpensAndSavesAsTextOrResourceByName) {
  std::vector<String> W;
  fs::path Txt = Dir / "small.txt", Res = Dir / "small.dfm", Back = Dir / "back.txt";
  Spit(Txt, Cp932Encode(Canonical(SmallForm)));
  auto M = TDesignModule::Open(Txt.string(), W);
  M->Save(Res.string());
  ASSERT_EQ(uint8_t(Slurp(Res)[0]), 0xFF);

  auto R = TDesignModule::Open(Res.string(), W);
  EXPECT_EQ(R->Format(), mfResource);
  EXPECT_EQ(R->Root()->ClassName(), "TForm7");
  EXPECT_EQ(R->Text(), M->Text());
  // The resource form keeps no line ends: the text form gets the writer's own.
  R->Save(Back.string());
  EXPECT_EQ(Slurp(Back), Cp932Encode(M->Text()));
  EXPECT_NE(Slurp(Back).find("\r\n"), std::string::npos);
}

// A reference whose module is not open waits: the inspector shows the name it waits for, the text
// and the resource form keep it, and setting the property in its place drops it.
TEST_F(ModuleTest, AReferenceThatWaitsIsKeptInEachFormUntilThePropertyIsSet) {
  std::vector<String> W;
  fs::path Txt = Dir / "Unit1.txt", Res = Dir / "Unit1.dfm", Back = Dir / "back.txt";
  Spit(Txt, Unit1FormText);
  auto M = TDesignModule::Open(Txt.string(), W);
  EXPECT_EQ(W.size(), 5u);
  M->Save(Res.string());
  W.clear();
  auto R = TDesignModule::Open(Res.string(), W);
  EXPECT_EQ(W.size(), 5u);
  R->Save(Back.string());
  EXPECT_EQ(Slurp(Back), Cp932Encode(M->Text()));
  EXPECT_NE(Slurp(Back).find("DataSelector = DataModule3.DataSelector2"), std::string::npos);

  TComponent* Edit = M->Root()->FindComponent("KivEdit1");
  ASSERT_TRUE(Edit);
  TModuleDesigner D(M.get());
  auto E = CreatePropertyEditor(&D, Edit, GetPropInfo(Edit, "DataSelector"));
  EXPECT_EQ(E->GetValue(), "DataModule3.DataSelector2");
  E->SetValue("");
  EXPECT_EQ(E->GetValue(), "");
  String Text = M->Text();
  EXPECT_NE(Text.find("KivText1: TKivText"), String::npos);
  size_t At = Text.find("object KivEdit1");
  EXPECT_EQ(Text.substr(At, Text.find("end", At) - At).find("DataSelector"), String::npos) << Text;
}

TEST_F(ModuleTest, HandlersAreKeptByNameAndNewOnesAreMadeByTheDesigner) {
  std::vector<String> W;
  fs::path P = Dir / "small.txt";
  Spit(P, Canonical(SmallForm));
  auto M = TDesignModule::Open(P.string(), W);
  auto* B =
      DynCast<TButton>(M->Root()->FindComponent("Panel1") ? M->Root()->FindComponent("Button1") : nullptr);
  ASSERT_TRUE(B);
  // A designed button does nothing when its handler is only a name.
  B->Click();
  TModuleDesigner D(M.get());
  auto E = CreatePropertyEditor(&D, B, GetPropInfo(B, "OnClick"));
  EXPECT_EQ(E->GetValue(), "Button1Click");
  E->SetValue("Button1Pressed");
  EXPECT_THROW(E->SetValue("1bad"), EPropertyError);
  EXPECT_EQ(E->GetValue(), "Button1Pressed");
  String Text = M->Text();
  EXPECT_NE(Text.find("OnClick = Button1Pressed"), String::npos) << Text;
  EXPECT_NE(Text.find("OnCreate = FormCreate"), String::npos) << Text;
}

TEST_F(ModuleTest, FormReferencesIntoAnOpenDataModuleResolveAndSurviveItsUndo) {
  String Book = String(KIV_BINARY_DIR) + "/share/kiv/SampleBook.kiv";
  std::vector<String> W;
  fs::path DmFile = Dir / "Unit3.txt";
  Spit(DmFile, WithDataFile(Unit3FormText, Book));
  auto Dm = TDesignModule::Open(DmFile.string(), W);
  TComponent* Sel2 = Dm->Root()->FindComponent("DataSelector2");
  ASSERT_TRUE(Sel2);
  // The book is loaded while designing: the stored references name objects that exist.
  TComponent* Sel1 = Dm->Root()->FindComponent("DataSelector1");
  ASSERT_TRUE(GetObjectProp(Sel1, GetPropInfo(Sel1, "Data")));

  std::string Before = Dm->Text();
  Dm->Checkpoint();
  Sel2->SetTag(5);
  EXPECT_NE(Dm->Text(), Before);
  Dm->Undo(W);
  EXPECT_EQ(Dm->Text(), Before);
  EXPECT_TRUE(W.empty()) << W.front();
}

TEST_F(ModuleTest, NotAStoredFormIsRefusedAndLeavesNothingOpen) {
  std::vector<String> W;
  const std::pair<const char*, std::string> Cases[] = {
      {"empty.txt", ""},
      {"words.txt", "hello there\n"},
      {"cut.txt", "object Form1: TForm1\n  Left = \n"},
      {"cut.dfm", std::string("\xff\x0a\x00", 3)},
  };
  for (const auto& [Name, Bytes] : Cases) {
    SCOPED_TRACE(Name);
    Spit(Dir / Name, Bytes);
    EXPECT_THROW(TDesignModule::Open((Dir / Name).string(), W), Exception);
    EXPECT_EQ(FindGlobalComponent("Form1"), nullptr);
  }
  EXPECT_THROW(TDesignModule::Open((Dir / "missing.txt").string(), W), Exception);
}
