// The accounting model: account subjects and their kinds, slips and journal lines, balances computed
// on every read, the ledger and the one current account book, reference lists of accounts, the
// registry of subject classes and the helpers that read typed amounts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "core/DataObj.h"
#include "platform/classes/Classes.h"

class TFiscSubject;
class TAllotNote;
class TSlip;
class TSlipFolder;
class TFiscProfit;
class TFiscLoss;
class TFiscLedger;
class TFiscIncome;
class TAccountBook;
class TSubjectRefList;

// The side of an account or of a journal line.
enum TDrCr : uint8_t { dcDebtor, dcCreditor };
const TTypeInfo* TypeInfoFor(TypeTag<TDrCr>);

// --- Numeric text ------------------------------------------------------------------------------
// Each reduces its text to the bytes + - . 0-9 (in order) and works on that alone. The two
// conversions raise EConvertError "'<reduced text>' は浮動小数点数ではありません" when the reduced
// text is no plain decimal number or is out of range; Currency keeps four decimals, halves to even.
Currency CommaStrToCurr(const String& S);
Extended CommaStrToFloat(const String& S);
// Whether the reduced texts are equal (as texts, not as numbers).
bool CompareNumStr(const String& S1, const String& S2);

// --- Errors ------------------------------------------------------------------------------------
KIV_EXCEPTION(EFiscError, Exception);
KIV_EXCEPTION(ESlipError, EFiscError);
KIV_EXCEPTION(EFiscSubjectError, Exception);

// The unit's own texts.
namespace FiscMsg {
inline constexpr const char* SubjectNamePrefix = "科目名：";
inline constexpr const char* NameInUse = "は既に使われています";
inline constexpr const char* NameNotFound = " が見つかりません";
inline constexpr const char* DoubleRegistration = "の二重登録";
inline constexpr const char* BookExists = "AcBookは既に生成されています";
inline constexpr const char* Unbalanced = "貸借不一致";
inline constexpr const char* NoteExplain = "仕訳データ（科目ではありません）";
// Conditions the model leaves to the implementation.
inline constexpr const char* NoBook = "AcBookが生成されていません";
inline constexpr const char* NoLedger = "総勘定元帳がありません";
inline constexpr const char* NoSlipFolder = "伝票フォルダがありません";
inline constexpr const char* NoteWithoutSlip = "伝票のない仕訳データです";
inline constexpr const char* NoProfitGroup = "収入（収益）の科目グループがありません";
inline constexpr const char* NoLossGroup = "経費の科目グループがありません";
inline constexpr const char* IncomeInsideGroup =
    "所得（利益）の科目が収入（収益）または経費の科目グループの中にあります";
inline constexpr const char* NoSlipGiven = "伝票が指定されていません";
inline constexpr const char* SlipHasOwner = "は既に所有されているので綴じられません";
inline constexpr const char* NotASlipClass = "は伝票のクラスではありません";
inline constexpr const char* RefWithoutSubject = "科目を参照していない参照セルがあります";
inline constexpr const char* NoSubjectClassList = "SubjectClassListがありません";
}  // namespace FiscMsg

// --- Account subjects --------------------------------------------------------------------------
// One account of the books; its kind (class) fixes its normal side and its explanation. Every
// amount is computed on each read from the children: journal lines and sub-accounts.
class TFiscSubject : public TDataObject {
  KIV_CLASS(TFiscSubject, TDataObject)
 public:
  explicit TFiscSubject(TComponent* AOwner);
  // Frees, last child first, the slip of every own journal line (in whole: its lines in other
  // accounts go too) and every sub-account, then this subject through the checked data-object Free.
  void Free() override;
  // An insertion is not passed on to the children, nor is the destruction of a plain journal line
  // while every child is a plain line (see Subjects.cpp); other removals are.
  void Notification(TComponent* Component, TOperation Operation) override;
  // TAllotNote while every child is a plain journal line (of that class, owning nothing): an
  // account's lines are most of a book, and a walk for accounts need not look at each.
  TClass ChildClass() override;

