// The resource form on any bytes: the 16-bit resource header, then the component stream inside it,
// read as a component and converted to text.
#include "FuzzClasses.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  {
    TMemoryStream S(Bytes);
    fuzz::ReadAll(S, true, false);
  }
  {
    TMemoryStream S(Bytes), Out;
    try {
      ObjectResourceToText(S, Out);
    } catch (const Exception&) {
    }
  }
  fuzz::CheckClean();
  return 0;
}
