// kivbooks' data module: the book's file, the changes the program makes, and finding.
#include "books/BooksData.h"

#include <algorithm>
#include <climits>

#include "accounting/StandardChart.h"
#include "binding/FileLock.h"
#include "platform/streams/Streams.h"

// Keeps at most one account book open and makes the changes to it through an undo history. Opening
// or creating a book first closes the previous one, then puts the new tree under RootSelector1,
// and BindSelectors hands its ledger and slip folder to the other selectors. Their filters decide
// which accounts, lines and slips the windows list. The editing methods check everything they can
// first, change the tree inside a history step that is undone on failure, and then refresh the
// whole chain from the root selector.
TBooksData* BooksData = nullptr;

TClass TBooksData::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TBooksData>()
          .Field("RootSelector1", &TBooksData::RootSelector1)
          .Field("LedgerSelector", &TBooksData::LedgerSelector)
          .Field("AccountSelector", &TBooksData::AccountSelector)
          .Field("FolderSelector", &TBooksData::FolderSelector)
          .Method("LedgerSelectorFilterItem", &TBooksData::LedgerSelectorFilterItem)
          .Method("AccountSelectorFilterItem", &TBooksData::AccountSelectorFilterItem)
          .Method("FolderSelectorFilterItem", &TBooksData::FolderSelectorFilterItem)
          .Build();
  return &Info;
}

TBooksData::TBooksData(TComponent* AOwner) : TDataModule(AOwner) {}

void TBooksData::Destroy() {
  Destroying();
  // DataHistory is a global pointer to a member of this object, so it must not outlive it; one
  // that points to another history is left alone. OnChange is emptied before Clear, so that no
  // handler is called from a module half gone.
  if (DataHistory == &FHistory) DataHistory = nullptr;
  FHistory.OnChange = TNotifyEvent();
  FHistory.Clear();  // what only the history holds goes while the tree it refers to is whole
  if (BooksData == this) BooksData = nullptr;
  TDataModule::Destroy();
}

// --- Filters ----------------------------------------------------------------------------------
void TBooksData::LedgerSelectorFilterItem(TObject*, TObject* Data, bool& Accept) {
  // An account owns its sub-accounts and its lines in one list. This filter keeps the lines out of
  // the ledger's view, the next one lets nothing but lines through.
  if (Data && Data->Is<TAllotNote>()) Accept = false;
}

void TBooksData::AccountSelectorFilterItem(TObject*, TObject* Data, bool& Accept) {
  if (!Data || !Data->Is<TAllotNote>()) Accept = false;
}

void TBooksData::FolderSelectorFilterItem(TObject*, TObject* Data, bool& Accept) {
  auto* Slip = DynCast<TSlip>(Data);
  if (!Slip || !SlipShown(Slip)) Accept = false;
}

bool TBooksData::SlipShown(TSlip* Slip) const {
  // The tests add up: a slip must pass month, range and text. Month 0 means any month, and the
  // year is not looked at, so 3 lets through March of whatever year.
  if (FMonth != 0) {
    int Y, M, D;
    DecodeDate(Slip->Date(), Y, M, D);
    if (M != FMonth) return false;
  }
  // Both ends belong to the range; a zero date leaves that end open.
  if (FFrom != TDateTime() && Slip->Date() < FFrom) return false;
  if (FTo != TDateTime() && Slip->Date() > FTo) return false;
  if (FFindText.empty()) return true;
  // Text that was read as a date or a span is compared with the slip's date alone; summaries and
  // amounts are then not searched.
  if (FFindDates)
    return (FFindFrom == TDateTime() || Slip->Date() >= FFindFrom) &&
           (FFindTo == TDateTime() || Slip->Date() <= FFindTo);
  if (Slip->Summary().find(FFindText) != String::npos) return true;
  if (FormatDateTime("yyyy/mm/dd", Slip->Date()).find(FFindText) != String::npos) return true;
  // An amount matches typed with or without the thousands' commas.
  Currency Wanted;
  String Plain;
  for (char C : FFindText)
    if (C != ',') Plain += C;
  // The whole amount must be equal: "1,500" is stripped to "1500" and finds a line of 1500, while
  // "150" does not.
  if (TryStrToCurr(Plain, Wanted))
    for (int32_t I = 0, N = Slip->GetNoteCount(); I < N; ++I)
      if (Slip->GetNotes(I)->GetValue() == Wanted) return true;
  return false;
}

