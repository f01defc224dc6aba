// The main window's commands: the book's file, undo, the slips, the accounts and the reports.
#include "books/MainForm.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "books/BooksData.h"
#include "books/DialogForms.h"
#include "books/LedgerForm.h"
#include "books/ReportForm.h"
#include "books/Reports.h"
#include "books/SlipForm.h"
#include "platform/streams/Streams.h"
#include "platform/ui/Dialogs.h"

// Turns the main window's menu items, buttons and edits into calls on the data module, and keeps
// the captions and enabled states in step with it. Setup binds the events of the history and the
// account tree, after which UpdateState runs when either reports a change, and again after
// commands that change the book. The menu commands that would drop the open book ask
// ConfirmDiscard before they call NewBook or OpenFile. OpenFile and SaveFile show errors
// themselves and answer whether they succeeded. FRecent holds the recent files; a change to it is
// written to disk and the menu made again.
TBooksMainForm* BooksMainForm = nullptr;

TClass TBooksMainForm::StaticClass() {
  // Built once, on the first call, and shared afterwards. A control or handler added to the class
  // needs its line here to be known by name.
  static const TClassInfo Info =
      TClassBuilder<TBooksMainForm>()
          .Field("MainMenu1", &TBooksMainForm::MainMenu1)
          .Field("FileMenu", &TBooksMainForm::FileMenu)
          .Field("NewItem", &TBooksMainForm::NewItem)
          .Field("OpenItem", &TBooksMainForm::OpenItem)
          .Field("RecentItem", &TBooksMainForm::RecentItem)
          .Field("SaveItem", &TBooksMainForm::SaveItem)
          .Field("SaveAsItem", &TBooksMainForm::SaveAsItem)
          .Field("ExitItem", &TBooksMainForm::ExitItem)
          .Field("EditMenu", &TBooksMainForm::EditMenu)
          .Field("UndoItem", &TBooksMainForm::UndoItem)
          .Field("RedoItem", &TBooksMainForm::RedoItem)
          .Field("SlipMenu", &TBooksMainForm::SlipMenu)
          .Field("NewSlipItem", &TBooksMainForm::NewSlipItem)
          .Field("EditSlipItem", &TBooksMainForm::EditSlipItem)
          .Field("CopySlipItem", &TBooksMainForm::CopySlipItem)
          .Field("DeleteSlipItem", &TBooksMainForm::DeleteSlipItem)
          .Field("FindSlipItem", &TBooksMainForm::FindSlipItem)
          .Field("AccountMenu", &TBooksMainForm::AccountMenu)
          .Field("AddAccountItem", &TBooksMainForm::AddAccountItem)
          .Field("DeleteAccountItem", &TBooksMainForm::DeleteAccountItem)
          .Field("N1", &TBooksMainForm::N1)
          .Field("N2", &TBooksMainForm::N2)
          .Field("N3", &TBooksMainForm::N3)
          .Field("ReportMenu", &TBooksMainForm::ReportMenu)
          .Field("TrialBalanceItem", &TBooksMainForm::TrialBalanceItem)
          .Field("ProfitLossItem", &TBooksMainForm::ProfitLossItem)
          .Field("BalanceSheetItem", &TBooksMainForm::BalanceSheetItem)
          .Field("DepreciationItem", &TBooksMainForm::DepreciationItem)
          .Field("N4", &TBooksMainForm::N4)
          .Field("LedgerItem", &TBooksMainForm::LedgerItem)
          .Field("AccountTree", &TBooksMainForm::AccountTree)
          .Field("RightPanel", &TBooksMainForm::RightPanel)
          .Field("AccountPanel", &TBooksMainForm::AccountPanel)
          .Field("DeprecPanel", &TBooksMainForm::DeprecPanel)
          .Field("JournalPanel", &TBooksMainForm::JournalPanel)
          .Field("JournalBar", &TBooksMainForm::JournalBar)
          .Field("NameEdit", &TBooksMainForm::NameEdit)
          .Field("CodeEdit", &TBooksMainForm::CodeEdit)
          .Field("DurableEdit", &TBooksMainForm::DurableEdit)
          .Field("OccEdit", &TBooksMainForm::OccEdit)
          .Field("CarriedEdit", &TBooksMainForm::CarriedEdit)
          .Field("AcValueEdit", &TBooksMainForm::AcValueEdit)
          .Field("BalanceText", &TBooksMainForm::BalanceText)
          .Field("ExplainText", &TBooksMainForm::ExplainText)
          .Field("DeprecText", &TBooksMainForm::DeprecText)
          .Field("AcquiredEdit", &TBooksMainForm::AcquiredEdit)
          .Field("LedgerGrid", &TBooksMainForm::LedgerGrid)
          .Field("JournalGrid", &TBooksMainForm::JournalGrid)
          .Field("MonthEdit", &TBooksMainForm::MonthEdit)
          .Field("FindEdit", &TBooksMainForm::FindEdit)
          .Field("NewSlipButton", &TBooksMainForm::NewSlipButton)
          .Field("EditSlipButton", &TBooksMainForm::EditSlipButton)
          .Field("DeleteSlipButton", &TBooksMainForm::DeleteSlipButton)
          .Method("NewItemClick", &TBooksMainForm::NewItemClick)
          .Method("OpenItemClick", &TBooksMainForm::OpenItemClick)
          .Method("SaveItemClick", &TBooksMainForm::SaveItemClick)
          .Method("SaveAsItemClick", &TBooksMainForm::SaveAsItemClick)
          .Method("ExitItemClick", &TBooksMainForm::ExitItemClick)
          .Method("UndoItemClick", &TBooksMainForm::UndoItemClick)
          .Method("RedoItemClick", &TBooksMainForm::RedoItemClick)
          .Method("NewSlipItemClick", &TBooksMainForm::NewSlipItemClick)
          .Method("EditSlipItemClick", &TBooksMainForm::EditSlipItemClick)
          .Method("CopySlipItemClick", &TBooksMainForm::CopySlipItemClick)
          .Method("DeleteSlipItemClick", &TBooksMainForm::DeleteSlipItemClick)
          .Method("FindSlipItemClick", &TBooksMainForm::FindSlipItemClick)
          .Method("AddAccountItemClick", &TBooksMainForm::AddAccountItemClick)
          .Method("DeleteAccountItemClick", &TBooksMainForm::DeleteAccountItemClick)
          .Method("ReportItemClick", &TBooksMainForm::ReportItemClick)
          .Method("LedgerItemClick", &TBooksMainForm::LedgerItemClick)
          .Method("FilterChange", &TBooksMainForm::FilterChange)
          .Method("FormCloseQuery", &TBooksMainForm::FormCloseQuery)
          .Method("HistoryChanged", &TBooksMainForm::HistoryChanged)
          .Method("RecentClick", &TBooksMainForm::RecentClick)
          .Method("AccountChanged", &TBooksMainForm::AccountChanged)
          .Build();
  return &Info;
}

