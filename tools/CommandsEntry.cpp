// The commands that keep a book day by day: new starts an empty book of a year with the standard
// chart, add enters a slip (from the command line, as JSON, or by asking), edit and delete
// correct slips by number and lines by position. Every command that writes takes the file's lock and replaces
// the file only once the new content is whole, as set does.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "accounting/StandardChart.h"
#include "platform/rtl/Cp932.h"
#include "tools/KivTool.h"

// Encodes the text and drops the result: only whether Cp932Encode throws matters. Its message is
// passed on with What in front, so the user reads which text failed, such as "the summary: ...".
// RunAdd and RunEdit call it before a summary is posted or set, so a text that cannot be encoded
// is refused while nothing has been saved.
void Cp932Check(const String& Text, const String& What) {
  try {
    Cp932Encode(Text);
  } catch (const Exception& E) {
    throw Exception(What + ": " + E.Message());
  }
}

// --- new ------------------------------------------------------------------------------------------------

static int RunNew(const TCommand&, const TArgs& Args);

// The table is built at the first call and lives to the end of the program, so the returned
// reference stays valid. RunNew reads Positional[0] without looking at the count and relies on the
// limits 1 and 1 given here.
const TCommand& NewCommand() {
  static const TCommand Command = {
      "new",
      "FILE",
      "start an empty book of a year with the standard chart",
      "Writes a new account book to FILE: the year (default: this year) as the book's calendar\n"
      "year, the owner's name, and the standard chart of accounts of a sole proprietor in the\n"
      "five groups (assets, expenses, liabilities, capital, revenue) with three-digit codes, no\n"
      "carried values and an empty slip folder. An existing FILE is never replaced.\n",
      1,
      1,
      {{"--year", "Y", "the book's year, 1 to 9999 (default: this year)"},
       {"--owner", "NAME", "the owner's name"}},
      RunNew};
  return Command;
}

static int RunNew(const TCommand&, const TArgs& Args) {
  const String& FileName = Args.Positional[0];
  int Y, M, D;
  DecodeDate(Date(), Y, M, D);
  int32_t Year = int32_t(Args.IntValue("--year", Y, 1, 9999));
  // Owner below is held by reference, so the default that Value may hand back has to outlive the
  // call; a temporary String would not.
  static const String None;
  const String& Owner = Args.Value("--owner", None);
  if (AcBook) throw Exception("an account book is already open");
  TOwned<TAccountBook> Book(NewStandardBook(nullptr, Year, Owner));
  // The name is claimed with an exclusive create, so that a file another process makes meanwhile
  // (or a link, even one to nothing) is never replaced; the save then replaces only our empty claim.
  int Claim = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // errno is read at once, before another call can change it. Only EEXIST means that the name is
  // taken; a missing directory or a lack of rights gets the system's own text.
  if (Claim < 0) {
    if (errno == EEXIST) throw Exception(FileName + ": the file exists; nothing is written");
    throw Exception(FileName + ": cannot create the file (" + std::strerror(errno) + ")");
  }
  ::close(Claim);
  // The claim has already left an empty file under the name. Whatever SaveTree throws, the file is
  // removed before the exception goes on, or a second try would be refused because the file
  // exists.
  try {
    SaveTree(Book.get(), FileName);
  } catch (...) {
    ::unlink(FileName.c_str());
    throw;
  }
  return ExitOk;
}

// --- Slips: what add, edit and import share ---------------------------------------------------------------

Currency ParseAmount(const String& Text, const String& What) {
  // Digits with optional grouping commas, at most four decimals, an optional sign: exact, never
  // through a floating-point number. At most a trillion yen, so no sum of lines can overflow.
  std::string_view T = Text;
  // Never returns: it throws with the whole text as typed, although T may have lost its sign by
  // then. The Currency return type only lets the checks below be written as one return statement
  // each.
  auto Bad = [&](const char* Why) -> Currency {
    throw Exception(What + ": '" + Text + "' is no amount (" + Why + ")");
  };
  bool Negative = false;
  if (!T.empty() && (T[0] == '-' || T[0] == '+')) {
    Negative = T[0] == '-';
    T.remove_prefix(1);
  }
  // The two sides of the point are gathered as separate integers: "1,234.5" gives Units 1234 and
  // Frac 5 with FracDigits 1.
  int64_t Units = 0, Frac = 0;
  int IntDigits = 0, FracDigits = 0;
  bool Point = false;
  for (char C : T) {
    // A comma is skipped wherever it stands after the first digit and before the point; the size
    // of the groups is not looked at. ",5" and "1.2,3" fall through to the digit test and are
    // refused.
    if (C == ',' && !Point && IntDigits > 0) continue;
    if (C == '.' && !Point) {
      Point = true;
      continue;
    }
    if (C < '0' || C > '9') return Bad("digits, a point and commas");
    if (Point) {
      if (++FracDigits > 4) return Bad("at most four decimals");
      Frac = Frac * 10 + (C - '0');
    } else {
      // Counting digits before they are added keeps Units within 13 digits, far inside 64 bits, so
      // the exact limit can be tested after the loop. Leading zeros count as digits too.
      if (++IntDigits > 13) return Bad("too large");
      Units = Units * 10 + (C - '0');
    }
  }
  if (IntDigits == 0 && FracDigits == 0) return Bad("no digits");
  if (Point && FracDigits == 0) return Bad("no digits after the point");
  // Brings Frac to ten-thousandths whatever the number of decimals typed: 5 from ".5" becomes
  // 5000, 25 from ".25" becomes 2500, and four decimals stay as they are.
  for (int I = FracDigits; I < 4; ++I) Frac *= 10;
  if (Units > 1000000000000) return Bad("more than 1,000,000,000,000");
  // With Units at most 10 to the 12th and four decimals, the scaled value stays near 10 to the
  // 16th, well within int64_t. The sign is put on last, so "-0.5" keeps it although its Units are
  // 0.
  int64_t Scaled = Units * Currency::Scale + Frac;
  return Currency::FromScaled(Negative ? -Scaled : Scaled);
}

// The account is used without a null test, so this relies on ResolveAccount throwing when Key
// finds nothing. The command line, JSON and --account all come through here; the asking path makes
// the same test for the income account in CompleteAccount.
TFiscSubject* PostingAccount(TAccountBook* Book, const String& Key) {
  TFiscSubject* Account = ResolveAccount(Book, Key);
  if (Account->Is<TFiscIncome>())
    throw Exception("'" + Key +
                    "' is the income account: its balance is revenue less expenses, not its lines");
  return Account;
}