// Text as one day or a span of days in the book's year; an open end is 0. False when it is no date,
// so that it is looked for as text ("2026/03" finds March's slips).
bool TBooksData::ReadDateSpan(const String& Text, TDateTime& From, TDateTime& To) const {
  TAccountBook* B = Book();
  if (!B) return false;
  // An empty part succeeds and leaves Date as it was, which keeps an open end at zero.
  // TryStrToDate only tells whether the part is a date; the value comes from the book.
  auto Day = [&](String Part, TDateTime& Date) {
    while (!Part.empty() && Part.front() == ' ') Part.erase(0, 1);
    while (!Part.empty() && Part.back() == ' ') Part.pop_back();
    if (Part.empty()) return true;
    TDateTime Typed;
    if (!TryStrToDate(Part, Typed)) return false;
    Date = B->StrToAcDate(Part);
    return true;
  };
  From = To = TDateTime();
  for (const char* Sep : {"～", "〜", "~"})
    if (size_t At = Text.find(Sep); At != String::npos) {
      // The right part starts after the separator's full length in bytes, as the wide tildes take
      // more than one. "~3/31" leaves From at zero, and "~" alone is no span, because both ends
      // stay zero.
      String Left = Text.substr(0, At), Right = Text.substr(At + std::string_view(Sep).size());
      return Day(Left, From) && Day(Right, To) && (From != TDateTime() || To != TDateTime());
    }
  // The test for zero turns away empty text, which Day accepts.
  if (!Day(Text, From) || From == TDateTime()) return false;
  To = From;
  return true;
}

void TBooksData::SetJournalFilter(int32_t Month, const String& Text, TDateTime From, TDateTime To) {
  // Out-of-range months are pulled in: 13 becomes 12, and -1 becomes 0, which is no month filter.
  FMonth = std::clamp(Month, 0, 12);
  FFindText = Text;
  // Parsed once here, so that SlipShown, which runs for each item asked about, only has to compare
  // dates.
  FFindDates = ReadDateSpan(Text, FFindFrom, FFindTo);
  FFrom = From;
  FTo = To;
  if (RootSelector1) RootSelector1->NotifyUpdate();
}

// --- The book and its file --------------------------------------------------------------------
TAccountBook* TBooksData::Book() const {
  // Null both when nothing is loaded and when the root is some other kind of object; OpenBook
  // tells the two apart by looking at Data() as well.
  return RootSelector1 ? DynCast<TAccountBook>(RootSelector1->Data()) : nullptr;
}
TFiscLedger* TBooksData::Ledger() const {
  TAccountBook* B = Book();
  return B ? B->GetLedger() : nullptr;
}
TSlipFolder* TBooksData::Folder() const {
  TAccountBook* B = Book();
  return B ? B->GetSlipFolder() : nullptr;
}

void TBooksData::BindSelectors() {
  TFiscLedger* L = Ledger();
  LedgerSelector->SetData(L);
  AccountSelector->SetData(nullptr);
  FolderSelector->SetData(Folder());
  FHistory.Selector = RootSelector1;
  FHistory.Tree = Book();  // what is entered but not yet in the book (a slip's draft) is no step
  DataHistory = &FHistory;
  // This pass comes after the history is attached, so a handler it calls finds DataHistory already
  // on the new tree.
  RootSelector1->NotifyUpdate();
}

void TBooksData::CloseBook() {
  FHistory.Clear();
  FHistory.Tree = nullptr;
  // Remembered here because SetData(nullptr) only stops watching the tree and does not free it.
  // Every selector lets go before the tree is destroyed.
  TDataObject* Root = RootSelector1->Data();
  AccountSelector->SetData(nullptr);
  LedgerSelector->SetData(nullptr);
  FolderSelector->SetData(nullptr);
  RootSelector1->SetData(nullptr);
  // Destroy and not Free: closing the book must not be refused by a deny-delete reference.
  if (Root) Root->Destroy();
  FFileName.clear();
  FWarnings.clear();
  FReadOnly = false;
  // The cleared history's state counts as saved, so that a closed book does not look changed.
  FSavedState = FHistory.State();
  RootSelector1->NotifyUpdate();
}

