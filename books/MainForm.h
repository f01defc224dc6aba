// kivbooks' main window: the accounts of the ledger as a tree with the picked account's details
// and journal lines, and below them the journal of slips; the menus reach every command.
#pragma once

#include <string_view>

#include "accounting/FiscCls.h"
#include "controls/KivAmountEdit.h"
#include "controls/KivCtrls.h"
#include "controls/KivEntry.h"
#include "controls/KivGrid.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/Menus.h"

class TBooksMainForm : public TForm {
  KIV_CLASS(TBooksMainForm, TForm)
 public:
  explicit TBooksMainForm(TComponent* AOwner) : TForm(AOwner) {}
  void Destroy() override;

  TMainMenu* MainMenu1 = nullptr;
  TMenuItem *FileMenu = nullptr, *NewItem = nullptr, *OpenItem = nullptr, *RecentItem = nullptr,
            *SaveItem = nullptr, *SaveAsItem = nullptr, *ExitItem = nullptr;
  TMenuItem *EditMenu = nullptr, *UndoItem = nullptr, *RedoItem = nullptr;
  TMenuItem *SlipMenu = nullptr, *NewSlipItem = nullptr, *EditSlipItem = nullptr, *CopySlipItem = nullptr,
            *DeleteSlipItem = nullptr, *FindSlipItem = nullptr;
  TMenuItem *AccountMenu = nullptr, *AddAccountItem = nullptr, *DeleteAccountItem = nullptr;
  TMenuItem *N1 = nullptr, *N2 = nullptr, *N3 = nullptr;  // separators
  TMenuItem *ReportMenu = nullptr, *TrialBalanceItem = nullptr, *ProfitLossItem = nullptr,
            *BalanceSheetItem = nullptr, *DepreciationItem = nullptr, *N4 = nullptr, *LedgerItem = nullptr;
  TKivTreeView* AccountTree = nullptr;
  TPanel *RightPanel = nullptr, *AccountPanel = nullptr, *DeprecPanel = nullptr, *JournalPanel = nullptr,
         *JournalBar = nullptr;
  TKivEdit *NameEdit = nullptr, *CodeEdit = nullptr, *DurableEdit = nullptr, *OccEdit = nullptr;
  TKivAmountEdit *CarriedEdit = nullptr, *AcValueEdit = nullptr;
  TKivText *BalanceText = nullptr, *ExplainText = nullptr, *DeprecText = nullptr;
  TKivDateEdit* AcquiredEdit = nullptr;
  TKivGrid *LedgerGrid = nullptr, *JournalGrid = nullptr;
  TEdit *MonthEdit = nullptr, *FindEdit = nullptr;
  TButton *NewSlipButton = nullptr, *EditSlipButton = nullptr, *DeleteSlipButton = nullptr;

  void NewItemClick(TObject* Sender);
  void OpenItemClick(TObject* Sender);
  void SaveItemClick(TObject* Sender);
  void SaveAsItemClick(TObject* Sender);
  void ExitItemClick(TObject* Sender);
  void UndoItemClick(TObject* Sender);
  void RedoItemClick(TObject* Sender);
  void NewSlipItemClick(TObject* Sender);
  void EditSlipItemClick(TObject* Sender);
  void CopySlipItemClick(TObject* Sender);
  void DeleteSlipItemClick(TObject* Sender);
  void FindSlipItemClick(TObject* Sender);
  void AddAccountItemClick(TObject* Sender);
  void DeleteAccountItemClick(TObject* Sender);
  void ReportItemClick(TObject* Sender);
  void LedgerItemClick(TObject* Sender);
  void FilterChange(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  // After the forms are made: the history's changes retitle the window.
  void Setup();
  // Opens a book file as Open does, asking about reading warnings; false when it failed.
  bool OpenFile(const String& FileName);
  // Saves to FileName; false (with the error shown) when it failed.
  bool SaveFile(const String& FileName);
  // Unsaved changes: asks to save them; false when the user cancelled or the save failed.
  bool ConfirmDiscard();
  // The slip of the journal row picked, or null.
  TSlip* SelectedSlip();
  void UpdateState();
  // The files opened or saved last, the most recent first.
  std::vector<String> RecentFiles() const { return FRecent; }

 private:
  void HistoryChanged(TObject* Sender);
  void RecentClick(TObject* Sender);
  void AddRecent(const String& FileName);
  void LoadRecent();
  void SaveRecent() const;
  void RebuildRecentMenu();
  void AccountChanged(TObject* Sender, TTreeNode* Node);
  // An account's node reads its code, its name and its balance.
  void AccountTreeGetText(TObject* Sender, TDataObject* Obj, String& Text);
  std::vector<String> FRecent;
};

extern TBooksMainForm* BooksMainForm;
extern const std::string_view MainFormFormText;