// Amounts are signed here, debits above zero and credits below, so a slip balances when they add
// up to 0. One line may come without an amount and gets the negated sum of the others: 1100 and
// -1000 leave -100, a credit of 100. Must run before PostSlip, which does not look at HasAmount.
void BalanceSlip(TNewSlip& Spec, bool AllowUnbalanced) {
  if (Spec.Lines.size() < 2) throw Exception("a slip needs two lines or more");
  Currency Sum;
  // Index of the line without an amount, -1 while there is none. A second one is refused, since
  // the remainder could be split between the two in many ways.
  int Elided = -1;
  for (size_t I = 0; I < Spec.Lines.size(); ++I) {
    const TNewLine& L = Spec.Lines[I];
    if (!L.HasAmount) {
      if (Elided >= 0) throw Exception("only one line may leave its amount out");
      Elided = int(I);
      continue;
    }
    if (L.Amount == Currency())
      throw Exception("line " + IntToStr(int64_t(I + 1)) + ": an amount of 0 posts nothing");
    Sum += L.Amount;
  }
  if (Elided >= 0) {
    if (Sum == Currency())
      throw Exception("the other lines balance: the line without an amount would post 0");
    // The slip balances by construction now, so the test below is passed over and AllowUnbalanced
    // plays no part.
    Spec.Lines[size_t(Elided)].Amount = -Sum;
    Spec.Lines[size_t(Elided)].HasAmount = true;
    return;
  }
  if (Sum != Currency() && !AllowUnbalanced) {
    // The totals are worked out only for the message. Lines of 1100 and -1000 give debits 1,100,
    // credits 1,000 (Cr is negated for show) and difference 100.
    Currency Dr, Cr;
    for (const TNewLine& L : Spec.Lines) (L.Amount > Currency() ? Dr : Cr) += L.Amount;
    throw Exception("the slip does not balance: debits " + GroupedAmount(Dr) + ", credits " +
                    GroupedAmount(-Cr) + ", difference " + GroupedAmount(Sum) +
                    " (--unbalanced takes it as it is)");
  }
}

// Both ends of the period are allowed: a slip on the start date or on the end date passes.
void CheckSlipDate(TAccountBook* Book, TDateTime Date, bool AnyDate) {
  if (AnyDate) return;
  TDateTime Start = Book->GetStartDate(), End = Book->GetEndDate();
  if (Date < Start || Date > End)
    throw Exception("the date " + IsoDate(Date) + " is outside the book's period " + IsoDate(Start) + " to " +
                    IsoDate(End) + " (--any-date takes it)");
}

// Builds the slip with its lines first and binds it to the book's folder last. Expects a Spec that
// went through BalanceSlip: a line still lacking its amount would be posted as a debit of 0.
TSlip* PostSlip(TAccountBook* Book, const TNewSlip& Spec) {
  TSlipFolder* Folder = Book->GetSlipFolder();
  if (!Folder) throw Exception("the book has no slip folder");
  TSlip* Slip = MakeNewSlip(Spec.Class, nullptr, nullptr, Currency());
  Slip->SetDate(Spec.Date);
  Slip->SetSummary(Spec.Summary);
  for (const TNewLine& L : Spec.Lines) {
    auto* Note = new TAllotNote(L.Account);
    // A line keeps its side and a non-negative amount apart, so the signed amount is split: -100
    // becomes a creditor line of 100.
    Note->SetDrCr(L.Amount < Currency() ? dcCreditor : dcDebtor);
    Note->SetV(L.Amount < Currency() ? -L.Amount : L.Amount);
    Note->SetSlip(Slip);
  }
  // Until BindSlip succeeds no folder holds the slip, so a failure has to free it here.
  try {
    Folder->BindSlip(Slip);
  } catch (...) {
    Slip->Free();
    throw;
  }
  return Slip;
}

// Returns text rather than printing it, so that edit and delete can take the listing while the
// slip still exists and print it once the save is done.
String SlipListing(TSlip* Slip) {
  int Width = 8;
  // A first pass finds the widest account name, so that the amounts line up. It measures the
  // cleaned text by display width, not by bytes, as the second pass prints that same text and a
  // kanji takes several bytes. Eight columns are the least; a line without an account is left out
  // here and printed with a blank name.
  for (int I = 0, N = Slip->GetNoteCount(); I < N; ++I)
    if (TComponent* A = Slip->GetNotes(I)->Owner())
      Width = std::max(Width, DisplayWidth(SafeText(static_cast<TDataObject*>(A)->DataName())));
  String Line = "No. " + IntToStr(Slip->SlipNo()) + "  " + IsoDate(Slip->Date()) + "  " +
                SafeText(Slip->ClassName()) + "  ";
  // With an empty summary the line would end in the two spaces put before it, hence the trimming
  // that follows.
  AppendTsvField(Line, Slip->Summary());
  while (!Line.empty() && Line.back() == ' ') Line.pop_back();
  Line += '\n';
  for (int I = 0, N = Slip->GetNoteCount(); I < N; ++I) {
    TAllotNote* Note = Slip->GetNotes(I);
    Line += "    ";
    Line += Note->GetDrCr() == dcDebtor ? "Dr" : "Cr";
    Line += "  ";
    auto* A = static_cast<TDataObject*>(Note->Owner());
    AppendPadded(Line, SafeText(A ? A->DataName() : String()), Width, TTextTable::alLeft);
    Line += "  ";
    AppendPadded(Line, GroupedAmount(Note->V()), 15, TTextTable::alRight);
    Line += '\n';
  }
  return Line;
}