  // Virtual operations, in slot order.
  virtual TDrCr GetDrCr() const;  // abstract here: EAbstractError
  virtual Currency GetValue() const;
  virtual Currency GetDrValue() const;
  virtual Currency GetCrValue() const;
  virtual int32_t GetNoteCount() const;
  // The own journal line at Index among the children that are lines; null out of range.
  virtual TAllotNote* GetNotes(int32_t Index) const;
  // The slip of the own line with the earliest date (the first met among equal dates), or null.
  virtual TSlip* GetFirstSlip() const;
  // 1 January of the current book's Year.
  virtual TDateTime GetDate() const;
  // Renames after checking that no subject of the ledger bears Name (this one included).
  virtual void SetSubjectName(const String& Name);
  virtual String GetExplain() const;  // abstract here: EAbstractError
  virtual Currency GetInitialCarryover() const;
  // Balance at the end of month Month of the book's year (Month < 1: the initial carry-over).
  virtual Currency MonthlyCarry(int32_t Month) const;
  virtual Currency MonthlyIncValue(int32_t Month) const;
  virtual Currency MonthlyDrValue(int32_t Month) const;
  virtual Currency MonthlyCrValue(int32_t Month) const;
  // Balance at the end of Date.
  virtual Currency DailyCarry(TDateTime Date) const;
  // Movement and postings from StartDate to EndDate, both included.
  virtual Currency PeriodicalIncValue(TDateTime StartDate, TDateTime EndDate) const;
  virtual Currency PeriodicalDrValue(TDateTime StartDate, TDateTime EndDate) const;
  virtual Currency PeriodicalCrValue(TDateTime StartDate, TDateTime EndDate) const;

  Currency CarriedValue() const { return FAccount ? FAccount->CarriedValue : Currency(); }
  void SetCarriedValue(Currency Value);
  const String& Code() const { return FAccount ? FAccount->Code : EmptyCode(); }
  void SetCode(const String& Value);

 protected:
  ~TFiscSubject() override = default;
  // +1 when Child stands on this subject's side, -1 otherwise (both asked afresh).
  int SideFactor(const TFiscSubject* Child) const { return Child->GetDrCr() == GetDrCr() ? 1 : -1; }

 private:
  friend class TAllotNote;
  // Whether there are children and every one is a plain journal line (of that class, owning nothing).
  bool OnlyPlainLines() const;
  // How many children are not plain journal lines; -1 until counted after a change of children.
  // First, so that it can sit in the tail of the data object.
  // What only accounts carry, held apart: the journal lines, most subjects of a book, have none.
  struct TAccountPart {
    Currency CarriedValue;
    String Code;
  };
  static const String& EmptyCode();
  TAccountPart& Account();
  void ReleaseAccountIfEmpty();
  std::unique_ptr<TAccountPart> FAccount;
  // Last, so that a journal line's side sits in the tail behind it and a line stays in the
  // allocator's 160-byte class.
  mutable int32_t FOtherChildren = -1;
};

// The account kinds. Each fixes its side and its explanation.
class TFiscProperty : public TFiscSubject {  // assets
  KIV_CLASS(TFiscProperty, TFiscSubject)
 public:
  explicit TFiscProperty(TComponent* AOwner) : TFiscSubject(AOwner) {}
  TDrCr GetDrCr() const override;
  String GetExplain() const override;

 protected:
  ~TFiscProperty() override = default;
};

class TFiscLoss : public TFiscSubject {  // expenses
  KIV_CLASS(TFiscLoss, TFiscSubject)
 public:
  explicit TFiscLoss(TComponent* AOwner) : TFiscSubject(AOwner) {}
  TDrCr GetDrCr() const override;
  String GetExplain() const override;

 protected:
  ~TFiscLoss() override = default;
};

class TFiscDebt : public TFiscSubject {  // liabilities
  KIV_CLASS(TFiscDebt, TFiscSubject)
 public:
  explicit TFiscDebt(TComponent* AOwner) : TFiscSubject(AOwner) {}
  TDrCr GetDrCr() const override;
  String GetExplain() const override;

