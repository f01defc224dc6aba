// The designer on kivbooks' stored modules: the data module and every form open together (the
// forms' references into the module resolve) and an unchanged save gives each back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "designer/DesignerWindow.h"
#include "designer/Packages.h"
#include "tests/designer_app/PackageSessionTest.h"
#include "tests/support/ScratchFiles.h"
#include "tests/ui/UiFixture.h"

namespace fs = std::filesystem;

namespace {
using scratch::Slurp;
}  // namespace

class BooksModulesTest : public PackageSessionTest {
 protected:
  void SetUp() override {
    PackageSessionTest::SetUp();
    if (HasFatalFailure()) return;
    Dir = fs::temp_directory_path() / ("kivdesigner-books-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    Application->CreateForm(W);
    W->SetBounds(0, 0, 1240, 700);
    UiTest::ShowForm(W);
  }
  void TearDown() override {
    BoxAnswer = mrNo;
    if (W) W->Destroy();
    fs::remove_all(Dir);
    UiTestBase::TearDown();
  }
  TDesignerWindow* W = nullptr;
  fs::path Dir;
};

TEST_F(BooksModulesTest, KivbooksModulesSaveBackUnchangedByteForByte) {
  // The data module first, as the program creates it.
  for (const char* Name :
       {"BooksData", "MainForm", "SlipForm", "ReportForm", "NewBookForm", "AccountForm", "LedgerForm"}) {
    SCOPED_TRACE(Name);
    fs::path P = Dir / (std::string(Name) + ".txt");
    fs::copy_file(fs::path(KIV_BOOKS_DIR) / (std::string(Name) + ".txt"), P);
    std::string Before = Slurp(P);
    TFormDesigner* D = W->OpenModule(P.string());
    ASSERT_TRUE(D);
    if (std::string(Name) == "SlipForm") SaveUiImage(W, "designer-kivbooks-slip");
    W->SaveModule(D);
    std::string After = Slurp(P);
    EXPECT_EQ(After, Before);
    if (After != Before) {
      // What the designer wrote, to compare with the stored form.
      fs::create_directories(fs::path(KIV_BINARY_DIR) / "books-forms");
      fs::copy_file(P, fs::path(KIV_BINARY_DIR) / "books-forms" / P.filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}