// Text that cannot be a slip number is a usage error; a proper number that no slip bears is an
// ordinary one. Leading zeros do no harm: "007" finds No. 7.
TSlip* FindSlipByNo(TAccountBook* Book, const String& NoText) {
  TSlipFolder* Folder = Book->GetSlipFolder();
  // Ten digits at most keep strtoll within range, but ten digits can still exceed a slip number:
  // "2147483648" passes this test and is refused by the INT32_MAX test below.
  bool Digits =
      !NoText.empty() && NoText.size() <= 10 && NoText.find_first_not_of("0123456789") == String::npos;
  int64_t No = Digits ? std::strtoll(NoText.c_str(), nullptr, 10) : -1;
  if (!Digits || No < 1 || No > INT32_MAX) throw EUsageError("'" + NoText + "' is no slip number");
  // The whole folder is searched instead of stopping at the first match, because a file can hold a
  // number twice and changing one of the two at random would be wrong.
  std::vector<TSlip*> Found;
  if (Folder)
    for (int I = 0, N = Folder->GetComponentCount(); I < N; ++I)
      if (auto* S = DynCast<TSlip>(Folder->ComponentAt(I)); S && S->SlipNo() == No) Found.push_back(S);
  if (Found.empty()) throw Exception("no slip No. " + NoText);
  if (Found.size() > 1)
    throw Exception(IntToStr(int64_t(Found.size())) + " slips bear No. " + NoText +
                    " (kivtool check lists them)");
  return Found.front();
}

namespace {
// One line of the command line: ACCOUNT=AMOUNT, the amount positive for a debit and negative for a
// credit, or written "dr 1000" / "cr 1000"; ACCOUNT alone leaves the amount to balance the slip.
TNewLine ParseLineArg(TAccountBook* Book, const String& Arg, int Index) {
  String What = "line " + IntToStr(Index);
  // Split at the last '=', so an account name may contain one itself: "A=B=100" is the account
  // "A=B" with the amount 100.
  size_t Eq = Arg.rfind('=');
  TNewLine L;
  String Account = Eq == String::npos ? Arg : Arg.substr(0, Eq);
  try {
    L.Account = PostingAccount(Book, Account);
  } catch (const Exception& E) {
    throw Exception(What + ": " + E.Message());
  }
  // HasAmount stays false here, which is how BalanceSlip knows the line to fill in.
  if (Eq == String::npos) return L;
  L.Amount = ParseSignedAmount(Arg.substr(Eq + 1), What);
  L.HasAmount = true;
  return L;
}
}  // namespace

// Takes an optional side in front of what ParseAmount reads, in capitals or not and with or
// without a space: "cr 1000" and "CR1000" both give -1000, "dr 1000" gives 1000. Without a side
// the sign decides.
Currency ParseSignedAmount(const String& Text, const String& What) {
  String T = Text;
  while (!T.empty() && T.front() == ' ') T.erase(0, 1);
  bool Credit = false, Side = false;
  if (T.size() >= 2 && (SameText(T.substr(0, 2), "dr") || SameText(T.substr(0, 2), "cr"))) {
    Credit = SameText(T.substr(0, 2), "cr");
    Side = true;
    T.erase(0, 2);
    while (!T.empty() && T.front() == ' ') T.erase(0, 1);
  }
  Currency V = ParseAmount(T, What);
  // "cr -5" could mean a credit or a credit taken back, so it is refused instead of letting the
  // two signs cancel.
  if (Side && V < Currency()) throw Exception(What + ": '" + Text + "': a side and a sign at once");
  return Credit ? -V : V;
}

// --- add -----------------------------------------------------------------------------------------------

static int RunAdd(const TCommand&, const TArgs& Args);

// The limits let through FILE alone, for asking or JSON, and any number of lines. They cannot
// express the gap between one argument and five, so RunAdd tests that itself.
const TCommand& AddCommand() {
  static const TCommand Command = {
      "add",
      "FILE [DATE SUMMARY LINE LINE...]",
      "enter a slip",
      "Enters a slip dated DATE (yyyy/mm/dd, yyyy-mm-dd, today, yesterday) with SUMMARY and two or\n"
      "more LINEs, and prints its number. A LINE is ACCOUNT=AMOUNT: ACCOUNT a name, a code or a\n"
      "path (資産:現金), AMOUNT positive for a debit and negative for a credit (or \"dr 1000\", \"cr\n"
      "1000\"); one LINE may be ACCOUNT alone, and takes the amount that balances the slip. A slip\n"
      "that does not balance is refused with the difference, unless --unbalanced is given, and\n"
      "so is a date outside the book's period, unless --any-date. --dry-run prints the slip and\n"
      "saves nothing. With --json the slip is read from standard input:\n"
      "  {\"date\": \"2024-01-08\", \"summary\": \"店頭売上\",\n"
      "   \"lines\": [{\"account\": \"現金\", \"debit\": 1100}, {\"account\": \"売上高\", \"credit\": "
      "1000},\n"
      "             {\"account\": \"仮受消費税\"}]}\n"
      "(an \"amount\" may stand for debit or credit, signed; amounts as numbers or texts).\n"
      "Without lines, add asks for the date, the summary and the lines on the terminal, offers the\n"
      "earlier slip most like the summary as the defaults, and completes an account from the\n"
      "beginning of its name (at a terminal with Tab). Saves as set does: locked, and the file\n"
      "replaced only when whole.\n",
      1,
      1000000,
      {{"--dry-run", nullptr, "print the slip and save nothing"},
       {"--json", nullptr, "read the slip as JSON from standard input"},
       {"--unbalanced", nullptr, "take a slip whose debits and credits differ"},
       {"--any-date", nullptr, "take a date outside the book's period"},
       {IgnoreReadErrors, nullptr, "save what was read despite reading warnings"}},
      RunAdd};
  return Command;
}