 protected:
  ~TFiscDebt() override = default;
};

class TFiscCapital : public TFiscSubject {  // capital
  KIV_CLASS(TFiscCapital, TFiscSubject)
 public:
  explicit TFiscCapital(TComponent* AOwner) : TFiscSubject(AOwner) {}
  TDrCr GetDrCr() const override;
  String GetExplain() const override;

 protected:
  ~TFiscCapital() override = default;
};

class TFiscProfit : public TFiscSubject {  // revenue
  KIV_CLASS(TFiscProfit, TFiscSubject)
 public:
  explicit TFiscProfit(TComponent* AOwner) : TFiscSubject(AOwner) {}
  TDrCr GetDrCr() const override;
  String GetExplain() const override;

 protected:
  ~TFiscProfit() override = default;
};

// Income: the revenue group's value less the expense group's, whatever its own children.
class TFiscIncome : public TFiscCapital {
  KIV_CLASS(TFiscIncome, TFiscCapital)
 public:
  explicit TFiscIncome(TComponent* AOwner) : TFiscCapital(AOwner) {}
  String GetExplain() const override;
  // The first revenue (expense) group among the direct children of the current book's ledger;
  // null without a book or ledger.
  virtual TFiscProfit* GetProfit() const;
  virtual TFiscLoss* GetLoss() const;
  // EFiscError when either group is missing, or when the income account stands inside one of
  // them (its value would then take part in itself).
  Currency GetValue() const override;

 protected:
  ~TFiscIncome() override = default;

 private:
  mutable bool FInGetValue = false;
};

// The owner's capital.
class TFiscPrivateCapital : public TFiscCapital {
  KIV_CLASS(TFiscPrivateCapital, TFiscCapital)
 public:
  explicit TFiscPrivateCapital(TComponent* AOwner) : TFiscCapital(AOwner) {}
  String GetExplain() const override;

 protected:
  ~TFiscPrivateCapital() override = default;
};

// The root of the account tree; its direct children are the top-level account groups.
class TFiscLedger : public TFiscSubject {
  KIV_CLASS(TFiscLedger, TFiscSubject)
 public:
  explicit TFiscLedger(TComponent* AOwner) : TFiscSubject(AOwner) {}
  TDrCr GetDrCr() const override;
  String GetExplain() const override;

  // Pre-order search from the ledger itself through subject children only, by exact comparison;
  // an empty key finds nothing.
  TFiscSubject* FindSubject(const String& Name) const;
  TFiscSubject* FindSubjectByCode(const String& Code) const;
  // The first direct child of the kind (or of a derived kind), or null.
  TFiscProperty* GetFiscProperty() const;
  TFiscLoss* GetLoss() const;
  TFiscDebt* GetDebt() const;
  TFiscCapital* GetCapital() const;
  TFiscProfit* GetProfit() const;

 protected:
  ~TFiscLedger() override = default;
};

// --- Slips and journal lines -------------------------------------------------------------------
// A line posts an amount to its owner account on one side and refers to its slip under a
// deny-delete constraint: the slip knows its lines through its referrer list.
class TAllotNote : public TFiscSubject {
  KIV_CLASS(TAllotNote, TFiscSubject)
 public:
  // Carries no identifier: the name is emptied after construction.
  explicit TAllotNote(TComponent* AOwner);
  // A book holds millions of lines: each takes its size alone from a large block, without the
  // C heap's word before it, and the blocks go back once no line is left. A class made from this
  // one, of another size, takes the C heap's, and so does every line under the address sanitizer.
  static void* operator new(size_t Size);
  static void operator delete(void* Block, size_t Size);
  // Copies side and amount from another line; anything else is ignored.
  void Assign(TPersistent* Source) override;
  // Drops a name read from a data file.
  void Loaded() override;
  // The removal of a sibling is ignored where it cannot concern the line (see Slips.cpp).
  void Notification(TComponent* Component, TOperation Operation) override;

  virtual TFiscSubject* GetSubject() const;  // the owner
  // What a ledger shows beside the line: the owning account's carried-over value and its own
  // lines up to this one, on the account's side. Read-only, computed on every read.
  Currency RunningBalance() const;

