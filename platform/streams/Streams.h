// Component streams: byte streams (memory, file), the binary component stream with its reader and
// writer, the text form and the 16-bit resource wrapper that data files and stored forms use, and the
// pending references that are resolved after a stream is read.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/classes/Classes.h"

// Messages of the streams beyond the runtime library's.
namespace StreamMsg {
inline constexpr const char* NestingTooDeep = "ｽﾄﾘｰﾑの入れ子が深すぎます (%d 段まで)";
// A text form that is not built as an object block should be; the first argument names what was
// expected, the second is the line.
inline constexpr const char* Expected = "%s が必要です (%d 行目)";
inline constexpr const char* InvalidSeek = "ｼｰｸ位置が不正です";
}  // namespace StreamMsg

// How deep objects, lists, collections and nested object properties may nest in one stream.
inline constexpr int MaxStreamNesting = 1000;

// --- Byte streams -----------------------------------------------------------------------------
enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A stream of bytes with a position. Not part of the component model: streams live on the stack or
// in unique_ptr like any C++ object.
class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Read and Write move up to Count bytes and answer how many moved.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Answers the new position.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize);
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }

  // All or nothing: fewer bytes raise EReadError "ｽﾄﾘｰﾑからの読み込みｴﾗｰ" / EWriteError.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source's position (Count 0: all of Source from its start).
  int64_t CopyFrom(TStream& Source, int64_t Count);

  // The binary component stream at the position. ReadComponent with a null Instance constructs
  // the root by its stored class name (FindClass, then its virtual constructor, no owner).
  TComponent* ReadComponent(TComponent* Instance);
  void WriteComponent(TComponent* Instance);
  // The same stream inside the 16-bit resource wrapper. The stream holds exactly one resource from
  // its position, and the component stream fills it: a length that disagrees with the stream
  // raises EReadError, and nothing read is kept.
  TComponent* ReadComponentRes(TComponent* Instance);
  void WriteComponentRes(const String& ResName, TComponent* Instance);
  // The resource header alone: checks 0xFF and type 10, skips the name and flags, and answers the
  // length of the resource that follows; a length beyond the end of the stream raises EReadError.
  int64_t ReadResHeader();
  // EReadError "不正なｽﾄﾘｰﾑ ﾌｫｰﾏｯﾄ" unless a resource of Length bytes from Start ends the stream.
  void CheckWholeResource(int64_t Length, int64_t Start);

  // The file the bytes came from, which reading errors name (empty: none). Loading from a file
  // sets it; a stream made from another's bytes (the binary form of a text form) is given it.
  const String& SourceName() const { return FSourceName; }
  void SetSourceName(const String& Name) { FSourceName = Name; }

 private:
  String FSourceName;
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  // A stream holding a copy of Bytes, positioned at the start.
  explicit TMemoryStream(std::string_view Bytes);

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return int64_t(FData.Size); }
  void SetSize(int64_t NewSize) override;
  void Clear();

  // Bytes written through the pointer are this stream's own: the stream then forgets nothing.
  void* Memory() {
    FData.Written = true;
    return FData.Data;
  }
  const void* Memory() const { return FData.Data; }
  // The whole content as bytes.
  std::string_view Bytes() const { return {FData.Data, FData.Size}; }

  // Replaces the content by the whole file; position 0. Failure: EFOpenError "ﾌｧｲﾙ %s を開けません".
  // A large file is mapped instead of copied: its bytes come from the system's file cache, and the
  // first write to a page makes it this stream's own.
  void LoadFromFile(const String& FileName);
  // Gives back the memory of the whole pages among Count bytes from Pos, for a file loaded by
  // mapping and never written to: they read the same when asked again, taken afresh from the
  // file. Otherwise nothing.
  void Forget(int64_t Pos, int64_t Count);
  void LoadFromStream(TStream& Stream);
  // Writes the whole content atomically: a temporary file in the same folder, flushed, then renamed
  // over FileName. On any failure the old file is untouched, the temporary file removed, and
  // EFCreateError "ﾌｧｲﾙ %s を作成できません" or EWriteError is raised, errno telling why. A
  // temporary file that a killed save of the same file left behind is removed.
  void SaveToFile(const String& FileName) const;
  void SaveToStream(TStream& Stream) const;

 private:
  // The bytes, in a block of the C heap: growing a large block remaps its pages instead of
  // copying them, and a write fills new bytes once instead of zeroing them first.
  struct TBlock {
    char* Data = nullptr;
    size_t Size = 0;
    size_t Capacity = 0;
    bool Mapped = false;   // a private mapping of a file, not a heap block
    bool Written = false;  // some page of the mapping may be this stream's own
    TBlock() = default;
    TBlock(const TBlock&) = delete;
    TBlock& operator=(const TBlock&) = delete;
    ~TBlock() { Release(); }
    void Release();
    void Reserve(size_t NewCapacity);  // std::bad_alloc when out of memory
    void Swap(TBlock& Other) noexcept;
  };
  TBlock FData;
  int64_t FPosition = 0;
};