namespace {
// The limit is tested after each block of up to 64 KiB, so the text can pass 16 MiB by less than
// one block before it is refused.
String ReadAllStdin() {
  String Text;
  char Buf[65536];
  constexpr size_t Limit = 16 << 20;
  size_t N;
  while ((N = std::fread(Buf, 1, sizeof Buf, stdin)) > 0) {
    Text.append(Buf, N);
    if (Text.size() > Limit) throw Exception("standard input: more than 16 MiB");
  }
  return Text;
}

// Builds the same TNewSlip as the command line does, with amounts signed and at most one left out,
// so balancing, the date test and posting are shared. Those checks are left to RunAdd; here only
// the shape of the JSON, its accounts and its amounts are tested.
TNewSlip SlipFromJson(TAccountBook* Book, const TJson& J) {
  if (J.Kind != TJson::jkObject) throw Exception("JSON: the slip is an object");
  // Unknown members are refused, not passed over: a misspelt "summary" would otherwise be lost
  // without a word.
  for (const auto& [K, V] : J.Members)
    if (K != "date" && K != "summary" && K != "lines") throw Exception("JSON: unknown member \"" + K + "\"");
  TNewSlip Spec;
  const TJson* Date = J.Member("date");
  if (!Date || Date->Kind != TJson::jkString)
    throw Exception("JSON: \"date\" is a text such as \"2024-01-08\"");
  Spec.Date = ParseDate(Date->Text, "JSON date");
  if (const TJson* S = J.Member("summary")) {
    if (S->Kind != TJson::jkString) throw Exception("JSON: \"summary\" is a text");
    Spec.Summary = S->Text;
  }
  const TJson* Lines = J.Member("lines");
  if (!Lines || Lines->Kind != TJson::jkArray) throw Exception("JSON: \"lines\" is a list");
  if (Lines->Items.size() > 10000) throw Exception("JSON: more than 10000 lines");
  int Index = 0;
  for (const TJson& L : Lines->Items) {
    String What = "JSON line " + IntToStr(++Index);
    if (L.Kind != TJson::jkObject) throw Exception(What + ": a line is an object");
    TNewLine Line;
    const TJson* Account = L.Member("account");
    if (!Account || Account->Kind != TJson::jkString) throw Exception(What + ": \"account\" is a text");
    try {
      Line.Account = PostingAccount(Book, Account->Text);
    } catch (const Exception& E) {
      throw Exception(What + ": " + E.Message());
    }
    int Amounts = 0;
    for (const auto& [K, V] : L.Members) {
      if (K == "account") continue;
      if (K != "amount" && K != "debit" && K != "credit")
        throw Exception(What + ": unknown member \"" + K + "\"");
      if (V.Kind != TJson::jkNumber && V.Kind != TJson::jkString)
        throw Exception(What + ": \"" + K + "\" is a number");
      // The number is read from its text, which keeps it exact. ParseAmount would refuse "1e3"
      // too, but this message tells the user how to write it.
      if (V.Text.find_first_of("eE") != String::npos && V.Kind == TJson::jkNumber)
        throw Exception(What + ": \"" + K + "\": write the amount without an exponent");
      Currency A = ParseAmount(V.Text, What + " " + K);
      // A "debit" or "credit" names its side already, so a minus is refused there; only "amount"
      // may carry one. A credit of 1000 is stored as -1000.
      if (K != "amount" && A < Currency()) throw Exception(What + ": \"" + K + "\" is not negative");
      Line.Amount = K == "credit" ? -A : A;
      Line.HasAmount = true;
      ++Amounts;
    }
    // None at all is allowed and leaves the line for BalanceSlip. With two of them, the later
    // would have overwritten the earlier in the loop above.
    if (Amounts > 1) throw Exception(What + ": one of \"amount\", \"debit\" and \"credit\"");
    Spec.Lines.push_back(Line);
  }
  return Spec;
}
}  // namespace

TNewSlip AskSlip(TAccountBook* Book);

// Three sources (JSON, arguments, questions) fill one TNewSlip; from there on the path is the
// same: balance, date, summary, posting. An exception at any step leaves the callback before it
// can return true for the save.
static int RunAdd(const TCommand&, const TArgs& Args) {
  const String& FileName = Args.Positional[0];
  size_t N = Args.Positional.size();
  bool Json = Args.Has("--json");
  if (Json && N > 1) throw EUsageError("--json reads the slip from standard input: no DATE, SUMMARY or LINE");
  // FILE, DATE, SUMMARY and two LINEs make five arguments, and FILE alone means asking; two to
  // four are an unfinished slip.
  if (!Json && N > 1 && N < 5) throw EUsageError("give DATE, SUMMARY and two LINEs or more");
  String JsonText;
  // Read before ChangeFile starts, so a slow or endless input is not waited for while the file is
  // locked. It is parsed only inside, as the accounts need the loaded book.
  if (Json) JsonText = ReadAllStdin();
  bool DryRun = Args.Has("--dry-run");
  int32_t Number = 0;
  ChangeFile(FileName, FileName, Args, [&](TLoadedFile& File) {
    TAccountBook* Book = File.Book();
    TNewSlip Spec;
    if (Json) {
      Spec = SlipFromJson(Book, ParseJson(JsonText));
    } else if (N > 1) {
      Spec.Date = ParseDate(Args.Positional[1], "DATE");
      Spec.Summary = Args.Positional[2];
      // The first LINE is argument 3, so I - 2 numbers the lines from 1 in the messages.
      for (size_t I = 3; I < N; ++I) Spec.Lines.push_back(ParseLineArg(Book, Args.Positional[I], int(I - 2)));
    } else {
      Spec = AskSlip(Book);
    }
    BalanceSlip(Spec, Args.Has("--unbalanced"));
    CheckSlipDate(Book, Spec.Date, Args.Has("--any-date"));
    if (Spec.Summary.size() > 4096) throw Exception("the summary is longer than 4096 bytes");
    Cp932Check(Spec.Summary, "the summary");
    TSlip* Slip = PostSlip(Book, Spec);
    // Copied out because the slip belongs to the book loaded for this callback, while the number
    // is printed after ChangeFile has returned, when the save is done.
    Number = Slip->SlipNo();
    // A dry run goes through every check and the posting, so the listing shows the number the slip
    // would get. Returning false tells ChangeFile not to save.
    if (DryRun) {
      TOutput Out(stdout);
      Out << SlipListing(Slip);
      Out.Flush();
      PrintError("dry run: nothing saved");
      return false;
    }
    return true;
  });
  if (!DryRun) {
    TOutput Out(stdout);
    Out << IntToStr(Number) << '\n';
    Out.Flush();
  }
  return ExitOk;
}

// --- add, asking ---------------------------------------------------------------------------------------

namespace {
// Questions go to stderr, so stdout carries only the slip's number, as without asking.
class TAsker {
 public:
  // Completions of what was typed so far: the account names it begins.
  using TCompleter = std::function<std::vector<String>(const String&)>;

