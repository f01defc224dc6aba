// kivbooks' data module: the root selector that holds the open book, the selectors the windows
// bind to (the ledger's accounts, the account picked, the slips of the folder), the book's file and
// the history of changes. Every change the program makes goes through here and into the history,
// so that it can be undone; typed edits reach the history through property text.
#pragma once

#include <string_view>
#include <vector>

#include "accounting/FiscCls.h"
#include "binding/DataHistory.h"
#include "binding/Kiv.h"

// The program's messages and captions.
namespace BooksMsg {
inline constexpr const char* Title = "kivbooks";
inline constexpr const char* Untitled = "無題";
inline constexpr const char* ReadOnlyMark = "（読み取り専用）";
inline constexpr const char* AskSave = "は変更されています。保存しますか？";
inline constexpr const char* ReadWarnings = "件の読み込みエラーがありました。";
inline constexpr const char* AskEditAnyway =
    "このまま編集すると読み飛ばした値は保存されません。編集を続けますか？\n（［いいえ］で読み取り専用で開きま"
    "す）";
inline constexpr const char* ReadOnlyBook = "この帳簿は読み取り専用で開かれています";
inline constexpr const char* NoBook = "帳簿が開かれていません";
inline constexpr const char* NotABook = "は帳簿のファイルではありません";
inline constexpr const char* Unbalanced = "貸借が一致しません。差額: ";
inline constexpr const char* NoLines = "仕訳がありません";
inline constexpr const char* UnknownAccount = "科目が見つかりません: ";
inline constexpr const char* AmountMissing = "金額がありません: ";
inline constexpr const char* BothSides = "借方と貸方の両方に金額があります: ";
inline constexpr const char* BadAmount = "金額が正しくありません: ";
inline constexpr const char* BadDate = "日付が正しくありません: ";
inline constexpr const char* BadYear = "年が正しくありません: ";
inline constexpr const char* AccountHasLines = "には仕訳があるため削除できません";
inline constexpr const char* AccountIsGroup = "科目グループは削除できません";
inline constexpr const char* NoAccountName = "科目名がありません";
inline constexpr const char* NoSlipSelected = "伝票が選ばれていません";
inline constexpr const char* NoAccountSelected = "科目が選ばれていません";
inline constexpr const char* AskDeleteSlip = "を削除しますか？";
inline constexpr const char* AskDeleteAccount = "を削除しますか？";
inline constexpr const char* AskDiscardSlip = "登録していない伝票があります。破棄しますか？";
// Step captions of the history.
inline constexpr const char* StepPost = "伝票の登録";
inline constexpr const char* StepEdit = "伝票の修正";
inline constexpr const char* StepDelete = "伝票の削除";
inline constexpr const char* StepCopy = "伝票のコピー";
inline constexpr const char* StepAddAccount = "科目の追加";
inline constexpr const char* StepDeleteAccount = "科目の削除";
}  // namespace BooksMsg

// One line of a slip as entered: the account and the debit or credit amount.
struct TEntryLine {
  TFiscSubject* Account = nullptr;
  TDrCr Side = dcDebtor;
  Currency Amount;
};

class TBooksData : public TDataModule {
  KIV_CLASS(TBooksData, TDataModule)
 public:
  explicit TBooksData(TComponent* AOwner);
  void Destroy() override;

  TRootSelector* RootSelector1 = nullptr;
  TDataSelector* LedgerSelector = nullptr;
  TDataSelector* AccountSelector = nullptr;
  TDataSelector* FolderSelector = nullptr;

  // The tree of accounts: everything below the ledger but journal lines.
  void LedgerSelectorFilterItem(TObject* Sender, TObject* Data, bool& Accept);
  // The lines of the account picked.
  void AccountSelectorFilterItem(TObject* Sender, TObject* Data, bool& Accept);
  // The slips of the month shown (all when 0) that match the search.
  void FolderSelectorFilterItem(TObject* Sender, TObject* Data, bool& Accept);

  // --- The book and its file ---
  TAccountBook* Book() const;
  TFiscLedger* Ledger() const;
  TSlipFolder* Folder() const;
  const String& FileName() const { return FFileName; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool Modified() const { return FHistory.State() != FSavedState; }
  // The reading warnings of the last open (each "where: what").
  const std::vector<String>& ReadWarnings() const { return FWarnings; }
  TDataHistory& History() { return FHistory; }

  // A new book of Year for Owner with the standard chart, unsaved. Closes the book open.
  void NewBook(int32_t Year, const String& Owner);
  // Opens a book file (resource or text form). Closes the book open first; on an error the
  // program is left without a book and the error passes on. Warnings are in ReadWarnings.
  void OpenBook(const String& FileName);
  // Saves atomically under the file's lock; the book is then unmodified and named FileName.
  void SaveBook(const String& FileName);
  // No book open.
  void CloseBook();

  // --- Changes, each one step of the history ---
  // Posts a new slip (Editing null) or replaces Editing's date, summary and lines. Refused
  // (EFiscError with the difference) while the lines do not balance.
  TSlip* PostSlip(TSlip* Editing, TDateTime Date, const String& Summary,
                  const std::vector<TEntryLine>& Lines);
  void DeleteSlip(TSlip* Slip);
  // A copy of Slip on Date, numbered after the last.
  TSlip* CopySlip(TSlip* Slip, TDateTime Date);
  // A sub-account of Kind (a subject class) below Parent.
  TFiscSubject* AddAccount(TFiscSubject* Parent, TClass Kind, const String& Name, const String& Code);
  // Refused while journal lines post to it or below, or another object refers to it.
  void DeleteAccount(TFiscSubject* Account);
  void Undo();
  void Redo();

  // --- Finding ---
  // An account by its code, its name, then by any part of its name or code (the first in
  // ledger order); null when none matches.
  TFiscSubject* FindAccount(const String& Text) const;
  // Accounts whose name or code contains Text, in ledger order.
  std::vector<TFiscSubject*> MatchAccounts(const String& Text) const;
  // Earlier slips whose summary contains Text, the most recent first, at most Max.
  std::vector<TSlip*> SuggestSlips(const String& Text, size_t Max) const;
  // The journal shows the slips of Month (1 to 12; 0 all) that contain Text in their summary, an
  // amount or a date (yyyy/mm/dd), and those between From and To when they are not 0. Text that
  // reads as a date ("3/4") or a span of them ("3/1～3/15", either end left open) shows the slips
  // of those days.
  void SetJournalFilter(int32_t Month, const String& Text, TDateTime From = TDateTime(),
                        TDateTime To = TDateTime());
  int32_t JournalMonth() const { return FMonth; }
  bool SlipShown(TSlip* Slip) const;

  // The text the entry reads a date from: a typed date moved into the book's year.
  TDateTime ParseDate(const String& Text) const;

  // After the data changed without a pass (a load): the selectors take the book's objects.
  void BindSelectors();

 private:
  void RequireEditable() const;
  void RemoveSlipCluster(TSlip* Slip);
  bool ReadDateSpan(const String& Text, TDateTime& From, TDateTime& To) const;

  TDataHistory FHistory;
  String FFileName;
  std::vector<String> FWarnings;
  uint64_t FSavedState = 0;
  bool FReadOnly = false;
  int32_t FMonth = 0;
  String FFindText;
  TDateTime FFrom, FTo;
  bool FFindDates = false;  // FFindText is a span of days, FFindFrom to FFindTo
  TDateTime FFindFrom, FFindTo;
};

extern TBooksData* BooksData;

// The module's stored text form as the build embedded it (UTF-8).
extern const std::string_view BooksDataFormText;