void TBooksData::NewBook(int32_t Year, const String& Owner) {
  // Checked before CloseBook, so a bad year leaves the open book untouched.
  if (Year < 1 || Year > 9999) throw EFiscError(BooksMsg::BadYear + IntToStr(Year));
  CloseBook();
  TAccountBook* B = NewStandardBook(nullptr, Year, Owner);
  RootSelector1->SetData(B);
  BindSelectors();
}

namespace {
// Set only while a TCollectScope lives. The two sinks capture nothing and reach the list through
// this pointer.
std::vector<String>* GWarnings = nullptr;

void CollectReadingError(const TReadErrorPlace& Where, const String& Message) {
  if (!GWarnings) return;
  // Empty parts are left out with their punctuation. Class TSlip, object Slip1 and property Date
  // give "TSlip Slip1: Date: " and then the message.
  String Line;
  if (!Where.ClassName.empty())
    Line += Where.ClassName + (Where.ObjectName.empty() ? "" : " " + Where.ObjectName) + ": ";
  if (!Where.PropertyName.empty()) Line += Where.PropertyName + ": ";
  GWarnings->push_back(Line + Message);
}

// Reading errors are gathered for one box after the read, not shown one box each.
class TCollectScope {
 public:
  explicit TCollectScope(std::vector<String>& Into)
      : FSink(ReadingErrorSink), FSilent(SilentReadError), FMessages(MessageSink) {
    // The previous sinks were saved by the initialisers above. GWarnings itself is not saved, so
    // scopes must not be nested: the end of the inner one would stop the outer one's gathering.
    GWarnings = &Into;
    ReadingErrorSink = CollectReadingError;
    MessageSink = [](TMessageKind Kind, const String& Text) {
      // Messages of other kinds are dropped by this sink.
      if (Kind == mkWarning && GWarnings) GWarnings->push_back(Text);
    };
  }
  ~TCollectScope() {
    GWarnings = nullptr;
    ReadingErrorSink = FSink;
    SilentReadError = FSilent;
    MessageSink = FMessages;
  }

 private:
  TReadingErrorSink FSink;
  bool FSilent;
  TMessageSink FMessages;
};
}  // namespace

void TBooksData::OpenBook(const String& FileName) {
  if (!FileExists(FileName)) throw EFOpenError(String("ファイルが見つかりません:") + FileName);
  // From here on the old book is gone: if the lock or the load throws, the module is left without
  // a book. Callers must have dealt with unsaved changes before this.
  CloseBook();
  std::vector<String> Warnings;
  {
    TCollectScope Collect(Warnings);
    TFileLock Lock(FileName);  // a save of the same file by another program finishes first
    RootSelector1->LoadFromFile(FileName);
  }
  // A file can hold a valid tree whose root is no account book. That tree is destroyed again
  // before the error is raised.
  if (RootSelector1->Data() && !Book()) {
    CloseBook();
    throw EFiscError(ExtractFileName(FileName) + BooksMsg::NotABook);
  }
  FFileName = FileName;
  FWarnings = std::move(Warnings);
  FReadOnly = false;
  FSavedState = FHistory.State();
  BindSelectors();
}

void TBooksData::SaveBook(const String& FileName) {
  if (!Book()) throw EFiscError(BooksMsg::NoBook);
  {
    TFileLock Lock(FileName);
    RootSelector1->SaveToFile(FileName);
  }
  // Reached only when the write succeeded; after an error the file name and the saved state stay
  // as they were.
  FFileName = FileName;
  FSavedState = FHistory.State();
  FReadOnly = false;
  FHistory.Seal();
  // Saving is not an edit, so the handler is called by hand to learn that the saved state has
  // moved.
  if (FHistory.OnChange) FHistory.OnChange(this);
}

void TBooksData::RequireEditable() const {
  if (!Book()) throw EFiscError(BooksMsg::NoBook);
  if (FReadOnly) throw EFiscError(BooksMsg::ReadOnlyBook);
}

void TBooksData::Undo() {
  // Returns silently, unlike RequireEditable, which raises an error for the editing methods.
  if (FReadOnly) return;
  FHistory.Undo();
}
void TBooksData::Redo() {
  if (FReadOnly) return;
  FHistory.Redo();
}