  // Both ends must be a terminal: keys are read from stdin and echoed with the prompt on stderr.
  // If either is redirected, whole lines are read as from a pipe.
  TAsker() : FTerminal(isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {}

  // The answer, trimmed; the default for an empty one. The end of the input abandons the slip. At
  // a terminal, Tab completes with Complete.
  String Ask(const String& Question, const String& Default = String(), const TCompleter& Complete = nullptr) {
    String Prompt = Question;
    if (!Default.empty()) Prompt += " [" + SafeText(Default) + "]";
    Prompt += ": ";
    String Line;
    bool Ended = FTerminal ? !ReadAtTerminal(Prompt, Line, Complete) : !ReadPiped(Prompt, Line);
    // A last line without a line break still counts as an answer; only an end with nothing typed
    // abandons the slip. A bare Enter is no end and gives the default below.
    if (Ended && Line.empty()) {
      std::fputs("\n", stderr);
      throw Exception("the input ended: nothing saved");
    }
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ')) Line.pop_back();
    while (!Line.empty() && Line.front() == ' ') Line.erase(0, 1);
    return Line.empty() ? Default : Line;
  }
  void Say(const String& Text) {
    String T = SafeText(Text, TBreaks::Keep) + "\n";
    std::fputs(T.c_str(), stderr);
    std::fflush(stderr);
  }

 private:
  static constexpr size_t MaxLine = 4096;

  // Whether Text ends with a whole UTF-8 character (or a byte that begins none).
  static bool EndsWhole(const String& Text) {
    // Steps back over the continuation bytes (10xxxxxx) at the end, so that Lead - 1 is the index
    // of the byte that begins the last character. Reaching 0 means there is no such byte, and the
    // text is taken as whole so that callers do not wait for more.
    size_t Lead = Text.size();
    while (Lead > 0 && Text.size() - Lead < 4 && (static_cast<unsigned char>(Text[Lead - 1]) & 0xC0) == 0x80)
      --Lead;
    if (Lead == 0) return true;
    unsigned char B = static_cast<unsigned char>(Text[Lead - 1]);
    // The first byte tells the character's length. For 資 (E8 B3 87), after E8 B3 the function
    // finds E8, wants 3 bytes, has 2 and answers false; with 87 it answers true.
    size_t Want = B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : B >= 0xC0 ? 2 : 1;
    return Text.size() - (Lead - 1) >= Want;
  }

  // A line from a pipe; false at the end of the input.
  static bool ReadPiped(const String& Prompt, String& Line) {
    std::fputs(Prompt.c_str(), stderr);
    std::fflush(stderr);
    int C;
    // C stays an int so that EOF differs from byte 0xFF. An overlong line is still read to its
    // end, with the excess dropped, or its tail would be taken as the answer to the next question.
    while ((C = std::fgetc(stdin)) != EOF && C != '\n')
      if (Line.size() < MaxLine) Line += char(C);
    return C != EOF;
  }

  // A line typed at the terminal, read key by key: the terminal's own echo and line editing are
  // off while it is read, so that Tab can complete; backspace, Ctrl-U and Ctrl-D work as usual.
  bool ReadAtTerminal(const String& Prompt, String& Line, const TCompleter& Complete) {
    termios Saved{};
    if (tcgetattr(STDIN_FILENO, &Saved) != 0) return ReadPiped(Prompt, Line);
    termios Raw = Saved;
    // Ctrl-C read as a key, not a signal, so that the terminal's settings are always given back.
    Raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG));
    // With these two values read waits until one byte is there and returns at once with it,
    // without a timeout.
    Raw.c_cc[VMIN] = 1;
    Raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &Raw);
    // Puts the settings back on every way out, the Ctrl-C exception included. It refers to Saved,
    // which is declared earlier and so outlives it.
    struct TRestore {
      termios& T;
      ~TRestore() { tcsetattr(STDIN_FILENO, TCSANOW, &T); }
    } Restore{Saved};
    // Asked only now, so that nothing typed reaches the terminal's own line editing.
    std::fputs(Prompt.c_str(), stderr);
    std::fflush(stderr);
    // Rewrites the line from its first column. The closing sequence erases what stands to the
    // right, which matters when the text has become shorter after a backspace or Ctrl-U.
    auto Redraw = [&] {
      String Text = "\r" + Prompt + SafeText(Line) + "\x1B[K";
      std::fputs(Text.c_str(), stderr);
      std::fflush(stderr);
    };
    while (true) {
      unsigned char C;
      ssize_t N = ::read(STDIN_FILENO, &C, 1);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) return false;
      if (C == '\r' || C == '\n') {
        std::fputs("\n", stderr);  // the terminal's output settings make it CR LF
        std::fflush(stderr);
        return true;
      }
      if (C == 4 && Line.empty()) return false;  // Ctrl-D
      if (C == 3) {                              // Ctrl-C
        std::fputs("^C\n", stderr);
        throw Exception("interrupted: nothing saved");
      }
      if (C == 0x7F || C == 8) {  // backspace: the last character, not its last byte
        while (!Line.empty() && (static_cast<unsigned char>(Line.back()) & 0xC0) == 0x80) Line.pop_back();
        if (!Line.empty()) Line.pop_back();
        Redraw();
      } else if (C == 0x15) {  // Ctrl-U
        Line.clear();
        Redraw();
      } else if (C == '\t' && Complete) {
        // Complete gets the whole line typed so far, and its results replace the line, so they
        // have to be full names, not endings. Without a completer Tab falls through all branches
        // and does nothing.
        std::vector<String> Found = Complete(Line);
        if (Found.empty()) continue;
        // As far as every completion agrees, on a whole character.
        String Common = Found.front();
        // Cuts Common to what it shares with each name in turn: 売上高 and 売上値引 leave 売上. The
        // comparison goes by bytes and can stop inside a character, so the loose bytes are taken
        // off afterwards.
        for (const String& F : Found) {
          size_t K = 0;
          while (K < Common.size() && K < F.size() && Common[K] == F[K]) ++K;
          Common.resize(K);
        }
        while (!Common.empty() && !EndsWhole(Common)) Common.pop_back();
        // The line only ever grows by Tab. When nothing can be added and there is a choice, the
        // names are listed, 30 at most, and the prompt is drawn again below them.
        if (Common.size() > Line.size()) {
          Line = Common;
        } else if (Found.size() > 1) {
          String List = "\n";
          for (size_t I = 0; I < Found.size() && I < 30; ++I) List += (I ? "  " : "") + SafeText(Found[I]);
          std::fputs((List + "\n").c_str(), stderr);
        }
        Redraw();
      } else if (C == 0x1B) {  // an escape sequence (arrow keys): passed over
        unsigned char Next;
        // Such a sequence ends at its first byte from 0x40 to 0x7E: the up arrow sends ESC [ A,
        // Delete sends ESC [ 3 ~. Reading to that byte keeps the rest from being typed into the
        // line.
        if (::read(STDIN_FILENO, &Next, 1) == 1 && (Next == '[' || Next == 'O'))
          while (::read(STDIN_FILENO, &Next, 1) == 1 && !(Next >= 0x40 && Next <= 0x7E)) {
          }
      } else if (C >= 0x20 && Line.size() < MaxLine) {
        // A kanji arrives as several bytes, one per read. C is unsigned, so bytes from 0x80 up
        // pass the test and are gathered here one by one.
        Line += char(C);
        if (EndsWhole(Line)) Redraw();  // not in the middle of a character
      }
    }
  }

  bool FTerminal;
};

