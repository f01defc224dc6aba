// The data file and data object editors: what they offer, their dialogs seen through the seams a
// test answers for the user, and the errors they raise before any dialog opens.
#include "design/KivReg.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "tests/design/DesignFixture.h"

using namespace designtest;

namespace {

// Answers the file dialog for the user and remembers what it was shown.
struct TFileDialogAnswer {
  bool Confirm = true;
  String Choose;
  String Filter, StartedOn;
  TComponent* Owner = nullptr;
  int Shown = 0;
  TFileDialogAnswer() {
    TOpenDialog::ExecuteHook = [this](TOpenDialog& D) {
      ++Shown;
      Filter = D.Filter();
      StartedOn = D.FileName();
      Owner = D.Owner();
      if (Confirm) D.SetFileName(Choose);
      return Confirm;
    };
  }
  ~TFileDialogAnswer() { TOpenDialog::ExecuteHook = nullptr; }
};

TEST(DataFileProperty, AConfirmedChoiceLoadsTheFileAndSetsTheText) {
  TDesignedModule M;
  M.Root->SetActive(false);
  M.Root->SetDataFile("old.kiv");
  auto Editor = M.Editor(M.Root, "DataFile");
  ASSERT_EQ(Editor->ClassName(), "TDataFileProperty");
  EXPECT_EQ(Editor->GetAttributes(), TPropertyAttributes{paDialog});
  EXPECT_EQ(Editor->GetValue(), "old.kiv");  // typed by hand as any text

  int Owned = Application->GetComponentCount();
  TFileDialogAnswer Answer;
  Answer.Choose = SampleBook();
  Editor->Edit();
  EXPECT_EQ(Answer.Filter, KivRegMsg::DataFileFilter);
  EXPECT_EQ(Answer.StartedOn, "old.kiv");
  EXPECT_EQ(Answer.Owner, Application);
  ASSERT_NE(M.Root->Data(), nullptr);
  EXPECT_TRUE(M.Root->Data()->Is<TAccountBook>());
  EXPECT_EQ(M.Root->DataFile(), SampleBook());
  EXPECT_EQ(M.Designer.ModifiedCount(), 1);
  EXPECT_EQ(Application->GetComponentCount(), Owned) << "the dialog is freed";
}

// The real dialog, as a person sees it: the stored entry first, matching its extensions in any
// letter case, then the books, the text form and all files; it starts on the entry that lists the
// file DataFile names.
TEST(DataFileProperty, TheChooserListsTheProjectsFilesInAnyLetterCase) {
  scratch::TScratchDir Dir("kiv-design-chooser");
  for (const char* Name : {"a.KIV1", "b.kiv1", "c.dfm", "D.DFM", "book.kiv", "book.txt", "notes.md"})
    scratch::Spit(Dir.Path + "/" + Name, "");
  TDesignedModule M;
  M.Root->SetActive(false);
  M.Root->SetDataFile(Dir.Path + "/book.kiv");
  auto Editor = M.Editor(M.Root, "DataFile");
  using TNames = std::vector<String>;
  TNames Filters, Started;
  std::vector<TNames> Listed;
  UiTest::Later([&] {
    Filters = UiTest::FileDialogFilters();
    Started = UiTest::FileDialogFiles();
    for (int I = 0; I < int(Filters.size()); ++I) {
      UiTest::ChooseFileDialogFilter(I);
      Listed.push_back(UiTest::FileDialogFiles());
    }
    UiTest::CancelFileDialog();
  });
  Editor->Edit();
  ASSERT_EQ(Filters.size(), 4u);
  EXPECT_EQ(Filters[0], "Data object files (*.KIV1 *.DFM)");
  EXPECT_EQ(Started, (TNames{"book.kiv"}));
  ASSERT_EQ(Listed.size(), 4u);
  EXPECT_EQ(Listed[0], (TNames{"D.DFM", "a.KIV1", "b.kiv1", "c.dfm"}));
  EXPECT_EQ(Listed[1], (TNames{"book.kiv"}));
  EXPECT_EQ(Listed[2], (TNames{"book.txt"}));
  EXPECT_EQ(Listed[3], (TNames{"D.DFM", "a.KIV1", "b.kiv1", "book.kiv", "book.txt", "c.dfm", "notes.md"}));
  EXPECT_EQ(M.Root->DataFile(), Dir.Path + "/book.kiv") << "cancelled";
  // The entry a name is listed under, ignoring case.
  struct TCase {
    const char* Name;
    int32_t Index;
  } Cases[] = {{"x.KIV1", 1}, {"x.Dfm", 1}, {"/a/b/x.KIV", 2}, {"x.TXT", 3}, {"x.bin", 4}, {"", 0}};
  for (const TCase& C : Cases) EXPECT_EQ(FilterIndexOf(KivRegMsg::DataFileFilter, C.Name), C.Index) << C.Name;
}

TEST(DataFileProperty, CancellingChangesNothingAndAFileThatFailsLeavesTheText) {
  TDesignedModule M;
  TDataObject* Loaded = M.Book();
  auto Editor = M.Editor(M.Root, "DataFile");
  int Owned = Application->GetComponentCount();
  {
    TFileDialogAnswer Answer;
    Answer.Confirm = false;
    Editor->Edit();
    EXPECT_EQ(Answer.Shown, 1);
  }
  EXPECT_EQ(M.Root->Data(), Loaded);
  EXPECT_EQ(M.Root->DataFile(), SampleBook());
  EXPECT_EQ(M.Designer.ModifiedCount(), 0);

  scratch::TScratchDir Dir("kiv-design-bad");
  std::string Bad = Dir.Path + "/bad.kiv";
  scratch::Spit(Bad, "this is no data file");
  TFileDialogAnswer Answer;
  Answer.Choose = Bad;
  EXPECT_THROW(Editor->Edit(), Exception);
  EXPECT_EQ(M.Root->DataFile(), SampleBook()) << "the text is not set";
  EXPECT_EQ(M.Designer.ModifiedCount(), 0);
  EXPECT_EQ(Application->GetComponentCount(), Owned) << "the dialog is freed after the error too";

  // A file that is not there is told of, and the text keeps naming the file loaded before.
  M.Root->LoadFromFile(SampleBook());
  std::vector<String> Told;
  MessageBoxHook = [&](const TMessageBoxRequest& R) {
    Told.push_back(R.Text);
    return mrOk;
  };
  Answer.Choose = Dir.Path + "/missing.kiv";
  Editor->Edit();
  MessageBoxHook = nullptr;
  EXPECT_EQ(Told, std::vector<String>{"ファイルが見つかりません:" + Answer.Choose});
  EXPECT_EQ(M.Root->DataFile(), SampleBook());
  ASSERT_NE(M.Root->Data(), nullptr);
  EXPECT_EQ(M.Designer.ModifiedCount(), 0);
}

TEST(DataObjectProperty, ADialogOnlyAndASelectorWithoutParentIsRefusedBeforeIt) {
  TDesignedModule M;
  auto Editor = M.Editor(M.Selector, "Data");
  ASSERT_EQ(Editor->ClassName(), "TDataObjectProperty");
  EXPECT_EQ(Editor->GetAttributes(), TPropertyAttributes{paDialog});

  // The value shows and is typed by name, as any component reference.
  TDataObject* Slip = FindData(M.Book(), [](TDataObject* D) { return D->Is<TSlip>(); });
  Editor->SetValue(Slip->Owner()->Name() + "." + Slip->Name());
  EXPECT_EQ(M.Selector->Data(), Slip);
  EXPECT_EQ(Editor->GetValue(), Slip->Owner()->Name() + "." + Slip->Name());

  auto* Orphan = new TDataSelector(M.Module);
  auto Lonely = M.Editor(Orphan, "Data");
  int Owned = Application->GetComponentCount();
  try {
    Lonely->Edit();
    ADD_FAILURE() << "no error";
  } catch (const EKivComponentError& E) {
    EXPECT_EQ(E.Message(), "Parentを設定して下さい");
  }
  EXPECT_EQ(Orphan->Data(), nullptr);
  EXPECT_EQ(Application->GetComponentCount(), Owned) << "no dialog was made";
}

}  // namespace