// --- Slips ------------------------------------------------------------------------------------
namespace {
// Ends the step whatever happens; a step that failed half-way is undone, so nothing is left of it.
class TStepScope {
 public:
  TStepScope(TDataHistory& History, const String& Caption) : FHistory(History) {
    // The count tells the destructor whether this step was recorded at all.
    FBefore = History.UndoCount();
    History.BeginStep(Caption);
  }
  ~TStepScope() {
    FHistory.EndStep();
    // If the count went from 5 to 6, the failed step is on the list and is undone. If it is still
    // 5, nothing was recorded, and an undo would take back the user's previous step. Errors are
    // swallowed because the destructor may be running while another exception is on its way.
    if (!FDone && FHistory.UndoCount() > FBefore) try {
        FHistory.Undo();
      } catch (...) {
      }
  }
  void Done() { FDone = true; }

 private:
  TDataHistory& FHistory;
  int FBefore = 0;
  bool FDone = false;
};

PPropInfo LastSlipNoProp() {
  static PPropInfo P = GetPropInfo(TSlipFolder::StaticClass(), "LastSlipNo");
  return P;
}
}  // namespace

void TBooksData::RemoveSlipCluster(TSlip* Slip) {
  // The lines first, then the slip: what is out of the tree refers only to what is out with it.
  for (int32_t I = Slip->GetNoteCount() - 1; I >= 0; --I) FHistory.Remove(Slip->GetNotes(I));
  FHistory.Remove(Slip);
}

namespace {
// An account's lines stay in the order of their slips' dates (and numbers on one date), so that
// its ledger and running balance read as a ledger does whatever order the slips were entered or
// corrected in: Note goes before the first line of a later slip. Looked for from the end, where a
// new slip's lines go.
void PlaceByDate(TAllotNote* Note, TDateTime Date, int32_t No) {
  TComponent* Account = Note->Owner();
  int32_t At = Note->GetComponentIndex();
  // With lines of 3/1 and 3/10 and a new one of 3/5 at index 2, the 3/10 line moves At to 1 and
  // the 3/1 line ends the search, so the note goes to index 1. Sub-accounts are stepped over, and
  // a line without a slip counts as later.
  for (int32_t I = At - 1; I >= 0; --I) {
    auto* Line = DynCast<TAllotNote>(Account->ComponentAt(I));
    if (!Line) continue;
    TSlip* S = Line->Slip();
    if (S && (S->Date() < Date || (S->Date() == Date && S->SlipNo() <= No))) break;
    At = I;
  }
  if (At != Note->GetComponentIndex()) Note->SetComponentIndex(At);
}
}  // namespace

TSlip* TBooksData::PostSlip(TSlip* Editing, TDateTime Date, const String& Summary,
                            const std::vector<TEntryLine>& Lines) {
  RequireEditable();
  TSlipFolder* F = Folder();
  if (!F) throw EFiscError(FiscMsg::NoSlipFolder);
  if (Lines.empty()) throw EFiscError(BooksMsg::NoLines);
  Currency Difference;
  for (const TEntryLine& L : Lines) {
    if (!L.Account) throw EFiscError(BooksMsg::UnknownAccount);
    // Debits count up and credits down, so a balanced slip ends at zero: 1000 against 600 and 400
    // passes, 1000 against 900 is refused with a difference of 100.
    Difference += L.Side == dcDebtor ? L.Amount : -L.Amount;
  }
  if (Difference != Currency()) throw EFiscError(BooksMsg::Unbalanced + FormatCurr("#,##0", Difference));

  // All the checks above come before the step begins, so a refused slip leaves no trace in the
  // history.
  TStepScope Step(FHistory, Editing ? BooksMsg::StepEdit : BooksMsg::StepPost);
  int32_t Index = -1, No = 0;
  if (Editing) {
    // The slip is replaced whole: its lines and it go out together, and the new one takes its
    // number and place, so an undo brings the very objects back.
    Index = Editing->GetComponentIndex();
    // Number and index are read while the slip is still in the folder; the removal takes it out.
    No = Editing->SlipNo();
    RemoveSlipCluster(Editing);
  }
  auto* Slip = new TSlip(nullptr);
  try {
    // Set before the lines are made: when two lines go to one account, PlaceByDate reads this date
    // through the first to keep the second behind it.
    Slip->SetDate(Date);
    Slip->SetSummary(Summary);
    for (const TEntryLine& L : Lines) {
      auto* Note = new TAllotNote(L.Account);
      // INT32_MAX puts a new slip's line after all others of its day, since its number is not
      // given yet.
      PlaceByDate(Note, Date, Editing ? No : INT32_MAX);
      Note->SetSlip(Slip);
      Note->SetDrCr(L.Side);
      Note->SetV(L.Amount);
      FHistory.Inserted(Note);
    }
    if (Editing) {
      Slip->SetSlipNo(No);
      F->InsertComponent(Slip);
      // InsertComponent puts the slip into the folder; this moves it back to the place of the one
      // it replaces.
      Slip->SetComponentIndex(Index);
    } else {
      // The folder's number counter is recorded around BindSlip, so that an undo takes the counter
      // back along with the slip.
      FHistory.PropertyChanging(F, LastSlipNoProp());
      F->BindSlip(Slip);
      FHistory.PropertyChanged(F, LastSlipNoProp());
    }
  } catch (...) {
    // The lines made so far leave with the step's undo; the slip is not in the tree yet.
    if (!Slip->Owner()) {
      // The loop ends because SetSlip(nullptr) takes the line off the slip's list. The lines must
      // let go before the slip is destroyed, as they stay in their accounts until Step's
      // destructor undoes them.
      while (Slip->GetNoteCount() > 0) {
        TAllotNote* N = Slip->GetNotes(Slip->GetNoteCount() - 1);
        N->SetSlip(nullptr);
      }
      Slip->Destroy();
    }
    throw;
  }
  FHistory.Inserted(Slip);
  // Marked before the refresh, so an error from a handler does not undo a slip that is already
  // complete.
  Step.Done();
  RootSelector1->NotifyUpdate();
  return Slip;
}

