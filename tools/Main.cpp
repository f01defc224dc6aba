// The command line of kivtool: the list of commands (each defined with its handler), the help,
// argument parsing, the exit codes (1 for a bad file or a failed check, 2 for bad usage) and the
// program's entry point.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tools/KivTool.h"

namespace {
// Set once in main before any command runs. It stays false in an AddressSanitizer build, which
// then leaves main the normal way, with static destructors and exit-time checks.
bool GFastExit = false;

const char* ProgramHelp =
    "usage: kivtool COMMAND [ARGS...]\n"
    "\n"
    "Starts and keeps books (slips entered, corrected and imported), and opens, inspects,\n"
    "converts, reports on and checks their data files. A file whose name ends in \".txt\" is the\n"
    "text form; any other name is the resource form. An account is named by its name, its code\n"
    "or its path from the group (資産:現金); a date as yyyy/mm/dd, yyyy-mm-dd, today or yesterday.\n"
    "\n"
    "Commands:\n";
}  // namespace

// True means the process will end through _Exit, so nothing may rely on static destructors or
// atexit handlers to finish its work.
bool FastExitWanted() {
  return GFastExit;
}

// Built on the first call, and holds addresses only: each function named here must return an
// object that lives as long as the program.
const std::vector<const TCommand*>& Commands() {
  // In the order of the help's command list. Each command's description, options and handler
  // are defined together, in the file of its handler.
  static const std::vector<const TCommand*> List = {
      &NewCommand(),     &AddCommand(),          &EditCommand(),     &DeleteCommand(),
      &ImportCommand(),  &AccountsCommand(),     &RegisterCommand(), &BalanceCommand(),
      &JournalCommand(), &DepreciationCommand(), &CheckCommand(),    &ExportLedgerCommand(),
      &TreeCommand(),    &GetCommand(),          &SetCommand(),      &ConvertCommand(),
      &SampleCommand(),
  };
  return List;
}

// --- Arguments -------------------------------------------------------------------------------------

bool TArgs::Has(std::string_view Option) const {
  for (const auto& [Name, Val] : FOptions)
    if (Name == Option) return true;
  return false;
}

// Returns a reference to the stored string or to Default itself, so Default must outlive the
// result; a temporary would dangle. An option given without a value yields "", not Default.
const String& TArgs::Value(std::string_view Option, const String& Default) const {
  for (const auto& [Name, Val] : FOptions)
    if (Name == Option) return Val;
  return Default;
}

int64_t TArgs::IntValue(std::string_view Option, int64_t Default, int64_t Min, int64_t Max) const {
  static const String None;
  const String& Text = Value(Option, None);
  // Asked separately because an option given with an empty value looks the same as None here, and
  // that must be refused rather than defaulted. Default itself is not held to Min and Max.
  if (!Has(Option)) return Default;
  int64_t V = 0;
  // Only digits pass, so a sign or a space is refused. Eighteen digits reach at most
  // 999999999999999999, which fits in int64_t, so strtoll cannot overflow.
  bool Ok = !Text.empty() && Text.find_first_not_of("0123456789") == String::npos && Text.size() <= 18;
  if (Ok) V = std::strtoll(Text.c_str(), nullptr, 10);
  if (!Ok || V < Min || V > Max)
    throw EUsageError(String(Option) + " takes a whole number from " + IntToStr(Min) + " to " +
                      IntToStr(Max) + ", not '" + Text + "'");
  return V;
}

// Keeps one entry per name, which lets Has and Value stop at the first match. An option given
// twice keeps its last value.
void TArgs::Set(const String& Option, const String& Value) {
  for (auto& [Name, Val] : FOptions)
    if (Name == Option) {
      Val = Value;
      return;
    }
  FOptions.emplace_back(Option, Value);
}

// A null ValueName marks a flag: it shows as [--csv], while an option with a value shows as
// [--begin DATE].
String CommandUsage(const TCommand& Command) {
  String S = String("usage: kivtool ") + Command.Name;
  for (const auto& O : Command.Options) {
    S += String(" [") + O.Name;
    if (O.ValueName) S += String(" ") + O.ValueName;
    S += "]";
  }
  S += String(" ") + Command.Synopsis + "\n";
  return S;
}

namespace {
void PrintCommandHelp(const TCommand& Command) {
  TOutput Out(stdout);
  Out << CommandUsage(Command) << "\n" << Command.Summary << ".\n\n" << Command.Help;
  if (!Command.Options.empty()) {
    Out << "\nOptions:\n";
    for (const auto& O : Command.Options) {
      String Left = String("  ") + O.Name + (O.ValueName ? String(" ") + O.ValueName : String());
      String Line;
      // Pads to 14 columns without cutting: "  --begin DATE" fills them exactly, and anything
      // longer pushes its help text to the right.
      AppendPadded(Line, Left, 14, TTextTable::alLeft);
      Out << Line << "  " << O.Help << "\n";
    }
  }
  // Written by hand because ParseArgs answers --help before it looks at Command.Options; the
  // spaces match the padding above.
  Out << "  --help        show this help\n";
  Out.Flush();
}

void PrintProgramHelp(std::FILE* Stream) {
  TOutput Out(Stream);
  Out << ProgramHelp;
  for (const TCommand* C : Commands()) {
    String Line = "  ";
    AppendPadded(Line, C->Name, 14, TTextTable::alLeft);
    Out << Line << "  " << C->Summary << "\n";
  }
  Out << "\nRun `kivtool COMMAND --help` for the arguments of a command.\n";
  Out.Flush();
}

// Matches the whole name, with no abbreviations. The result points into Command.Options and is
// null for an unknown name.
const TOptionSpec* FindOption(const TCommand& Command, std::string_view Name) {
  for (const auto& O : Command.Options)
    if (Name == O.Name) return &O;
  return nullptr;
}

// A negative number is an argument, not an option: no option begins with a digit.
bool LooksLikeOption(const String& A) {
  // A lone "-" is too short to be an option and so stays positional. "--" does pass as one, and
  // ParseArgs handles it first.
  if (A.size() < 2 || A[0] != '-') return false;
  if ((A[1] >= '0' && A[1] <= '9') || A[1] == '.') return false;
  return true;
}
}  // namespace