namespace {
// Captions and patterns alternate between the bars, and semicolons part the patterns of one entry:
// two entries here, the second taking every file.
const char* BookFilter = "帳簿ファイル (*.kiv;*.txt)|*.kiv;*.txt|すべてのファイル (*)|*";
// LoadRecent and AddRecent both hold to this limit, which also keeps the numbers leading the
// menu's captions to one digit.
constexpr size_t MaxRecent = 8;

// Where the recent files are kept: the user's configuration folder.
String RecentFile() {
  // XDG_CONFIG_HOME is used when it is set and not empty, otherwise .config below HOME: a HOME of
  // /home/u gives /home/u/.config/kivbooks/recent. With neither, the path is empty, and LoadRecent
  // and SaveRecent then do nothing.
  const char* Config = std::getenv("XDG_CONFIG_HOME");
  String Dir;
  if (Config && *Config)
    Dir = Config;
  else if (const char* Home = std::getenv("HOME"); Home && *Home)
    Dir = String(Home) + "/.config";
  else
    return {};
  return Dir + "/kivbooks/recent";
}
}  // namespace

void TBooksMainForm::Destroy() {
  // The history belongs to the data module, which can outlive this form; a handler left bound
  // would be called on a destroyed object. The test on Data leaves alone a handler that some other
  // object has bound since.
  if (BooksData && BooksData->History().OnChange.Data() == this)
    BooksData->History().OnChange = TNotifyEvent();
  if (BooksMainForm == this) BooksMainForm = nullptr;
  TForm::Destroy();
}

