// The writer of the binary component stream: object records, and of each object the properties that
// have a writer, are stored and differ from their default, in declaration order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "platform/classes/ClassesInternal.h"
#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"

// Turns a tree of components into bytes gathered in one buffer and passes them to the stream.
// WriteRootComponent puts the signature and calls WriteComponent, which hands the component to its
// own WriteState; that comes back here to WriteData, and WriteData calls WriteComponent again for
// the children. Every byte goes through Put, so order in the stream is order of calls. FRoot is
// shared by the whole run, because references and methods are named relative to it, and
// FObjectDepth bounds the recursion.
void TComponent::WriteState(TWriter* Writer) {
  Writer->WriteData(this);
}

namespace {
// Called before going one level deeper. A depth equal to the limit is already refused, so 0 to
// MaxStreamNesting - 1 pass.
void CheckDepth(int Depth) {
  if (Depth >= MaxStreamNesting) throw EWriteError(Format(StreamMsg::NestingTooDeep, MaxStreamNesting));
}
constexpr size_t FlushSize = 1 << 16;
}  // namespace

// The count of exceptions in flight is kept from the start, so a writer created while another
// exception is unwinding can still tell its own failure from that one.
TWriter::TWriter(TStream& Stream) : FStream(Stream), FUncaught(std::uncaught_exceptions()) {}

// The final flush can throw from the stream. Destructors are noexcept by default, and without
// noexcept(false) such a throw would end the program.
TWriter::~TWriter() noexcept(false) {
  // A writer left by an exception hands nothing on; otherwise what is gathered goes to the stream.
  if (std::uncaught_exceptions() == FUncaught) FlushBuffer();
}

void TWriter::FlushBuffer() {
  if (FBuffer.empty()) return;
  FStream.WriteBuffer(FBuffer.data(), int64_t(FBuffer.size()));
  // Reached only when the write has returned; if it throws, the bytes stay gathered.
  FBuffer.clear();
}

// The bytes are appended whole before the size is tested, so a long string can take the buffer
// well past FlushSize for a moment.
void TWriter::Put(const void* Bytes, size_t Count) {
  FBuffer.append(static_cast<const char*>(Bytes), Count);
  if (FBuffer.size() >= FlushSize) FlushBuffer();
}

// --- Values -----------------------------------------------------------------------------------
void TWriter::WriteSignature() {
  Put("TPF0", 4);
}

void TWriter::WriteValue(TValueType Value) {
  auto B = uint8_t(Value);
  Put(&B, 1);
}

// Takes the shortest form that holds the value, low byte first. 200 does not fit vaInt8 and goes
// out as vaInt16 with C8 00.
void TWriter::WriteInteger(int64_t Value) {
  uint8_t B[11];
  if (Value >= -128 && Value <= 127) {
    B[0] = vaInt8;
    B[1] = uint8_t(Value);
    return Put(B, 2);
  }
  if (Value >= -32768 && Value <= 32767) {
    B[0] = vaInt16;
    B[1] = uint8_t(Value);
    B[2] = uint8_t(Value >> 8);
    return Put(B, 3);
  }
  if (Value >= INT32_MIN && Value <= INT32_MAX) {
    B[0] = vaInt32;
    for (int I = 0; I < 4; ++I) B[1 + I] = uint8_t(uint64_t(Value) >> (8 * I));
    return Put(B, 5);
  }
  // Beyond 32 bits the value takes the vaExtended tag and ten bytes, the same shape as WriteFloat
  // gives.
  B[0] = vaExtended;
  EncodeInt64(Value, B + 1);
  Put(B, 11);
}

void TWriter::WriteFloat(Extended Value) {
  if (!std::isfinite(Value)) throw EWriteError(RtlMsg::InvalidPropertyValue);
  uint8_t B[11];
  B[0] = vaExtended;
  EncodeExtended(Value, B + 1);
  Put(B, 11);
}

void TWriter::WriteCurrency(Currency Value) {
  uint8_t B[11];
  B[0] = vaExtended;
  EncodeCurrency(Value, B + 1);
  Put(B, 11);
}

// The length that picks the form counts encoded bytes, not characters. 200 characters of two bytes
// each make 400 bytes, so they need vaLString with the length 90 01 00 00.
void TWriter::WriteString(const String& Value) {
  std::string Bytes = Cp932Encode(Value);
  if (Bytes.size() <= 255) {
    uint8_t Head[2] = {vaString, uint8_t(Bytes.size())};
    Put(Head, 2);
  } else {
    if (Bytes.size() > UINT32_MAX) throw EWriteError(RtlMsg::WriteError);
    uint8_t Head[5] = {vaLString};
    for (int I = 0; I < 4; ++I) Head[1 + I] = uint8_t(Bytes.size() >> (8 * I));
    Put(Head, 5);
  }
  Put(Bytes.data(), Bytes.size());
}