// Returns false only after printing the help, which the caller counts as success; bad usage
// throws. Options and positional arguments may be mixed, and they are taken in order, so a bad
// option before --help still raises.
bool ParseArgs(const TCommand& Command, const std::vector<String>& Argv, TArgs& Args) {
  bool OptionsEnded = false;
  for (size_t I = 0; I < Argv.size(); ++I) {
    const String& A = Argv[I];
    if (OptionsEnded || !LooksLikeOption(A)) {
      Args.Positional.push_back(A);
      continue;
    }
    // Only the first "--" is dropped. After it OptionsEnded is tested first, so a second one
    // becomes a positional argument.
    if (A == "--") {
      OptionsEnded = true;
      continue;
    }
    if (A == "--help" || A == "-h") {
      PrintCommandHelp(Command);
      return false;
    }
    String Name = A, Inline;
    bool HasInline = false;
    size_t Eq = A.find('=');
    // Splits long options only, at the first '=': "--name=a=b" gives the value "a=b".
    if (A.compare(0, 2, "--") == 0 && Eq != String::npos) {
      Name = A.substr(0, Eq);
      Inline = A.substr(Eq + 1);
      HasInline = true;
    }
    const TOptionSpec* Spec = FindOption(Command, Name);
    if (!Spec) throw EUsageError(String(Command.Name) + ": unknown option '" + A + "'");
    if (!Spec->ValueName) {
      // HasInline is kept apart from the text so that "--csv=" is refused although its value is
      // empty.
      if (HasInline) throw EUsageError(String(Command.Name) + ": " + Name + " takes no value");
      Args.Set(Name, "");
    } else if (HasInline) {
      Args.Set(Name, Inline);
    } else {
      if (I + 1 >= Argv.size())
        throw EUsageError(String(Command.Name) + ": " + Name + " needs a value (" + Spec->ValueName + ")");
      // Takes the next argument whatever it looks like: in "--begin --csv", "--csv" is the value.
      // The increment keeps the loop from reading it again.
      Args.Set(Name, Argv[++I]);
    }
  }
  int N = int(Args.Positional.size());
  // Checked after the loop, so --help works without the required arguments.
  if (N < Command.MinPositional || N > Command.MaxPositional) {
    String Want = Command.Synopsis;
    throw EUsageError(String(Command.Name) + ": " +
                      (N < Command.MinPositional ? "missing arguments" : "too many arguments") +
                      "; expected " + Want);
  }
  return true;
}

int RunKivTool(const std::vector<String>& Argv) {
  // Declared outside the try so that the usage handler can point to the command's help; still null
  // when the command was not recognised.
  const TCommand* Command = nullptr;
  try {
    if (Argv.empty()) {
      PrintProgramHelp(stderr);
      return ExitUsage;
    }
    const String& Name = Argv[0];
    if (Name == "--help" || Name == "-h" || Name == "help") {
      if (Argv.size() > 1 && Name == "help") {
        for (const TCommand* C : Commands())
          if (Argv[1] == C->Name) {
            TArgs Dummy;
            // ParseArgs prints the help at this one argument and returns before it counts
            // positionals, so Dummy stays empty.
            ParseArgs(*C, {"--help"}, Dummy);
            return ExitOk;
          }
        throw EUsageError("unknown command '" + Argv[1] + "'");
      }
      PrintProgramHelp(stdout);
      return ExitOk;
    }
    for (const TCommand* C : Commands())
      if (Name == C->Name) Command = C;
    if (!Command) throw EUsageError("unknown command '" + Name + "' (see kivtool --help)");
    TArgs Args;
    if (!ParseArgs(*Command, std::vector<String>(Argv.begin() + 1, Argv.end()), Args)) return ExitOk;
    int Code = Command->Run(*Command, Args);
    // Output may still sit in stdio's buffer. Flushing first brings out a late failure, such as a
    // full disk, which then exits with 1 even if the handler returned success.
    std::fflush(stdout);
    if (std::ferror(stdout)) throw Exception("cannot write the output");
    return Code;
  } catch (const EUsageError& E) {
    String Msg = E.Message();
    if (Command) Msg += String(" (see kivtool ") + Command->Name + " --help)";
    PrintError(Msg);
    return ExitUsage;
  } catch (const Exception& E) {
    PrintError(E.Message());
    return ExitFailure;
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so its handler has to stand before the general one.
    PrintError("out of memory");
    return ExitFailure;
  } catch (const std::exception& E) {
    PrintError(E.what());
    return ExitFailure;
  }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above; Clang answers through __has_feature, which is tested in a
// nested #if because other preprocessors could not parse the call.
#define KIV_TOOL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_TOOL_SANITIZED 1
#endif
#endif

int main(int argc, char** argv) {
  // Past a limit on the size of files a write fails instead of killing the process: the save then
  // says what happened and removes its temporary file.
  std::signal(SIGXFSZ, SIG_IGN);
#ifndef KIV_TOOL_SANITIZED
  GFastExit = true;
#endif
  std::vector<String> Argv(argv + 1, argv + argc);
  int Code = RunKivTool(Argv);
  if (GFastExit) {
    // _Exit does not flush stdio, so both streams are flushed by hand. RunKivTool has returned by
    // now, and its locals are already destroyed.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(Code);
  }
  return Code;
}