void TBooksMainForm::Setup() {
  // BooksData and the form's controls have to exist by now, as they are used here without a test.
  BooksData->History().OnChange = TNotifyEvent::Bind<&TBooksMainForm::HistoryChanged>(this);
  AccountTree->OnChange = TTVChangedEvent::Bind<&TBooksMainForm::AccountChanged>(this);
  AccountTree->OnGetText = TKivTreeView::TGetNodeTextEvent::Bind<&TBooksMainForm::AccountTreeGetText>(this);
  AccountTree->UpdateTree();  // the nodes made as the form was read take the texts too
  LoadRecent();
  RebuildRecentMenu();
  UpdateState();
}

void TBooksMainForm::HistoryChanged(TObject*) {
  UpdateState();
}

void TBooksMainForm::AccountTreeGetText(TObject*, TDataObject* Obj, String& Text) {
  // Text arrives with the node's own text and is added to: code 101 and text 現金 become "101 現金",
  // then two spaces and the balance. Without a code the front part is left out.
  auto* S = DynCast<TFiscSubject>(Obj);
  if (!S || DynCast<TFiscLedger>(Obj)) return;  // the ledger's debits and credits are even
  if (!S->Code().empty()) Text = S->Code() + " " + Text;
  Text += "  " + ShownAmount(S->GetValue());
}

void TBooksMainForm::AccountChanged(TObject*, TTreeNode*) {
  UpdateState();
}

void TBooksMainForm::UpdateState() {
  // Everything below is worked out anew from the data module and the selection, so the method can
  // be called after any change, and more than once, without harm.
  bool HasBook = BooksData->Book() != nullptr;
  bool Editable = HasBook && !BooksData->ReadOnly();
  String Name =
      BooksData->FileName().empty() ? String(BooksMsg::Untitled) : ExtractFileName(BooksData->FileName());
  // A changed book a.kiv that is read-only ends up as "*a.kiv（読み取り専用） - kivbooks"; without a book
  // the caption is the program's name alone.
  String Title = HasBook ? (BooksData->Modified() ? "*" : "") + Name : String();
  if (HasBook && BooksData->ReadOnly()) Title += BooksMsg::ReadOnlyMark;
  SetCaption(Title.empty() ? String(BooksMsg::Title) : Title + " - " + BooksMsg::Title);
  TDataHistory& H = BooksData->History();
  UndoItem->SetEnabled(Editable && H.CanUndo());
  RedoItem->SetEnabled(Editable && H.CanRedo());
  SaveItem->SetEnabled(Editable);
  // An open book is enough here: a read-only one cannot go through SaveItem, but it can be written
  // through the file dialog.
  SaveAsItem->SetEnabled(HasBook);
  for (TMenuItem* I :
       {NewSlipItem, EditSlipItem, CopySlipItem, DeleteSlipItem, AddAccountItem, DeleteAccountItem})
    I->SetEnabled(Editable);
  for (TMenuItem* I :
       {FindSlipItem, TrialBalanceItem, ProfitLossItem, BalanceSheetItem, DepreciationItem, LedgerItem})
    I->SetEnabled(HasBook);
  for (TButton* B : {NewSlipButton, EditSlipButton, DeleteSlipButton}) B->SetEnabled(Editable);
  for (TKivEdit* E : {NameEdit, CodeEdit, static_cast<TKivEdit*>(CarriedEdit),
                      static_cast<TKivEdit*>(AcValueEdit), DurableEdit, OccEdit})
    E->SetReadOnly(!Editable);
  // The depreciation of an asset shows only for a depreciable asset.
  TDataObject* Account = BooksData->AccountSelector->Data();
  // With no account picked the property is not read and the panel is hidden, as it is when the
  // property's text is empty.
  DeprecPanel->SetVisible(Account && !GetPropertyText(Account, "Deprec.Durable").empty());
  AcquiredEdit->SetEnabled(Editable);
  // A hidden ledger window is passed over; LedgerItemClick reads it again before showing it.
  if (LedgerForm && LedgerForm->Visible()) LedgerForm->Refresh();
}