  TDrCr GetDrCr() const override { return FDrCr; }
  Currency GetValue() const override { return FValue; }
  Currency GetDrValue() const override { return FDrCr == dcDebtor ? FValue : Currency(); }
  Currency GetCrValue() const override { return FDrCr == dcCreditor ? FValue : Currency(); }
  // The slip's date; EFiscError for a line without slip.
  TDateTime GetDate() const override;
  String GetExplain() const override;
  Currency GetInitialCarryover() const override { return Currency(); }
  Currency DailyCarry(TDateTime Date) const override;
  Currency PeriodicalIncValue(TDateTime StartDate, TDateTime EndDate) const override;
  Currency PeriodicalDrValue(TDateTime StartDate, TDateTime EndDate) const override;
  Currency PeriodicalCrValue(TDateTime StartDate, TDateTime EndDate) const override;

  void SetDrCr(TDrCr Value) { FDrCr = Value; }
  Currency V() const { return FValue; }
  void SetV(Currency Value) { FValue = Value; }
  void SetValue(Currency Value) { FValue = Value; }
  TSlip* Slip() const { return FSlip; }
  // Through the constraint bookkeeping: the old slip drops the line, the new one appends it.
  void SetSlip(TSlip* Value);

 protected:
  ~TAllotNote() override = default;

 private:
  friend class TSlip;
  TDrCr FDrCr = dcDebtor;  // first: in the subject's tail
  Currency FValue;
  TSlip* FSlip = nullptr;
};

// A book holds millions of journal lines: with the allocator's header one stays within 160 bytes.
static_assert(sizeof(TAllotNote) + sizeof(size_t) <= 160,
              "a journal line fits the allocator's 160-byte class");

// One transaction: dated, numbered, with a summary. Its lines are owned by their accounts.
class TSlip : public TDataObject {
  KIV_CLASS(TSlip, TDataObject)
 public:
  // Date: today, but not after 31 December of the current book's year.
  explicit TSlip(TComponent* AOwner);
  // Frees the lines, then the slip through the checked data-object Free.
  void Free() override;
  // The removal of a sibling is ignored where it cannot concern the slip (see Slips.cpp).
  void Notification(TComponent* Component, TOperation Operation) override;
  // Copies date and summary and posts copies of the source's lines (not SlipNo). A source that
  // is no slip, or this slip itself, changes nothing.
  void Assign(TPersistent* Source) override;

  // Virtual operations, in slot order.
  virtual void FreeNotes();  // the last line first
  // Debit amounts less credit amounts: 0 for a balanced slip.
  virtual Currency Sum() const;

  // EListError out of range; EInvalidCast for a referrer that is no journal line.
  TAllotNote* GetNotes(int32_t Index) const;
  int32_t GetNoteCount() const;
  int32_t GetDrNoteCount() const;
  int32_t GetCrNoteCount() const;
  // The position of Note among the lines, or -1.
  int32_t IndexOfNote(const TAllotNote* Note) const;
  // What a journal shows of a slip: the debit and credit amounts, and "貸借不一致" while they
  // differ (the empty text for a balanced slip). Read-only, computed on every read.
  Currency DrTotal() const;
  Currency CrTotal() const;
  String BalanceMark() const;

  const String& Summary() const { return FSummary; }
  void SetSummary(const String& Value) { FSummary = Value; }
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime Value) { FDate = Value; }
  int32_t SlipNo() const { return FSlipNo; }
  void SetSlipNo(int32_t Value) { FSlipNo = Value; }

 protected:
  ~TSlip() override = default;

 private:
  String FSummary;
  TDateTime FDate;
  int32_t FSlipNo = 0;
};