// The length of the longest run of bytes the two texts share: how alike two summaries are.
size_t Likeness(std::string_view A, std::string_view B) {
  // Capped because the table below costs the product of both lengths, and MostLikeSlip calls this
  // for thousands of slips.
  if (A.size() > 256) A = A.substr(0, 256);
  if (B.size() > 256) B = B.substr(0, 256);
  std::vector<size_t> Prev(B.size() + 1, 0), Cur(B.size() + 1, 0);
  size_t Best = 0;
  for (size_t I = 1; I <= A.size(); ++I) {
    for (size_t J = 1; J <= B.size(); ++J) {
      // Cur[J] is the length of the common run ending at these two bytes: one more than the run
      // ending just before both, or 0 where they differ. That needs only the previous row, so two
      // rows are swapped. "abcd" and "xbcy" share "bc" and score 2.
      Cur[J] = A[I - 1] == B[J - 1] ? Prev[J - 1] + 1 : 0;
      Best = std::max(Best, Cur[J]);
    }
    std::swap(Prev, Cur);
  }
  return Best;
}

// The earlier slip whose summary is most like Summary (the latest among equals), among the last
// few thousand; null when none shares a character.
TSlip* MostLikeSlip(TAccountBook* Book, const String& Summary) {
  TSlipFolder* Folder = Book->GetSlipFolder();
  if (!Folder || Summary.empty()) return nullptr;
  TSlip* Best = nullptr;
  size_t BestScore = 2;  // a whole character at least: three bytes of a kanji or kana, or three letters
  // Runs from the newest slip back, and a later find must score strictly higher, so the newest
  // wins among equals. Seen counts every entry of the folder, whether or not it is a slip.
  for (int I = Folder->GetComponentCount() - 1, Seen = 0; I >= 0 && Seen < 5000; --I, ++Seen) {
    auto* S = DynCast<TSlip>(Folder->ComponentAt(I));
    if (!S || S->GetNoteCount() == 0) continue;
    // An equal summary beats every likeness, even between texts longer than the 256 bytes Likeness
    // looks at, and ends the search below.
    size_t Score = S->Summary() == Summary ? SIZE_MAX : Likeness(S->Summary(), Summary);
    if (Score > BestScore) {
      Best = S;
      BestScore = Score;
    }
    if (Score == SIZE_MAX) break;
  }
  return Best;
}

// An account from what was typed: a name, code or path, else the one account whose name begins so.
TFiscSubject* CompleteAccount(TAccountBook* Book, const String& Typed, TAsker& Asker) {
  std::vector<TFiscSubject*> Found = FindAccounts(Book, Typed);
  if (Found.empty())
    for (TFiscSubject* S : FindAccountsByPrefix(Book, Typed)) Found.push_back(S);
  if (Found.size() == 1) {
    if (Found.front()->Is<TFiscIncome>()) {
      Asker.Say("  the income account takes no lines");
      return nullptr;
    }
    // Shows the full path when the typed text was a code, a path or a beginning, so that the user
    // sees which account was taken.
    if (Found.front()->DataName() != Typed) Asker.Say("  " + AccountPath(Found.front()));
    return Found.front();
  }
  if (Found.empty()) {
    Asker.Say("  no account named '" + Typed + "'");
    return nullptr;
  }
  String List = "  " + IntToStr(int64_t(Found.size())) + " accounts:";
  for (size_t I = 0; I < Found.size() && I < 12; ++I) List += " " + AccountPath(Found[I]);
  if (Found.size() > 12) List += " ...";
  Asker.Say(List);
  return nullptr;
}
}  // namespace