// A stream over an open file (reads and writes go straight to the file).
enum : uint16_t { fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002, fmCreate = 0xFF00 };

class TFileStream : public TStream {
 public:
  // fmCreate creates or truncates (EFCreateError); the other modes open an existing file (EFOpenError).
  TFileStream(const String& FileName, uint16_t Mode);
  ~TFileStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const String& FileName() const { return FFileName; }

 private:
  String FFileName;
  int FHandle = -1;
};

// A file written whole or not at all: the bytes go to a temporary file beside FileName (beside
// what it links to, for a symbolic link), which Commit flushes to disk and renames over it.
// Destroyed without Commit, it leaves FileName as it was and removes the temporary file. What
// saving writes this way is never held whole in memory. EFCreateError "ﾌｧｲﾙ %s を作成できません"
// when the temporary file cannot be made or the rename fails, EWriteError when a write or the
// flush fails (the stream is then of no more use).
class TAtomicFileStream : public TStream {
 public:
  explicit TAtomicFileStream(const String& FileName);
  ~TAtomicFileStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void Commit();

 private:
  void Discard() noexcept;
  String FFileName, FTarget, FTemp;
  int FHandle = -1;
};

// --- The binary component stream --------------------------------------------------------------
enum TValueType : uint8_t {
  vaNull,
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaLString,
  vaNil,
  vaCollection
};
// Flags of an object record's prefix byte (0xF0 | flags).
enum TFilerFlag : uint8_t { ffInherited = 1, ffChildPos = 2 };

// The 80-bit extended format, bit by bit and independent of the machine's long double.
// Infinities and NaNs encode as such (exponent 0x7FFF); decoding never fails on any 10 bytes:
// denormals and unnormals decode by their value, the exponent 0x7FFF gives an infinity or a NaN.
void EncodeExtended(Extended Value, uint8_t Out[10]);
Extended DecodeExtended(const uint8_t In[10]);
// Currency exactly: the scaled value divided by 10,000 correctly rounded to 64 mantissa bits, and
// back rounded half to even to a ten-thousandth. DecodeCurrency answers false when out of range or
// not finite.
void EncodeCurrency(Currency Value, uint8_t Out[10]);
bool DecodeCurrency(const uint8_t In[10], Currency& Value);
// A 64-bit integer exactly (the mantissa holds 64 bits). DecodeInt64 answers false for a value that
// is not a whole number in range.
void EncodeInt64(int64_t Value, uint8_t Out[10]);
bool DecodeInt64(const uint8_t In[10], int64_t& Value);

// Where a recoverable reading error arose: the stream's source, the object whose record was being
// read (class and name) and the property (each empty when there is none).
struct TReadErrorPlace {
  String FileName;
  String ClassName;
  String ObjectName;
  String PropertyName;
  String Method;  // the handler an event property names, when that is what was not found
};
// An error with where it arose, as a compiler says it: "Unit1.txt: object TButton Button1:
// property OnClick: method Button1Clik: " and the message.
String ReadErrorText(const TReadErrorPlace& Where, const String& Message);
// After a stored form is read into Root: EReadError when a field of Root's class is left empty
// (see EmptyField), said at the component that may have been meant for it, in the file Source.
void CheckFieldsFilled(TComponent* Root, const String& Source);