// The three reserved words shrink to a bare tag, whatever their case; other names follow vaIdent
// as text.
void TWriter::WriteIdent(const String& Ident) {
  if (SameText(Ident, "False")) return WriteValue(vaFalse);
  if (SameText(Ident, "True")) return WriteValue(vaTrue);
  if (SameText(Ident, "nil")) return WriteValue(vaNil);
  WriteValue(vaIdent);
  WriteStr(Cp932Encode(Ident));
}

void TWriter::WriteStr(std::string_view Bytes) {
  // The length has one byte, so longer text is cut: of 300 bytes the first 255 are written. Empty
  // text is a single 0 byte, which is also how WriteListEnd's callers and the set below can mark
  // an end.
  auto N = uint8_t(std::min<size_t>(Bytes.size(), 255));
  Put(&N, 1);
  Put(Bytes.data(), N);
}

// --- Objects ----------------------------------------------------------------------------------
void TWriter::WriteRootComponent(TComponent* Root) {
  FRoot = Root;
  WriteSignature();
  WriteComponent(Root);
  // Flushing here means the stream is complete, and a write error is raised, when this call
  // returns rather than when the writer is destroyed.
  FlushBuffer();
}

void TWriter::WriteComponent(TComponent* Component) {
  CheckDepth(FObjectDepth);
  // A component written without WriteRootComponent becomes the root, and stays it for later calls
  // on this writer.
  if (!FRoot) FRoot = Component;
  bool WasWriting = Component->InState(csWriting);
  TClassesInternals::SetState(Component, csWriting, true);
  ++FObjectDepth;
  // Depth and csWriting are put back on both ways out. The earlier state is restored, not cleared,
  // so a component that was already being written keeps its flag.
  try {
    Component->WriteState(this);
  } catch (...) {
    --FObjectDepth;
    TClassesInternals::SetState(Component, csWriting, WasWriting);
    throw;
  }
  --FObjectDepth;
  TClassesInternals::SetState(Component, csWriting, WasWriting);
}

void TWriter::WriteData(TComponent* Instance) {
  WriteStr(Cp932Encode(Instance->ClassName()));
  WriteStr(Cp932Encode(Instance->Name()));
  // Pending references are looked up by the component that holds them, even when the property sits
  // on a nested object. The outer component is put back afterwards.
  TComponent* Outer = FInstance;
  FInstance = Instance;
  // Properties count at the depth the reader gives them: the root's at 0.
  WriteProperties(Instance, String(), FObjectDepth - 1);
  FInstance = Outer;
  for (const TDefinedProperty* D : Instance->ClassType()->DefinedProperties())
    if (D->Stored(Instance)) {
      WriteStr(D->Name);
      D->Write(Instance, *this);
    }
  // The design position, after the published properties, unless the class publishes its own.
  auto DI = uint32_t(Instance->DesignInfo());
  // Two signed 16-bit numbers share the value: 0x0020FFF8 gives Left -8 and Top 32.
  auto Left = int16_t(uint16_t(DI & 0xFFFF));
  auto Top = int16_t(uint16_t(DI >> 16));
  TClass Class = Instance->ClassType();
  if (Left != 0 && !GetPropInfo(Class, "Left")) {
    WriteStr("Left");
    WriteInteger(Left);
  }
  if (Top != 0 && !GetPropInfo(Class, "Top")) {
    WriteStr("Top");
    WriteInteger(Top);
  }
  // Closes the property list. The children follow, and the second end closes them, so both are
  // written even when the lists are empty.
  WriteListEnd();
  Instance->GetChildren([this](TComponent* Child) { WriteComponent(Child); }, FRoot);
  WriteListEnd();
}

// --- Properties -------------------------------------------------------------------------------
void TWriter::WriteProperties(TObject* Instance, const String& Prefix, int Depth) {
  for (PPropInfo Prop : Instance->ClassType()->Props) WriteProperty(Instance, Prop, Prefix, Depth);
}

// Gives "Owner" for the root, "Edit1" for a component the root owns, "Form2.Edit1" for one owned
// elsewhere and "Form2.Owner" for one without an owner. An empty result makes WriteProperty leave
// the reference out.
String TWriter::ReferenceText(TComponent* Component) const {
  if (Component == FRoot) return "Owner";
  // An object without a name cannot be named in a stream.
  if (Component->Name().empty()) return {};
  TComponent* Owner = Component->Owner();
  if (Owner == FRoot) return Component->Name();
  if (!Owner) return Component->Name() + ".Owner";
  if (Owner->Name().empty()) return {};
  return Owner->Name() + "." + Component->Name();
}