void TBooksData::DeleteSlip(TSlip* Slip) {
  RequireEditable();
  if (!Slip) throw EFiscError(BooksMsg::NoSlipSelected);
  {
    // The inner block ends the step before the refresh, so handlers see it closed.
    TStepScope Step(FHistory, BooksMsg::StepDelete);
    RemoveSlipCluster(Slip);
    Step.Done();
  }
  RootSelector1->NotifyUpdate();
}

TSlip* TBooksData::CopySlip(TSlip* Slip, TDateTime Date) {
  if (!Slip) throw EFiscError(BooksMsg::NoSlipSelected);
  std::vector<TEntryLine> Lines;
  for (int32_t I = 0, N = Slip->GetNoteCount(); I < N; ++I) {
    TAllotNote* Note = Slip->GetNotes(I);
    Lines.push_back({Note->GetSubject(), Note->GetDrCr(), Note->GetValue()});
  }
  // Posted as a new slip with a number of its own and all of PostSlip's checks, the one for a
  // read-only book included.
  return PostSlip(nullptr, Date, Slip->Summary(), Lines);
}

// --- Accounts ---------------------------------------------------------------------------------
TFiscSubject* TBooksData::AddAccount(TFiscSubject* Parent, TClass Kind, const String& Name,
                                     const String& Code) {
  RequireEditable();
  if (!Parent) throw EFiscError(BooksMsg::NoAccountSelected);
  if (Name.empty()) throw EFiscError(BooksMsg::NoAccountName);
  // The static_cast below relies on this test of the class.
  if (!Kind || !Kind->CreateComponent || !IsClassInherits(Kind, TFiscSubject::StaticClass()))
    throw EFiscError(FiscMsg::NoSubjectClassList);
  TStepScope Step(FHistory, BooksMsg::StepAddAccount);
  auto* Account = static_cast<TFiscSubject*>(Kind->CreateComponent(Parent));
  try {
    Account->SetDataName(Name);
    Account->SetCode(Code);
  } catch (...) {
    // The history does not know the account yet, so the step's undo would not remove it; it is
    // destroyed by hand.
    Account->Destroy();
    throw;
  }
  FHistory.Inserted(Account);
  Step.Done();
  RootSelector1->NotifyUpdate();
  return Account;
}

namespace {
bool HasLines(TDataObject* Obj) {
  for (int32_t I = 0, N = Obj->GetDataCount(); I < N; ++I) {
    TComponent* C = Obj->GetComponent(I);
    if (C->Is<TAllotNote>()) return true;
    // Goes down through sub-accounts, so a line at any depth keeps the account from being deleted.
    if (auto* D = DynCast<TDataObject>(C); D && HasLines(D)) return true;
  }
  return false;
}
}  // namespace