// Every line entered here has its amount, and the questions end only when two or more lines
// balance. BalanceSlip, called afterwards by RunAdd, therefore has nothing to fill in.
TNewSlip AskSlip(TAccountBook* Book) {
  TAsker Asker;
  TNewSlip Spec;
  TSlipFolder* Folder = Book->GetSlipFolder();
  // The last slip's date is the default, which suits entering a pile of slips in order; in a book
  // without slips it is today.
  TSlip* Last = Folder && Folder->GetComponentCount()
                    ? DynCast<TSlip>(Folder->ComponentAt(Folder->GetComponentCount() - 1))
                    : nullptr;
  String DefaultDate = IsoDate(Last ? Last->Date() : Date());
  while (true) {
    String Text = Asker.Ask("Date", DefaultDate);
    if (TryParseDate(Text, Spec.Date)) break;
    Asker.Say("  '" + Text + "' is no date: yyyy/mm/dd, yyyy-mm-dd, today or yesterday");
  }
  Spec.Summary = Asker.Ask("Summary");
  TSlip* Like = MostLikeSlip(Book, Spec.Summary);
  if (Like)
    Asker.Say("  as slip No. " + IntToStr(Like->SlipNo()) + " " + IsoDate(Like->Date()) + " " +
              Like->Summary());
  Asker.Say(
      "  amounts: positive for a debit, negative for a credit (or dr 1000, cr 1000); an empty account ends");
  // A round that yields no line steps Index back before continue, so the same number is asked
  // again and Index stays one more than the lines taken.
  for (int Index = 1;; ++Index) {
    Currency Sum;
    for (const TNewLine& L : Spec.Lines) Sum += L.Amount;
    TAllotNote* LikeLine = Like && Index <= Like->GetNoteCount() ? Like->GetNotes(Index - 1) : nullptr;
    // Once this holds, no account is offered as the default even if the earlier slip has more
    // lines; Enter then gives an empty answer, which ends the slip.
    bool Balanced = Spec.Lines.size() >= 2 && Sum == Currency();
    String DefaultAccount =
        LikeLine && !Balanced ? static_cast<TFiscSubject*>(LikeLine->Owner())->DataName() : String();
    // Offers what begins with the typed text, so that Tab can extend it: the name, or the
    // account's code where the name does not begin so. The income account is left out, as it takes
    // no lines, and a name shared by several accounts appears once.
    String Typed = Asker.Ask("Account " + IntToStr(Index), DefaultAccount, [&](const String& Begun) {
      std::vector<String> Names;
      for (TFiscSubject* S : FindAccountsByPrefix(Book, Begun))
        if (!S->Is<TFiscIncome>() && std::find(Names.begin(), Names.end(), S->DataName()) == Names.end())
          Names.push_back(S->DataName().compare(0, Begun.size(), Begun) == 0 ? S->DataName() : S->Code());
      return Names;
    });
    if (Typed.empty()) {
      if (Balanced) break;
      Asker.Say(Spec.Lines.size() < 2
                    ? "  a slip needs two lines or more"
                    : "  the slip does not balance by " + GroupedAmount(Sum) + ": give another line");
      --Index;
      continue;
    }
    TFiscSubject* Account = CompleteAccount(Book, Typed, Asker);
    if (!Account) {
      --Index;
      continue;
    }
    // The like slip's amount, but its last line balances what was typed.
    Currency Default = -Sum;
    // Say the earlier slip was 1100, -1000, -100 and the user has typed 2200 and -2000. The first
    // two defaults came from the earlier slip, but the third is -200, what is missing now, not the
    // old -100. Lines beyond the earlier slip also default to the missing amount.
    if (LikeLine && !(Like && Index == Like->GetNoteCount() && Index > 1))
      Default = LikeLine->GetDrCr() == dcDebtor ? LikeLine->V() : -LikeLine->V();
    while (true) {
      String AmountText =
          Asker.Ask("Amount " + IntToStr(Index), Default == Currency() ? String() : PlainAmount(Default));
      // A bad amount is told and asked for again within this loop, so the account already chosen
      // is kept. With no default, a bare Enter lands here too, as an empty text has no digits.
      try {
        Currency A = ParseSignedAmount(AmountText, "amount");
        if (A == Currency()) throw Exception("an amount of 0 posts nothing");
        Spec.Lines.push_back({Account, true, A});
        break;
      } catch (const Exception& E) {
        Asker.Say("  " + E.Message());
      }
    }
  }
  // The slip as it will be saved, and a last word.
  Asker.Say("");
  for (const TNewLine& L : Spec.Lines)
    Asker.Say(String("  ") + (L.Amount < Currency() ? "Cr  " : "Dr  ") + AccountPath(L.Account) + "  " +
              GroupedAmount(L.Amount < Currency() ? -L.Amount : L.Amount));
  // Any answer but a yes leaves by an exception, so RunAdd never reaches the posting.
  String Answer = Asker.Ask("Save this slip? (y/n)", "y");
  if (Answer != "y" && Answer != "Y" && Answer != "yes") throw Exception("not saved");
  return Spec;
}

// --- edit and delete -----------------------------------------------------------------------------------

namespace {
// The line at a 1-based position of the slip.
TAllotNote* SlipLine(TSlip* Slip, const String& Text) {
  // Six digits at most keep atoi within range. "0" passes the digit test and is refused by Pos <
  // 1.
  bool Digits = !Text.empty() && Text.size() <= 6 && Text.find_first_not_of("0123456789") == String::npos;
  int Pos = Digits ? std::atoi(Text.c_str()) : 0;
  if (!Digits || Pos < 1) throw EUsageError("'" + Text + "' is no line position (1 for the first line)");
  if (Pos > Slip->GetNoteCount())
    throw Exception("slip No. " + IntToStr(Slip->SlipNo()) + " has " + IntToStr(Slip->GetNoteCount()) +
                    " lines, not " + Text);
  return Slip->GetNotes(Pos - 1);
}

// Called after the change has been made to the slip in memory; the exception then keeps the
// changed book from being saved. The totals are added up only for the message.
void RequireBalance(TSlip* Slip, const TArgs& Args) {
  Currency Sum = Slip->Sum();
  if (Sum == Currency() || Args.Has("--unbalanced")) return;
  Currency Dr, Cr;
  for (int I = 0, N = Slip->GetNoteCount(); I < N; ++I) {
    Dr += Slip->GetNotes(I)->GetDrValue();
    Cr += Slip->GetNotes(I)->GetCrValue();
  }
  throw Exception("slip No. " + IntToStr(Slip->SlipNo()) + " would not balance: debits " + GroupedAmount(Dr) +
                  ", credits " + GroupedAmount(Cr) + ", difference " + GroupedAmount(Sum) +
                  " (--unbalanced takes it as it is)");
}

// Lines keep their places when one is replaced: the slip's list is rebuilt in the old order.
void ReplaceLine(TSlip* Slip, TAllotNote* Old, TAllotNote* New) {
  // The order is copied first because detaching lines changes the slip's own list. All are
  // detached before any is attached again, New in the place of Old, which relies on SetSlip adding
  // at the end. Old is already off the slip when it is freed and must not be used by the caller
  // afterwards.
  std::vector<TAllotNote*> Order;
  for (int I = 0, N = Slip->GetNoteCount(); I < N; ++I) Order.push_back(Slip->GetNotes(I));
  for (TAllotNote* L : Order) L->SetSlip(nullptr);
  for (TAllotNote* L : Order) (L == Old ? New : L)->SetSlip(Slip);
  Old->Free();
}

// The slip as saved, printed once the save is done.
void PrintListing(const TArgs& Args, const String& Listing) {
  TOutput Out(stdout);
  Out << Listing;
  Out.Flush();
  if (Args.Has("--dry-run")) PrintError("dry run: nothing saved");
}
}  // namespace

static int RunEdit(const TCommand&, const TArgs& Args);

const TCommand& EditCommand() {
  static const TCommand Command = {
      "edit",
      "FILE SLIPNO [LINE]",
      "correct a slip or one of its lines",
      "Changes the slip numbered SLIPNO (as journal shows it): its date and summary, and with LINE\n"
      "(the line's position, 1 for the first, as journal --csv shows it) that line's amount, side\n"
      "or account. --amount without LINE sets every line of a slip whose lines all carry one\n"
      "amount (a slip of a debit and a credit). A change that leaves the slip unbalanced is\n"
      "refused with the difference unless --unbalanced is given. Prints the slip as it is now;\n"
      "--dry-run saves nothing. Saves as set does: locked, and the file replaced only when whole.\n",
      2,
      3,
      {{"--date", "DATE", "the slip's new date"},
       {"--summary", "TEXT", "the slip's new summary"},
       {"--amount", "AMOUNT", "the line's new amount (not negative)"},
       {"--side", "dr|cr", "the line's new side"},
       {"--account", "ACCOUNT", "the account the line posts to"},
       {"--unbalanced", nullptr, "take a slip whose debits and credits differ"},
       {"--any-date", nullptr, "take a date outside the book's period"},
       {"--dry-run", nullptr, "print the slip and save nothing"},
       {IgnoreReadErrors, nullptr, "save what was read despite reading warnings"}},
      RunEdit};
  return Command;
}