// Whether a value is left out must be settled before Name() runs, because once the name is in the
// buffer a value has to follow it.
void TWriter::WriteProperty(TObject* Instance, PPropInfo Prop, const String& Prefix, int Depth) {
  if (!Prop->HasWriter || !IsStoredProp(Instance, Prop)) return;
  const TTypeInfo* Type = Prop->PropType;
  auto Name = [&] {
    if (Prefix.empty())
      WriteStr(Prop->Name);
    else
      WriteStr(Prefix + Prop->Name);
  };
  switch (Type->Kind) {
    case tkInteger:
    case tkInt64: {
      int64_t V = GetOrdProp(Instance, Prop);
      // With NoDefault the value is written whatever it is, 0 included.
      if (Prop->Default != NoDefault && V == Prop->Default) return;
      Name();
      if (String Ident; IntToIdent(Type, V, Ident)) return WriteIdent(Ident);
      return WriteInteger(V);
    }
    case tkChar: {
      int64_t V = GetOrdProp(Instance, Prop);
      if (Prop->Default != NoDefault && V == Prop->Default) return;
      Name();
      uint8_t B[3] = {vaString, 1, uint8_t(V)};
      return Put(B, 3);
    }
    case tkEnumeration: {
      int64_t V = GetOrdProp(Instance, Prop);
      if (Prop->Default != NoDefault && V == Prop->Default) return;
      String Ident = GetEnumName(Type, V);
      // Thrown before the name is put, as an ordinal without a name has no form here.
      if (Ident.empty()) throw EWriteError(RtlMsg::InvalidPropertyValue);
      Name();
      return WriteIdent(Ident);
    }
    case tkSet: {
      auto Bits = uint32_t(GetOrdProp(Instance, Prop));
      if (Prop->Default != NoDefault && int64_t(Bits) == Prop->Default) return;
      Name();
      WriteValue(vaSet);
      const TTypeInfo* Comp = Type->CompType();
      // Bits of 5 writes the names of elements 0 and 2, then the empty string that ends the set.
      // Elements without a name are passed over.
      for (int I = 0; I < 32; ++I)
        if (Bits & (1u << I)) {
          String Member = GetEnumName(Comp, I);
          if (!Member.empty()) WriteStr(Member);
        }
      return WriteStr({});
    }
    case tkFloat: {
      if (Type->FloatType == ftCurr) {
        Currency C = GetCurrProp(Instance, Prop);
        // Floats and currency ignore Default: zero is what is left out.
        if (C.Scaled() == 0) return;
        Name();
        return WriteCurrency(C);
      }
      Extended V = GetFloatProp(Instance, Prop);
      if (V == 0) return;
      Name();
      return WriteFloat(V);
    }
    case tkString:
    case tkLString:
    case tkWString: {
      String S = GetStrProp(Instance, Prop);
      if (S.empty()) return;
      Name();
      return WriteString(S);
    }
    case tkClass: {
      TObject* Obj = GetObjectProp(Instance, Prop);
      TClass Class = Type->ClassType();
      // A reference that is still waiting for its target is null for now; writing the awaited name
      // keeps it from being lost.
      if (!Obj && Class && KeepPendingReferences && Class->InheritsFrom(TComponent::StaticClass())) {
        if (String Waiting; PendingReferenceName(FInstance, Instance, Prop, Waiting)) {
          Name();
          return WriteIdent(Waiting);
        }
      }
      if (!Obj || !Class) return;
      if (Class->InheritsFrom(TComponent::StaticClass())) {
        String Text = ReferenceText(static_cast<TComponent*>(Obj));
        if (Text.empty()) return;
        Name();
        return WriteIdent(Text);
      }
      if (Class->InheritsFrom(TCollection::StaticClass())) {
        Name();
        return WriteCollection(static_cast<TCollection*>(Obj), Depth);
      }
      // An object inside an object goes under dotted names at its holder's depth, as the reader
      // takes it; the count of dots bounds a cycle among such objects.
      CheckDepth(int(std::count(Prefix.begin(), Prefix.end(), '.')) + 1);
      return WriteProperties(Obj, Prefix + Prop->Name + ".", Depth);
    }
    case tkMethod: {
      if (!IsMethodPropAssigned(Instance, Prop)) return;
      TMethod M = GetMethodProp(Instance, Prop);
      // Only a published method of the root can be named.
      String Method = FRoot && M.Code ? FRoot->ClassType()->MethodName(M.Code) : String();
      if (Method.empty()) return;
      Name();
      return WriteIdent(Method);
    }
    default:
      return;
  }
}

// Each item is a list of undotted properties one level deeper, between a begin and an end. An
// empty collection is just the tag and the final end.
void TWriter::WriteCollection(TCollection* Collection, int Depth) {
  CheckDepth(Depth);
  WriteValue(vaCollection);
  for (int I = 0; I < Collection->Count(); ++I) {
    WriteListBegin();
    WriteProperties(Collection->GetItem(I), String(), Depth + 1);
    WriteListEnd();
  }
  WriteListEnd();
}