class TReader {
 public:
  // Reads the stream from its position; bytes are taken from memory in one pass (a memory stream
  // is read in place, any other stream is read into memory first). The stream's position is moved
  // past what was read when the reader goes.
  explicit TReader(TStream& Stream);
  ~TReader();
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  // The replaceable error handler of recoverable reading errors (unknown property, a value the
  // property cannot take, an unknown method name, a reference to an object of the wrong class,
  // an error raised by a property's writer). Set Handled to go on with the next item.
  using TReaderError = TEvent<TReader*, const String&, bool&>;
  TReaderError OnError;
  // Called with the text of each string value and each component reference as read, before it is
  // assigned or recorded: a program may put its own in place of the stored one (a data file named on
  // its command line). An empty reference then holds none.
  using TValueHook = std::function<void(TObject* Instance, PPropInfo Prop, String& Value)>;
  TValueHook OnValue;
  // Calls OnError with Handled false; answers true when handled, else raises EReadError(Message).
  bool Error(const String& Message);
  // Where the error being handled arose, for a handler that says where.
  TReadErrorPlace ErrorPlace() const;

  // Reads a whole root component: signature, the object, local references, Loaded, then the global
  // retry of pending dotted references. A failure destroys every object this read constructed and
  // drops its pending references.
  TComponent* ReadRootComponent(TComponent* Root);
  // One object record, constructed with Owner() as owner (or Component itself when given).
  TComponent* ReadComponent(TComponent* Component);
  // An instance's properties and children (what TComponent::ReadState does).
  void ReadData(TComponent* Instance);

  TComponent* Root() const { return FRoot; }
  // The owner and the parent that the children being read get.
  TComponent* Owner() const { return FOwner; }
  TComponent* Parent() const { return FParent; }

  // Values.
  void ReadSignature();
  TValueType ReadValue();
  TValueType NextValue();
  bool EndOfList();
  void ReadListBegin();
  void ReadListEnd();
  int32_t ReadInteger();
  int64_t ReadInt64();
  Extended ReadFloat();
  Currency ReadCurrency();
  TDateTime ReadDate();
  bool ReadBoolean();
  // Types 6 and 12, decoded from CP932.
  String ReadString();
  // Types 7, 8, 9 and 13 (as "False", "True", "nil").
  String ReadIdent();
  // A short string as raw bytes (names, class names); valid until the reader goes.
  std::string_view ReadStr();
  void SkipValue();

