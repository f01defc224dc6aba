// The text form on any bytes: converted to the binary form and, when that succeeds, converted back
// (the text of a converted stream converts to the same text again) and read as components.
#include "FuzzClasses.h"

namespace {
std::string Convert(std::string_view In, void (*Fn)(TStream&, TStream&)) {
  TMemoryStream I(In), O;
  Fn(I, O);
  return std::string(O.Bytes());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  std::string Bin;
  try {
    Bin = Convert(Text, ObjectTextToBinary);
  } catch (const Exception&) {
    return 0;
  }
  // What the converter wrote is a stream the reverse converter takes.
  std::string Text2, Text3;
  try {
    Text2 = Convert(Bin, ObjectBinaryToText);
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s\n", E.Message().c_str());
    fuzz::Fail("converted text does not convert back");
  }
  try {
    Text3 = Convert(Convert(Text2, ObjectTextToBinary), ObjectBinaryToText);
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s\n", E.Message().c_str());
    fuzz::Fail("text written by the converter is refused");
  }
  if (Text2 != Text3) fuzz::Fail("text changes on a second round trip");
  for (bool Handled : {false, true}) {
    TMemoryStream S(Bin);
    fuzz::ReadAll(S, false, Handled);
  }
  return 0;
}