// Everything that can be judged from the arguments alone is tested before ChangeFile, so a
// mistyped option is reported without loading or locking the file. The callback then applies the
// changes in memory and tests the balance once, at the end, so that changes which only balance
// together are accepted.
static int RunEdit(const TCommand&, const TArgs& Args) {
  bool HasLine = Args.Positional.size() == 3;
  bool LineChange = Args.Has("--side") || Args.Has("--account");
  if (!HasLine && LineChange) throw EUsageError("--side and --account change a LINE: give its position");
  if (!Args.Has("--date") && !Args.Has("--summary") && !Args.Has("--amount") && !LineChange)
    throw EUsageError("nothing to change: give --date, --summary, --amount, --side or --account");
  static const String None;
  String Side = Args.Value("--side", None);
  if (Args.Has("--side") && !SameText(Side, "dr") && !SameText(Side, "cr"))
    throw EUsageError("--side is dr or cr, not '" + Side + "'");
  TDateTime NewDate;
  if (Args.Has("--date")) {
    try {
      NewDate = ParseDate(Args.Value("--date", None), "--date");
    } catch (const Exception& E) {
      throw EUsageError(E.Message());
    }
  }
  Currency Amount;
  if (Args.Has("--amount")) {
    Amount = ParseAmount(Args.Value("--amount", None), "--amount");
    // The side is kept apart from the amount, so a minus is not taken as a credit here, unlike
    // with add.
    if (Amount <= Currency()) throw Exception("--amount: give the amount above 0, and the side with --side");
  }
  const String& FileName = Args.Positional[0];
  String Listing;
  ChangeFile(FileName, FileName, Args, [&](TLoadedFile& File) {
    TAccountBook* Book = File.Book();
    TSlip* Slip = FindSlipByNo(Book, Args.Positional[1]);
    TAllotNote* Line = HasLine ? SlipLine(Slip, Args.Positional[2]) : nullptr;
    if (Args.Has("--date")) {
      CheckSlipDate(Book, NewDate, Args.Has("--any-date"));
      Slip->SetDate(NewDate);
    }
    if (Args.Has("--summary")) {
      Cp932Check(Args.Value("--summary", None), "--summary");
      Slip->SetSummary(Args.Value("--summary", None));
    }
    if (Args.Has("--amount") && !Line) {
      // Setting all lines to one amount makes sense only if they carry one already: 1100 against
      // 1100 can become 1500 against 1500, but 1100 against 1000 and 100 would end up unbalanced,
      // so a LINE is asked for.
      for (int I = 1; I < Slip->GetNoteCount(); ++I)
        if (Slip->GetNotes(I)->V() != Slip->GetNotes(0)->V())
          throw Exception("the lines of slip No. " + IntToStr(Slip->SlipNo()) +
                          " carry different amounts: give the LINE to change");
      for (int I = 0; I < Slip->GetNoteCount(); ++I) Slip->GetNotes(I)->SetV(Amount);
    }
    if (Line) {
      // Amount and side come before the account: Assign below then carries the changed values to
      // the new line, and Line is freed by ReplaceLine and cannot be touched after it.
      if (Args.Has("--amount")) Line->SetV(Amount);
      if (Args.Has("--side")) Line->SetDrCr(SameText(Side, "dr") ? dcDebtor : dcCreditor);
      if (Args.Has("--account")) {
        TFiscSubject* To = PostingAccount(Book, Args.Value("--account", None));
        if (To != Line->Owner()) {
          // The account is the line's owner, given when the line is made, so moving to another
          // account takes a new line. When the account is the same already, the line is left
          // alone.
          auto* Moved = new TAllotNote(To);
          Moved->Assign(Line);
          ReplaceLine(Slip, Line, Moved);
        }
      }
    }
    RequireBalance(Slip, Args);
    Listing = SlipListing(Slip);
    return !Args.Has("--dry-run");
  });
  PrintListing(Args, Listing);
  return ExitOk;
}

static int RunDelete(const TCommand&, const TArgs& Args);

const TCommand& DeleteCommand() {
  static const TCommand Command = {
      "delete",
      "FILE SLIPNO [LINE]",
      "delete a slip or one of its lines",
      "Deletes the slip numbered SLIPNO with all its lines, or with LINE only the line at that\n"
      "position; a slip left unbalanced by that is refused unless --unbalanced is given, and its\n"
      "last line is deleted with the slip. Slip numbers are not reused. --dry-run saves nothing.\n",
      2,
      3,
      {{"--unbalanced", nullptr, "take a slip whose debits and credits differ"},
       {"--dry-run", nullptr, "show what would be deleted and save nothing"},
       {IgnoreReadErrors, nullptr, "save what was read despite reading warnings"}},
      RunDelete};
  return Command;
}

// The listing is taken while the slip is still there: after the removal for a single line, to show
// what remains, and before Free for a whole slip, to show what went.
static int RunDelete(const TCommand&, const TArgs& Args) {
  const String& FileName = Args.Positional[0];
  String Listing;
  ChangeFile(FileName, FileName, Args, [&](TLoadedFile& File) {
    TAccountBook* Book = File.Book();
    TSlip* Slip = FindSlipByNo(Book, Args.Positional[1]);
    if (Args.Positional.size() == 3) {
      TAllotNote* Line = SlipLine(Slip, Args.Positional[2]);
      if (Slip->GetNoteCount() == 1)
        throw Exception("line " + Args.Positional[2] + " is the slip's last: delete the slip");
      // Taken off the slip before it is freed, so that the balance test and the listing below see
      // only the lines that stay.
      Line->SetSlip(nullptr);
      Line->Free();
      RequireBalance(Slip, Args);
      Listing = SlipListing(Slip);
    } else {
      Listing = "deleted " + SlipListing(Slip);
      Slip->Free();
    }
    // With --dry-run the deletion has happened only in the loaded book, which is then not saved.
    return !Args.Has("--dry-run");
  });
  PrintListing(Args, Listing);
  return ExitOk;
}