// The numbered slips of the book, in insertion order.
class TSlipFolder : public TDataObject {
  KIV_CLASS(TSlipFolder, TDataObject)
 public:
  explicit TSlipFolder(TComponent* AOwner) : TDataObject(AOwner) {}
  // An insertion is not passed on to the slips, nor is the destruction of a plain slip while every
  // child is a plain slip (see Slips.cpp); other removals are.
  void Notification(TComponent* Component, TOperation Operation) override;
  // Numbers Slip with the next number and makes the folder its owner. EIntOverflow at the largest
  // number; the platform's duplicate-name error (after numbering) when the name is taken;
  // EFiscError for no slip or a slip that already has an owner.
  virtual void BindSlip(TSlip* Slip);
  // The child at Index as a slip (EInvalidCast for another kind of child).
  TSlip* GetSlip(int32_t Index) const;
  int32_t GetSlipCount() const { return GetComponentCount(); }
  // LastSlipNo + 1 (EIntOverflow at the largest number); changes nothing.
  int32_t NextSlipNo() const;

  int32_t LastSlipNo() const { return FLastSlipNo; }
  void SetLastSlipNo(int32_t Value) { FLastSlipNo = Value; }

 protected:
  ~TSlipFolder() override = default;

 private:
  friend class TSlip;
  int32_t FLastSlipNo = 0;
  int32_t FOtherChildren = -1;  // children that are not plain slips; -1 until counted
};

// A new unowned slip of SlipClass (TSlip when null) dated today and numbered with the folder's
// next number, with a debit line in DrSubject and a credit line in CrSubject (each when given).
// The caller binds it (TSlipFolder::BindSlip). EFiscError without a book or a slip folder.
TSlip* MakeNewSlip(TClass SlipClass, TFiscSubject* DrSubject, TFiscSubject* CrSubject, Currency Value);
// The slip of one of Subject's own lines that also posts to Other, or null.
TSlip* FindSlip(const TFiscSubject* Subject, const TFiscSubject* Other);

// --- The account book ---------------------------------------------------------------------------
// The owner's details, stored as nested properties of the book.
class TUserAttribute : public TPersistent {
  KIV_CLASS(TUserAttribute, TPersistent)
 public:
  TUserAttribute() = default;

  String HomeAddr, ShopAddr, BusinessType, ShopName, UserName, UserNameRuby, HomePhoneNo, ShopPhoneNo,
      GroupeName, AccountantAddr, AccountantName, AccountantPhoneNo;

 protected:
  ~TUserAttribute() override = default;
};

// The book of one year; at most one exists at a time, reachable as AcBook.
class TAccountBook : public TDataObject {
  KIV_CLASS(TAccountBook, TDataObject)
 public:
  // EFiscError "AcBookは既に生成されています" while another book exists (nothing is constructed).
  explicit TAccountBook(TComponent* AOwner);
  // Frees the user attributes, destroys the children while AcBook still refers to the book,
  // then clears AcBook.
  void Destroy() override;

  TFiscLedger* GetLedger() const;
  TFiscIncome* GetIncome() const;
  TSlipFolder* GetSlipFolder() const;
  // The first direct child that is a reference list named Name exactly.
  TSubjectRefList* FindRefCollection(const String& Name) const;
  // Period 0: 1 January / 31 December of Year; else the stored dates.
  TDateTime GetStartDate() const;
  TDateTime GetEndDate() const;
  // A date typed in the short date format, moved into the book's period.
  TDateTime StrToAcDate(const String& Text) const;

  TUserAttribute* UserAttribute() const { return FUserAttribute; }
  // The book takes Value over and frees the object it held (writing the held one does nothing).
  void SetUserAttribute(TUserAttribute* Value);
  int32_t Year() const { return FYear; }
  void SetYear(int32_t Value) { FYear = Value; }
  int32_t Period() const { return FPeriod; }
  void SetPeriod(int32_t Value) { FPeriod = Value; }
  void SetStartDate(TDateTime Value) { FStartDate = Value; }
  void SetEndDate(TDateTime Value) { FEndDate = Value; }

 protected:
  ~TAccountBook() override = default;

 private:
  TUserAttribute* FUserAttribute = nullptr;
  int32_t FYear = 0;
  int32_t FPeriod = 0;
  TDateTime FStartDate;
  TDateTime FEndDate;
};