 private:
  // An object read: the component, and in the low bit whether this read constructed it. A word
  // each, for millions of objects.
  struct TLoadedEntry {
    uintptr_t Bits;
    TLoadedEntry(TComponent* C, bool Constructed) : Bits(reinterpret_cast<uintptr_t>(C) | Constructed) {}
    TComponent* Component() const { return reinterpret_cast<TComponent*>(Bits & ~uintptr_t(1)); }
    bool Constructed() const { return Bits & 1; }
    void Forget() { Bits = 0; }
  };
  // The error handler in force while the properties of the objects [Start, End) were read:
  // FHandlers[Handler], on each object itself when OnComponent (a data object installs its own
  // method for itself, so a million objects make one run).
  struct THandlerRun {
    uint32_t Start, End, Handler;
    bool OnComponent;
  };
  struct TLocalFixup;
  // 16 bytes: the component that made the reference is mostly its target, and few are made
  // within a collection item (the others keep both in FDottedApart); the property comes from the
  // runs of FDottedProps, and the name is a short string of the bytes read, found by its place
  // (its length byte before it), or one kept in FDottedNames.
  struct TDottedFixup {
    TObject* Target;  // null once dealt with or forgotten
    uint32_t ObjIndex;
    uint32_t Name;  // the place in the bytes, or NameKept with the index in FDottedNames
  };
  static constexpr uint32_t NameKept = 0x80000000u;
  struct TDottedApart {
    TComponent* Instance;
    TCollectionItem* Item;
  };
  TComponent* DottedInstance(size_t I) const;
  TCollectionItem* DottedItem(size_t I) const;
  std::string_view DottedText(size_t I) const;
  PPropInfo DottedProp(size_t I) const;
  friend struct TStreamsImpl;
  void ReadProperty(TPersistent* Instance, int Depth);
  void ReadPropValue(TObject* Instance, PPropInfo Prop, int Depth);
  void ReadCollection(TCollection* Collection, int Depth);
  void SkipValue(int Depth);
  void SkipProperties(int Depth);
  void PropertyError(const String& Message, int Depth);
  bool ReportAt(uint32_t ObjIndex, std::string_view Property, const String& Message);
  void AssignReference(TObject* Target, PPropInfo Prop, TComponent* Reference, uint32_t ObjIndex);
  static void SetFixupFlag(TComponent* Instance, bool On);
  static void SetReadingFlags(TComponent* Instance, bool On);
  void RecordReference(TObject* Target, PPropInfo Prop, String Name);
  void RecordDotted(TObject* Target, PPropInfo Prop, std::string_view Name, bool Decoded = false);
  void ResolveDotted(std::exception_ptr& First);
  void MoveDottedToPending();
  void DropDotted(size_t I);
  void ResolveLocal();
  void Cleanup();
  const uint8_t* Need(size_t Count);
  void ForgetRead(const uint8_t* Upto);
  [[noreturn]] void ReadError();

  TStream& FStream;
  TMemoryStream* FMem = nullptr;       // the stream read in place, if it is one
  const uint8_t* FForgetAt = nullptr;  // where the next look at forgetting is due
  size_t FForgotten = 0;               // the bytes before it were given back
  std::string FOwnBuffer;
  const uint8_t* FStart = nullptr;
  const uint8_t* FCur = nullptr;
  const uint8_t* FEnd = nullptr;
  int64_t FStreamStart = 0;
  TComponent* FRoot = nullptr;
  TComponent* FOwner = nullptr;
  TComponent* FParent = nullptr;
  int FObjectDepth = 0;
  uint32_t FCurIndex = 0;
  TCollectionItem* FCurItem = nullptr;  // the innermost item whose properties are being read
  // What ErrorPlace names: the property being read (a view of the bytes) and, for an error found
  // after the object's record (a reference resolved late), that object's place in FLoaded.
  std::string_view FPlaceProperty;
  String FPlaceMethod;
  uint32_t FPlaceObject = UINT32_MAX;
  uint64_t FSerial = 0;
  std::vector<TLoadedEntry, TBlockAllocator<TLoadedEntry>> FLoaded;
  std::vector<TReaderError> FHandlers;                      // the distinct handlers the runs name
  std::vector<THandlerRun> FHandlerRuns;                    // in order of Start
  std::unordered_map<uint32_t, THandlerRun> FHandlerApart;  // an object's handler kept out of order
  void KeepHandler(uint32_t Index);
  const THandlerRun* HandlerRunOf(uint32_t Index) const;
  // Where each component stands in FLoaded; built only when a component is destroyed while this
  // reader is active, so that its entry can be forgotten.
  std::unique_ptr<std::unordered_map<TComponent*, size_t>> FLoadedIndex;
  std::vector<TLocalFixup> FFixups;
  // This stream's dotted references, kept here until the stream's own pass over them: their names
  // are views of the bytes being read (or of FDottedNames when decoding changed them), so a large
  // read records each in a few words instead of a string in the global list.
  std::vector<TDottedFixup, TBlockAllocator<TDottedFixup>> FDotted;
  std::deque<String> FDottedNames;
  std::unordered_map<size_t, TDottedApart> FDottedApart;
  std::vector<std::pair<size_t, PPropInfo>> FDottedProps;  // the property from each first entry on
  void ClearDotted();
  size_t FDottedNext = 0;  // entries before it have been dealt with
  size_t FDottedLive = 0;
  void ForgetLoaded(TComponent* Component);
  friend void ForgetLoadedComponent(TComponent* Component);
  friend void RemoveFixupsInside(TCollectionItem* Item);
};