// --- Files ------------------------------------------------------------------------------------
bool TBooksMainForm::ConfirmDiscard() {
  // True tells the caller that the book may be dropped: there was nothing to lose, it was saved,
  // or the user gave the changes up. Cancel and a failed save answer false, and the caller must
  // then stop.
  if (!BooksData->Book() || !BooksData->Modified()) return true;
  String Name =
      BooksData->FileName().empty() ? String(BooksMsg::Untitled) : ExtractFileName(BooksData->FileName());
  switch (MessageDlg(Name + BooksMsg::AskSave, mtConfirmation, {mbYes, mbNo, mbCancel})) {
    case mrYes:
      if (BooksData->FileName().empty() || BooksData->ReadOnly()) {
        SaveAsItemClick(this);
        // SaveAsItemClick returns nothing, so the outcome is read from Modified: a cancelled
        // dialog leaves the book modified and the answer is false, while a finished save makes it
        // true.
        return !BooksData->Modified();
      }
      return SaveFile(BooksData->FileName());
    case mrNo:
      return true;
    default:
      return false;
  }
}

void TBooksMainForm::NewItemClick(TObject*) {
  // Asked before the dialog, because NewBook closes the open book without a question.
  if (!ConfirmDiscard()) return;
  int32_t Year = 0;
  String Owner;
  if (!NewBookForm->Execute(Year, Owner)) return;
  try {
    BooksData->NewBook(Year, Owner);
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
  // Needed after a failure too, since the book open before may already have been closed.
  UpdateState();
}

void TBooksMainForm::OpenItemClick(TObject*) {
  if (!ConfirmDiscard()) return;
  TOpenDialog Dialog(nullptr);
  Dialog.SetTitle("帳簿を開く");
  Dialog.SetFilter(BookFilter);
  Dialog.SetFileName(BooksData->FileName());
  bool Chosen = Dialog.Execute();
  String Name = Dialog.FileName();
  if (Chosen) OpenFile(Name);
}

bool TBooksMainForm::OpenFile(const String& FileName) {
  // Taken before OpenBook, which closes the open book first. A book that was never saved has no
  // name, so there is no file to bring it back from. Unsaved changes are not asked about here; the
  // menu commands call ConfirmDiscard beforehand.
  String Previous = BooksData->Book() ? BooksData->FileName() : String();
  // The slip window may have been started on a slip of the book that is about to close.
  if (SlipForm) SlipForm->Hide();
  try {
    BooksData->OpenBook(FileName);
  } catch (const Exception& E) {
    Application->ShowException(E);
    // The book that was open comes back from its file (its changes were saved or given up).
    if (!Previous.empty() && FileExists(Previous)) try {
        // A second failure is swallowed, as the user has already been told of the first; the
        // program is then left without a book.
        BooksData->OpenBook(Previous);
      } catch (...) {
      }
    UpdateState();
    return false;
  }
  const std::vector<String>& Warnings = BooksData->ReadWarnings();
  if (!Warnings.empty()) {
    String Text =
        ExtractFileName(FileName) + ": " + IntToStr(int64_t(Warnings.size())) + BooksMsg::ReadWarnings + "\n";
    // At most five warnings are listed: with eight, the text gives the count 8, the first five and
    // a line with "…".
    for (size_t I = 0; I < Warnings.size() && I < 5; ++I) Text += "\n" + Warnings[I];
    if (Warnings.size() > 5) Text += "\n…";
    Text += String("\n\n") + BooksMsg::AskEditAnyway;
    // Any answer but Yes makes the book read-only. The open still counts as a success, so the file
    // enters the recent list and the result is true.
    if (MessageDlg(Text, mtWarning, {mbYes, mbNo}) != mrYes) BooksData->SetReadOnly(true);
  }
  AddRecent(FileName);
  UpdateState();
  return true;
}

bool TBooksMainForm::SaveFile(const String& FileName) {
  try {
    BooksData->SaveBook(FileName);
  } catch (const Exception& E) {
    // The error is shown here, so callers need only the result; ConfirmDiscard passes the false
    // on, which keeps the unsaved book open.
    Application->ShowException(E);
    UpdateState();
    return false;
  }
  AddRecent(FileName);
  UpdateState();
  return true;
}

void TBooksMainForm::SaveItemClick(TObject*) {
  if (!BooksData->Book() || BooksData->ReadOnly()) return;
  if (BooksData->FileName().empty())
    SaveAsItemClick(this);
  else
    SaveFile(BooksData->FileName());
}

void TBooksMainForm::SaveAsItemClick(TObject*) {
  if (!BooksData->Book()) return;
  TSaveDialog Dialog(nullptr);
  Dialog.SetTitle("名前を付けて保存");
  Dialog.SetFilter(BookFilter);
  Dialog.SetDefaultExt("kiv");
  // Starts from the present file's name, which is empty for a book not saved yet.
  Dialog.SetFileName(BooksData->FileName());
  bool Chosen = Dialog.Execute();
  String Name = Dialog.FileName();
  if (Chosen) SaveFile(Name);
}

void TBooksMainForm::ExitItemClick(TObject*) {
  Close();
}

void TBooksMainForm::FormCloseQuery(TObject*, bool& CanClose) {
  // ExitItemClick merely calls Close, so this is where leaving asks about unsaved changes; false
  // keeps the window open after a cancel or a failed save.
  CanClose = ConfirmDiscard();
}

// --- Recent files -----------------------------------------------------------------------------
void TBooksMainForm::LoadRecent() {
  FRecent.clear();
  String Path = RecentFile();
  if (Path.empty()) return;
  // One path a line, the latest first. A file that cannot be opened yields no lines and leaves the
  // list empty.
  std::ifstream In(Path);
  std::string Line;
  while (FRecent.size() < MaxRecent && std::getline(In, Line))
    if (!Line.empty()) FRecent.push_back(String(Line));
}

void TBooksMainForm::SaveRecent() const {
  String Path = RecentFile();
  if (Path.empty()) return;
  std::error_code Error;
  // With Error passed, a folder that cannot be made does not throw out of this method; the write
  // below is tried regardless.
  std::filesystem::create_directories(std::string(ExtractFilePath(Path)), Error);
  String Text;
  for (const String& F : FRecent) Text += F + "\n";
  try {
    TAtomicFileStream File(Path);
    File.WriteBuffer(Text.data(), int64_t(Text.size()));
    File.Commit();
  } catch (const Exception&) {
    // A list that cannot be kept is no reason to bother the user.
  }
}

void TBooksMainForm::AddRecent(const String& FileName) {
  std::error_code Error;
  // Made absolute and normalised, so that one file gives one entry however it was named: from the
  // folder /b, both "a.kiv" and "x/../a.kiv" become /b/a.kiv. This works on the text of the path
  // only, so a symbolic link keeps an entry of its own.
  String Full = String(std::filesystem::absolute(std::string(FileName), Error).lexically_normal().string());
  // The list is stored a path a line, so a name with a line break would come back as two entries.
  if (Full.find('\n') != String::npos) return;
  // Taken out before it goes in front, so a file opened again moves to the top instead of standing
  // twice.
  std::erase(FRecent, Full);
  FRecent.insert(FRecent.begin(), Full);
  if (FRecent.size() > MaxRecent) FRecent.resize(MaxRecent);
  SaveRecent();
  RebuildRecentMenu();
}

void TBooksMainForm::RebuildRecentMenu() {
  RecentItem->Clear();
  for (size_t I = 0; I < FRecent.size(); ++I) {
    auto* Item = new TMenuItem(nullptr);
    // The & makes the number the item's access key: the first file is reached with 1.
    Item->SetCaption("&" + IntToStr(int64_t(I + 1)) + " " + FRecent[I]);
    // RecentClick finds the path by this index, so the menu has to be made again whenever FRecent
    // changes, or an item would open another file.
    Item->SetTag(int32_t(I));
    Item->OnClick = TNotifyEvent::Bind<&TBooksMainForm::RecentClick>(this);
    RecentItem->Add(Item);
  }
  RecentItem->SetEnabled(!FRecent.empty());
}

void TBooksMainForm::RecentClick(TObject* Sender) {
  auto* Item = DynCast<TMenuItem>(Sender);
  if (!Item || Item->Tag() < 0 || size_t(Item->Tag()) >= FRecent.size()) return;
  // A copy is needed: a successful OpenFile reorders FRecent through AddRecent, and the erase
  // below must not be given a reference into the list it changes.
  String Name = FRecent[size_t(Item->Tag())];
  // Read from left to right: a cancelled question ends here before anything is opened, and so does
  // a successful open. A file that failed to open but still exists keeps its entry, since the
  // cause may pass.
  if (!ConfirmDiscard() || OpenFile(Name) || FileExists(Name)) return;
  // A file gone since is told once and leaves the list.
  std::erase(FRecent, Name);
  SaveRecent();
  RebuildRecentMenu();
}

// --- Undo -------------------------------------------------------------------------------------
void TBooksMainForm::UndoItemClick(TObject*) {
  BooksData->Undo();
  UpdateState();
}

void TBooksMainForm::RedoItemClick(TObject*) {
  BooksData->Redo();
  UpdateState();
}

// --- Slips ------------------------------------------------------------------------------------
TSlip* TBooksMainForm::SelectedSlip() {
  // Null when the selected object is not a slip; the commands that use it test for that and tell
  // the user.
  return DynCast<TSlip>(JournalGrid->SelectedObject());
}

void TBooksMainForm::NewSlipItemClick(TObject*) {
  // The same condition as Editable in UpdateState, which disables the slip items and buttons; the
  // two have to stay in step.
  if (!BooksData->Book() || BooksData->ReadOnly()) return;
  SlipForm->StartNew();
}

void TBooksMainForm::EditSlipItemClick(TObject*) {
  if (!BooksData->Book() || BooksData->ReadOnly()) return;
  if (TSlip* Slip = SelectedSlip())
    SlipForm->StartEdit(Slip);
  else
    MessageDlg(BooksMsg::NoSlipSelected, mtInformation, {mbOK});
}

void TBooksMainForm::CopySlipItemClick(TObject*) {
  if (!BooksData->Book() || BooksData->ReadOnly()) return;
  if (TSlip* Slip = SelectedSlip())
    SlipForm->StartCopy(Slip);
  else
    MessageDlg(BooksMsg::NoSlipSelected, mtInformation, {mbOK});
}

void TBooksMainForm::DeleteSlipItemClick(TObject*) {
  if (!BooksData->Book() || BooksData->ReadOnly()) return;
  TSlip* Slip = SelectedSlip();
  if (!Slip) {
    MessageDlg(BooksMsg::NoSlipSelected, mtInformation, {mbOK});
    return;
  }
  String What = "伝票 No." + IntToStr(Slip->SlipNo()) + "「" + Slip->Summary() + "」";
  // Any answer but Yes leaves the slip in place.
  if (MessageDlg(What + BooksMsg::AskDeleteSlip, mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  try {
    BooksData->DeleteSlip(Slip);
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
  UpdateState();
}

void TBooksMainForm::FindSlipItemClick(TObject*) {
  if (FindEdit->CanFocus()) FindEdit->SetFocus();
}

void TBooksMainForm::FilterChange(TObject*) {
  // An empty month, a text that is no number and a number outside 0 to 12 all count as 0, which
  // shows every month: "3" shows March, "13" the whole book.
  int32_t Month = 0;
  String M = MonthEdit->Text();
  if (!M.empty()) {
    int64_t V = 0;
    if (TryStrToInt64(M, V) && V >= 0 && V <= 12) Month = int32_t(V);
  }
  BooksData->SetJournalFilter(Month, FindEdit->Text());
}

// --- Accounts ---------------------------------------------------------------------------------
void TBooksMainForm::AddAccountItemClick(TObject*) {
  if (!BooksData->Book() || BooksData->ReadOnly()) return;
  auto* Parent = DynCast<TFiscSubject>(BooksData->AccountSelector->Data());
  if (!Parent) {
    MessageDlg(BooksMsg::NoAccountSelected, mtInformation, {mbOK});
    return;
  }
  TClass Kind = nullptr;
  String Name, Code;
  if (!AccountForm->Execute(Parent, Kind, Name, Code)) return;
  try {
    TFiscSubject* Made = BooksData->AddAccount(Parent, Kind, Name, Code);
    // Reached only when AddAccount did not throw, so a failure keeps the old selection. The new
    // account is picked before the notice goes out, so whatever reads the selection on that notice
    // finds the new one.
    BooksData->AccountSelector->SetData(Made);
    BooksData->RootSelector1->NotifyUpdate();
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
  UpdateState();
}

void TBooksMainForm::DeleteAccountItemClick(TObject*) {
  if (!BooksData->Book() || BooksData->ReadOnly()) return;
  auto* Account = DynCast<TFiscSubject>(BooksData->AccountSelector->Data());
  if (!Account) {
    MessageDlg(BooksMsg::NoAccountSelected, mtInformation, {mbOK});
    return;
  }
  if (MessageDlg("科目「" + Account->DataName() + "」" + BooksMsg::AskDeleteAccount, mtConfirmation,
                 {mbYes, mbNo}) != mrYes)
    return;
  // DeleteAccount returns nothing, so a refusal can reach the user only as the exception shown
  // here.
  try {
    BooksData->DeleteAccount(Account);
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
  UpdateState();
}

// --- Reports ----------------------------------------------------------------------------------
void TBooksMainForm::ReportItemClick(TObject* Sender) {
  if (!BooksData->Book()) return;
  // One handler serves the reports and tells them apart by Sender; a sender not named here gives
  // the trial balance, so a new report item needs its own case.
  TReportKind Kind = Sender == ProfitLossItem     ? rkProfitLoss
                     : Sender == BalanceSheetItem ? rkBalanceSheet
                     : Sender == DepreciationItem ? rkDepreciation
                                                  : rkTrialBalance;
  ReportForm->ShowReport(Kind);
}

void TBooksMainForm::LedgerItemClick(TObject*) {
  if (!BooksData->Book()) return;
  if (!BooksData->AccountSelector->Data()) {
    MessageDlg(BooksMsg::NoAccountSelected, mtInformation, {mbOK});
    return;
  }
  // Read before it is shown, because UpdateState skips the window while it is hidden and its table
  // may still hold another account's months.
  LedgerForm->Refresh();
  LedgerForm->Show();
}