// The current account book, or null.
extern TAccountBook* AcBook;

// --- Reference lists ---------------------------------------------------------------------------
// One reference cell: an account at a column and row. Freed with the account it refers to.
class TSubjectRefContainer : public TDataObject {
  KIV_CLASS(TSubjectRefContainer, TDataObject)
 public:
  // Carries no identifier: the name is emptied after construction.
  explicit TSubjectRefContainer(TComponent* AOwner);
  // Through the constraint bookkeeping (a cascade reference).
  virtual void SetSubject(TFiscSubject* Value);

  TFiscSubject* Subject() const { return FSubject; }
  int32_t Col() const { return FCol; }
  void SetCol(int32_t Value) { FCol = Value; }
  int32_t Row() const { return FRow; }
  void SetRow(int32_t Value) { FRow = Value; }

 protected:
  ~TSubjectRefContainer() override = default;

 private:
  TFiscSubject* FSubject = nullptr;
  int32_t FRow = 0;
  int32_t FCol = 0;
};

// A named list of account references that sums their balances.
class TSubjectRefList : public TDataObject {
  KIV_CLASS(TSubjectRefList, TDataObject)
 public:
  explicit TSubjectRefList(TComponent* AOwner) : TDataObject(AOwner) {}

  // Virtual operations, in slot order.
  // A reference to the ledger's account named Name; EFiscSubjectError when there is none.
  virtual void Add(const String& Name);
  // A reference at Col, Row; nothing for a null subject.
  virtual void AddSubject(TFiscSubject* Subject, int32_t Col, int32_t Row);
  // Frees the first cell that refers to Subject.
  virtual void RemoveSubject(TFiscSubject* Subject);
  virtual TFiscSubject* GetSubjectByPos(int32_t Col, int32_t Row) const;
  // Sums of Value (InitialCarryOver) over the referenced subjects, sides disregarded.
  // EFiscSubjectError for a cell without subject.
  virtual Currency Sum() const;
  virtual Currency CarriedSum() const;

  // The subject of the cell at Index (EListError out of range; null for a cell without subject).
  TFiscSubject* GetSubjects(int32_t Index) const;
  // The highest index whose cell refers to Subject; -1 for none or null.
  int32_t IndexOf(const TFiscSubject* Subject) const;
  int32_t Count() const { return GetComponentCount(); }

  const String& CollectionName() const { return FCollectionName; }
  void SetCollectionName(const String& Value) { FCollectionName = Value; }

 protected:
  ~TSubjectRefList() override = default;

 private:
  String FCollectionName;
};

// --- Subject class registry ----------------------------------------------------------------------
// A module is the program or a loaded shared object; its handle is the base address at which the
// dynamic loader mapped it. 0 stands for every module.
using TModuleHandle = void*;
// The module whose image holds the class description (null when the loader knows none).
TModuleHandle FindClassModule(TClass Class);

// The account kinds the loaded modules offer, in registration order; exists while the unit runs.
extern TList<TClass>* SubjectClassList;
// Appends in order; a class already listed raises EFiscSubjectError "<class>の二重登録" and ends
// the call (the classes before it stay registered).
void RegisterSubjectClasses(std::initializer_list<TClass> Classes);
void RegisterSubjectClasses(std::span<const TClass> Classes);
// Removes the entries of Module (all entries for 0), keeping the order of the others.
void UnRegisterModuleSubjectClasses(TModuleHandle Module);

// The current book and its ledger for the operations that need them: EFiscError when missing.
namespace FiscCls {
TAccountBook* RequireBook();
TFiscLedger* RequireLedger();
// A date of the book's calendar: ERangeError for a part outside 0..65535 (as a 16-bit part
// would), else the platform's date conversion error for a day that does not exist.
TDateTime EncodeBookDate(int32_t Year, int32_t Month, int32_t Day);
}  // namespace FiscCls

// Start and stop of the unit: the 15 data classes, the two reference constraints and the 9
// subject classes.
namespace FiscCls {
void Initialize();
void Finalize();
}  // namespace FiscCls
