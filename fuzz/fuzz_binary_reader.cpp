// The binary component reader on any bytes: one or more streams read one after the other, with and
// without an error handler that lets reading go on.
#include "FuzzClasses.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  for (bool Handled : {false, true}) {
    TMemoryStream S(Bytes);
    fuzz::ReadAll(S, false, Handled);
  }
  return 0;
}
