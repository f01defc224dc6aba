// The data module's two filters, and where the program finds the book its stored form names.
#include "sample/Unit3.h"

#include <unistd.h>

#include <climits>

#include "accounting/FiscCls.h"
#include "platform/rtl/Cp932.h"

// Decides which objects pass the two selectors and rewrites the path of the book inside the stored
// form. DataModule3Text takes the path out of the text, prefers a copy found near the program, and
// puts the result back; taking out and putting back both rely on FindDataFile for the bounds of
// the quoted value. The rewriting has to come before the data module is created, because the book
// is loaded while the module is read.
TDataModule3* DataModule3 = nullptr;

TClass TDataModule3::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TDataModule3>()
          .Field("RootSelector1", &TDataModule3::RootSelector1)
          .Field("DataSelector1", &TDataModule3::DataSelector1)
          .Field("DataSelector2", &TDataModule3::DataSelector2)
          .Method("DataSelector1FilterItem", &TDataModule3::DataSelector1FilterItem)
          .Method("DataSelector2FilterItem", &TDataModule3::DataSelector2FilterItem)
          .Build();
  return &Info;
}

void TDataModule3::DataSelector1FilterItem(TObject*, TObject* Data, bool& Accept) {
  // Accept is only ever lowered, so the caller's value stands for the rest, null included; the
  // second filter turns null down.
  if (Data && Data->Is<TAllotNote>()) Accept = false;
}

void TDataModule3::DataSelector2FilterItem(TObject*, TObject* Data, bool& Accept) {
  if (!Data || !Data->Is<TAllotNote>()) Accept = false;
}

namespace {
constexpr std::string_view DataFileKey = "DataFile = '";

// The quoted value after the key: [Begin, End) inside FormText, End at the closing quote. The
// stored form writes a plain path, so a doubled quote is the only escape to expect.
bool FindDataFile(std::string_view FormText, size_t& Begin, size_t& End) {
  size_t Key = FormText.find(DataFileKey);
  if (Key == std::string_view::npos) return false;
  Begin = Key + DataFileKey.size();
  for (size_t I = Begin; I < FormText.size(); ++I) {
    if (FormText[I] == '\r' || FormText[I] == '\n') return false;
    if (FormText[I] != '\'') continue;
    // In 'a''b' the scan steps over the pair and ends at the last quote.
    if (I + 1 < FormText.size() && FormText[I + 1] == '\'') {
      ++I;
      continue;
    }
    End = I;
    return true;
  }
  return false;
}

String ProgramFolder() {
  char Buffer[PATH_MAX];
  ssize_t N = readlink("/proc/self/exe", Buffer, sizeof Buffer);
  // readlink cuts a long path without an error, so a completely filled buffer is treated as a
  // failure.
  if (N <= 0 || size_t(N) >= sizeof Buffer) return "";
  return ExtractFilePath(String(Buffer, size_t(N)));
}
}  // namespace

String StoredDataFile(std::string_view FormText) {
  size_t Begin = 0, End = 0;
  if (!FindDataFile(FormText, Begin, End)) return "";
  String Value;
  for (size_t I = Begin; I < End; ++I) {
    Value += FormText[I];
    // Keeps the first quote of a pair and skips the second: a''b is returned as a'b.
    if (FormText[I] == '\'') ++I;
  }
  return Value;
}

String WithDataFile(std::string_view FormText, const String& DataFile) {
  size_t Begin = 0, End = 0;
  std::string Encoded;
  // Encoded is needed only for the test. A line break is refused because FindDataFile stops at one
  // and could not find the value again.
  if (!FindDataFile(FormText, Begin, End) || !TryCp932Encode(DataFile, Encoded) ||
      DataFile.find_first_of("\r\n") != String::npos)
    return String(FormText);
  String Quoted;
  for (char C : DataFile) {
    Quoted += C;
    if (C == '\'') Quoted += C;
  }
  return String(FormText.substr(0, Begin)) + Quoted + String(FormText.substr(End));
}

String ResolveDataFile(const String& Stored) {
  String Folder = ProgramFolder();
  if (!Folder.empty() && !Stored.empty()) {
    // ExtractFilePath keeps the final slash, so /opt/bin/app leads to /opt/bin/../share/kiv/ and
    // the stored file name.
    String Own = Folder + "../share/kiv/" + ExtractFileName(Stored);
    if (FileExists(Own)) return Own;
  }
  return Stored;
}

String DataModule3Text() {
  return WithDataFile(Unit3FormText, ResolveDataFile(StoredDataFile(Unit3FormText)));
}