void TBooksData::DeleteAccount(TFiscSubject* Account) {
  RequireEditable();
  if (!Account || Account->Is<TAllotNote>()) throw EFiscError(BooksMsg::NoAccountSelected);
  // The ledger and the accounts directly under it are fixed; only deeper ones can be deleted.
  if (Account->Is<TFiscLedger>() || Account->Owner() == Ledger()) throw EFiscError(BooksMsg::AccountIsGroup);
  if (HasLines(Account)) throw EFiscError(Account->DataName() + BooksMsg::AccountHasLines);
  // The refusal a checked free gives: another object keeps a deny-delete reference to it.
  for (int32_t I = 0; I < Account->GetReferrerCount(); ++I) {
    TDataObject* Referrer = Account->GetReferrer(I);
    if (Referrer->ConstraintsTo(Account) & (1u << ctDenyDelete))
      throw EDataObjectError(Account->ClassName() + ":" + Account->GetOID() + "は\r\n" +
                             Referrer->ClassName() + ":" + Referrer->GetOID() + "\r\n" +
                             DataObjMsg::CannotFree);
  }
  {
    TStepScope Step(FHistory, BooksMsg::StepDeleteAccount);
    // A removed account lives on in the history, so no free notification would clear the selector;
    // it has to let go here.
    if (AccountSelector->Data() == Account) AccountSelector->SetData(nullptr);
    FHistory.Remove(Account);
    Step.Done();
  }
  RootSelector1->NotifyUpdate();
}

// --- Finding ----------------------------------------------------------------------------------
namespace {
template <class F>
void ForEachAccount(TDataObject* Root, F&& Fn) {
  // A parent is passed before its children, and Root itself is not passed. The count is read once,
  // so Fn must not add or remove accounts.
  for (int32_t I = 0, N = Root->GetDataCount(); I < N; ++I) {
    auto* S = DynCast<TFiscSubject>(Root->GetComponent(I));
    if (!S || S->Is<TAllotNote>()) continue;
    Fn(S);
    ForEachAccount(S, Fn);
  }
}
}  // namespace

std::vector<TFiscSubject*> TBooksData::MatchAccounts(const String& Text) const {
  std::vector<TFiscSubject*> Found;
  TFiscLedger* L = Ledger();
  if (!L) return Found;
  ForEachAccount(L, [&](TFiscSubject* S) {
    // Empty text matches every account.
    if (Text.empty() || S->DataName().find(Text) != String::npos || S->Code().find(Text) != String::npos)
      Found.push_back(S);
  });
  return Found;
}

TFiscSubject* TBooksData::FindAccount(const String& Text) const {
  TFiscLedger* L = Ledger();
  if (!L || Text.empty()) return nullptr;
  // Code goes before name, and a partial match in ledger order comes last. A line found by either
  // lookup is passed over.
  if (TFiscSubject* S = L->FindSubjectByCode(Text); S && !S->Is<TAllotNote>()) return S;
  if (TFiscSubject* S = L->FindSubject(Text); S && !S->Is<TAllotNote>()) return S;
  std::vector<TFiscSubject*> Found = MatchAccounts(Text);
  return Found.empty() ? nullptr : Found.front();
}

std::vector<TSlip*> TBooksData::SuggestSlips(const String& Text, size_t Max) const {
  std::vector<TSlip*> Found;
  TSlipFolder* F = Folder();
  // Empty text suggests nothing, unlike in MatchAccounts.
  if (!F || Text.empty()) return Found;
  // The folder is in entry order: from its end, the most recent first.
  for (int32_t I = F->GetDataCount() - 1; I >= 0 && Found.size() < Max; --I)
    if (auto* S = DynCast<TSlip>(F->GetComponent(I)); S && S->Summary().find(Text) != String::npos)
      Found.push_back(S);
  return Found;
}

TDateTime TBooksData::ParseDate(const String& Text) const {
  TAccountBook* B = Book();
  if (!B) throw EFiscError(BooksMsg::NoBook);
  try {
    return B->StrToAcDate(Text);
  } catch (const Exception&) {
    // Whatever the book's conversion raises becomes one message with the typed text; the error for
    // no book lies outside the try and keeps its own wording.
    throw EConvertError(BooksMsg::BadDate + Text);
  }
}