class TWriter {
 public:
  // Writes at the stream's position; bytes are gathered in memory and handed to the stream when the
  // writer goes (or on FlushBuffer).
  explicit TWriter(TStream& Stream);
  ~TWriter() noexcept(false);
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  // Signature and the root object record.
  void WriteRootComponent(TComponent* Root);
  // One object record (what a GetChildren procedure calls): the component's WriteState.
  void WriteComponent(TComponent* Component);
  // An instance's record (what TComponent::WriteState does): class, name, properties, children.
  void WriteData(TComponent* Instance);
  TComponent* Root() const { return FRoot; }
  void FlushBuffer();

  // Values.
  void WriteSignature();
  void WriteValue(TValueType Value);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  // The smallest of types 2, 3, 4; beyond 32 bits type 5 (exact).
  void WriteInteger(int64_t Value);
  void WriteFloat(Extended Value);
  void WriteCurrency(Currency Value);
  void WriteDate(TDateTime Value) { WriteFloat(Value.Value); }
  void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
  // CP932-encoded; type 6 up to 255 bytes, else 12. EEncodingError for what CP932 cannot hold.
  void WriteString(const String& Value);
  // Type 7, or 8/9/13 for "False"/"True"/"nil" ignoring case.
  void WriteIdent(const String& Ident);
  // A short string of raw bytes, cut to 255.
  void WriteStr(std::string_view Bytes);

  // A component reference that still waits to be resolved (its target not read yet) is written
  // as the name it waits for, so that a module written back keeps what it was read with.
  bool KeepPendingReferences = false;

 private:
  void WriteProperties(TObject* Instance, const String& Prefix, int Depth);
  void WriteProperty(TObject* Instance, PPropInfo Prop, const String& Prefix, int Depth);
  void WriteCollection(TCollection* Collection, int Depth);
  String ReferenceText(TComponent* Component) const;
  void Put(const void* Bytes, size_t Count);

  TStream& FStream;
  std::string FBuffer;
  TComponent* FRoot = nullptr;
  TComponent* FInstance = nullptr;  // whose record is being written
  int FObjectDepth = 0;
  int FUncaught = 0;
};

// --- Streams of components as files and text --------------------------------------------------
// The resource form in a file, written through a TAtomicFileStream: an encoding error, or any
// other, touches no file.
void WriteComponentResFile(const String& FileName, TComponent* Instance);
TComponent* ReadComponentResFile(const String& FileName, TComponent* Instance);

// Binary component stream (from Input's position, one object) to the text form, and back (the
// whole of Input from its position). Text is CP932 like the binary form: bytes pass through. The
// output is written as it is made, a megabyte or so at a time: a conversion that fails may have
// written part of it.
void ObjectBinaryToText(TStream& Input, TStream& Output);
void ObjectTextToBinary(TStream& Input, TStream& Output);
// The resource form to text: the header is checked and skipped, and the stream must hold exactly
// one resource, as ReadComponentRes takes it.
void ObjectResourceToText(TStream& Input, TStream& Output);

// --- Pending references -----------------------------------------------------------------------
// Retries every pending dotted reference through FindGlobalComponent (ReadComponent does this at
// its end): resolved ones are assigned; one whose first segment names nothing stays pending,
// unless its property already holds an object, in which case it is dropped.
void GlobalFixupReferences();
// Discards pending references recorded for streams whose root is Root (null: any root) and whose
// first segment is RootName ignoring case (empty: any).
void RemoveFixupReferences(TComponent* Root, const String& RootName);
// The name that Target's property Prop still waits for (Target is Instance or an object inside
// it): false when none of its references waits.
bool PendingReferenceName(TComponent* Instance, const TObject* Target, PPropInfo Prop, String& Name);
// Forgets what Target's property Prop waits for (the property was set another way).
void DropPendingReference(TComponent* Instance, const TObject* Target, PPropInfo Prop);
// Number of pending dotted references (for tests and diagnostics).
size_t PendingFixupCount();
