// Quoting of CSV fields.
#include "platform/rtl/Csv.h"

// Writes CSV by appending to the caller's string: a record passes each field through the quoting
// step, so a"b goes out as "a""b" and plain text unchanged.
void AppendCsvValue(String& Out, std::string_view Field) {
  if (Field.find_first_of(",\"\r\n") == std::string_view::npos) {
    Out.append(Field);
    return;
  }
  Out.push_back('"');
  for (char C : Field) {
    if (C == '"') Out.push_back('"');
    Out.push_back(C);
  }
  Out.push_back('"');
}

void AppendCsvRecord(String& Out, const std::vector<String>& Fields) {
  for (size_t I = 0; I < Fields.size(); ++I) {
    if (I) Out.push_back(',');
    AppendCsvValue(Out, Fields[I]);
  }
  Out.append("\r\n");
}
