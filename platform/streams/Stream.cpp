// Byte streams: the base stream's buffer and component operations, memory streams with atomic saving,
// file streams, and the 16-bit resource wrapper around a component stream.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"

// --- TStream ----------------------------------------------------------------------------------
int64_t TStream::Size() {
  int64_t Pos = Seek(0, soCurrent);
  int64_t End = Seek(0, soEnd);
  Seek(Pos, soBeginning);
  return End;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count < 0 || (Count > 0 && Read(Buffer, Count) != Count)) throw EReadError(RtlMsg::ReadError);
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || (Count > 0 && Write(Buffer, Count) != Count)) throw EWriteError(RtlMsg::WriteError);
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  std::string Chunk(size_t(std::min<int64_t>(Count, 1 << 16)), '\0');
  int64_t Left = Count;
  while (Left > 0) {
    int64_t N = std::min<int64_t>(Left, int64_t(Chunk.size()));
    Source.ReadBuffer(Chunk.data(), N);
    WriteBuffer(Chunk.data(), N);
    Left -= N;
  }
  return Count;
}

TComponent* TStream::ReadComponent(TComponent* Instance) {
  TReader Reader(*this);
  return Reader.ReadRootComponent(Instance);
}

void TStream::WriteComponent(TComponent* Instance) {
  TWriter Writer(*this);
  Writer.WriteRootComponent(Instance);
}

void TStream::WriteComponentRes(const String& ResName, TComponent* Instance) {
  String Name = Cp932Encode(UpperCase(ResName));
  if (Name.size() > 63) Name.resize(63);
  std::string Header;
  Header += '\xFF';
  Header += '\x0A';
  Header += '\0';
  Header += Name;
  Header += '\0';
  Header += '\x30';
  Header += '\x10';
  WriteBuffer(Header.data(), int64_t(Header.size()));
  int64_t LengthPos = Position();
  const uint8_t Zero[4] = {0, 0, 0, 0};
  WriteBuffer(Zero, 4);
  WriteComponent(Instance);
  int64_t End = Position();
  int64_t Length = End - LengthPos - 4;
  if (Length > int64_t(UINT32_MAX)) throw EWriteError(RtlMsg::WriteError);
  uint8_t Bytes[4];
  for (int I = 0; I < 4; ++I) Bytes[I] = uint8_t(uint64_t(Length) >> (8 * I));
  SetPosition(LengthPos);
  WriteBuffer(Bytes, 4);
  SetPosition(End);
}

int64_t TStream::ReadResHeader() {
  uint8_t Head[3];
  if (Read(Head, 3) != 3 || Head[0] != 0xFF || Head[1] != 10 || Head[2] != 0)
    throw EReadError(RtlMsg::InvalidImage);
  uint8_t B;
  do ReadBuffer(&B, 1);
  while (B != 0);
  uint8_t Rest[6];
  ReadBuffer(Rest, 6);
  int64_t Length = 0;
  for (int I = 0; I < 4; ++I) Length |= int64_t(Rest[2 + I]) << (8 * I);
  // A resource longer than what is left of the stream ends early.
  if (Length > Size() - Position()) throw EReadError(RtlMsg::ReadError);
  return Length;
}

void TStream::CheckWholeResource(int64_t Length, int64_t Start) {
  if (Length != Size() - Start) throw EReadError(RtlMsg::InvalidImage);
}

TComponent* TStream::ReadComponentRes(TComponent* Instance) {
  int64_t Length = ReadResHeader();
  int64_t Start = Position();
  // The stream holds one resource, and its component stream fills it: a length that cuts the
  // stream short, or bytes after it (junk, a second resource), cannot be a data file.
  CheckWholeResource(Length, Start);
  TComponent* Read = ReadComponent(Instance);
  if (Position() != Start + Length) {
    if (!Instance) Read->Destroy();
    throw EReadError(RtlMsg::InvalidImage);
  }
  return Read;
}

// --- TMemoryStream ----------------------------------------------------------------------------
void TMemoryStream::TBlock::Release() {
  if (Mapped)
    ::munmap(Data, Capacity);
  else
    std::free(Data);
  Data = nullptr;
  Size = Capacity = 0;
  Mapped = Written = false;
}

void TMemoryStream::TBlock::Reserve(size_t NewCapacity) {
  if (NewCapacity <= Capacity) return;
  if (Mapped) {
    // A mapping cannot grow: its bytes move into the heap.
    auto* Own = static_cast<char*>(std::malloc(NewCapacity));
    if (!Own) throw std::bad_alloc();
    std::memcpy(Own, Data, Size);
    size_t Keep = Size;
    Release();
    Data = Own;
    Size = Keep;
    Capacity = NewCapacity;
    AdviseHugePages(Data, Capacity);
    return;
  }
  auto* Grown = static_cast<char*>(std::realloc(Data, NewCapacity));
  if (!Grown) throw std::bad_alloc();
  Data = Grown;
  Capacity = NewCapacity;
  AdviseHugePages(Data, Capacity);
}

void TMemoryStream::TBlock::Swap(TBlock& Other) noexcept {
  std::swap(Data, Other.Data);
  std::swap(Size, Other.Size);
  std::swap(Capacity, Other.Capacity);
  std::swap(Mapped, Other.Mapped);
  std::swap(Written, Other.Written);
}

TMemoryStream::TMemoryStream(std::string_view Bytes) {
  FData.Reserve(Bytes.size());
  if (!Bytes.empty()) std::memcpy(FData.Data, Bytes.data(), Bytes.size());
  FData.Size = Bytes.size();
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  int64_t Avail = int64_t(FData.Size) - FPosition;
  if (Count <= 0 || Avail <= 0) return 0;
  int64_t N = std::min(Count, Avail);
  std::memcpy(Buffer, FData.Data + FPosition, size_t(N));
  FPosition += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  size_t Pos = size_t(FPosition);
  size_t End = Pos + size_t(Count);
  if (End > FData.Capacity) FData.Reserve(std::max(End, FData.Capacity * 2));
  // A position sought beyond the end leaves a gap of zeros.
  if (Pos > FData.Size) std::memset(FData.Data + FData.Size, 0, Pos - FData.Size);
  FData.Written = true;
  std::memcpy(FData.Data + Pos, Buffer, size_t(Count));
  FData.Size = std::max(FData.Size, End);
  FPosition += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : int64_t(FData.Size);
  int64_t Pos = Base + Offset;
  if (Pos < 0) throw EStreamError(StreamMsg::InvalidSeek);
  FPosition = Pos;
  return Pos;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(StreamMsg::InvalidSeek);
  size_t N = size_t(NewSize);
  FData.Reserve(N);
  FData.Written = true;
  if (N > FData.Size) std::memset(FData.Data + FData.Size, 0, N - FData.Size);
  FData.Size = N;
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  TBlock().Swap(FData);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) throw EFOpenError(Format(RtlMsg::FOpenError, FileName));
  struct stat St;
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    throw EFOpenError(Format(RtlMsg::FOpenError, FileName));
  }
  TBlock Data;
  // Reading a large file would have the system zero fresh memory and copy every byte into it; a
  // private mapping shares the pages of the file cache instead.
  constexpr off_t MapFrom = off_t(1) << 20;
  if (St.st_size >= MapFrom && uint64_t(St.st_size) <= SIZE_MAX) {
    void* Map = ::mmap(nullptr, size_t(St.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, Fd, 0);
    if (Map != MAP_FAILED) {
      ::close(Fd);
      ::madvise(Map, size_t(St.st_size), MADV_SEQUENTIAL);
      Data.Data = static_cast<char*>(Map);
      Data.Size = Data.Capacity = size_t(St.st_size);
      Data.Mapped = true;
      FData.Swap(Data);
      FPosition = 0;
      SetSourceName(FileName);
      return;
    }
  }
  try {
    Data.Reserve(size_t(St.st_size));
    char Probe[4096];
    for (;;) {
      // Once the stat size is filled, read into a side buffer: growing the block for the read
      // that finds the end would double it, and a book's file is the largest block a read holds.
      bool Full = Data.Size == Data.Capacity;
      ssize_t N = Full ? ::read(Fd, Probe, sizeof Probe)
                       : ::read(Fd, Data.Data + Data.Size, Data.Capacity - Data.Size);
      if (N < 0 && errno == EINTR) continue;
      if (N < 0) throw EReadError(RtlMsg::ReadError);
      if (N == 0) break;
      if (Full) {  // the file grew meanwhile
        Data.Reserve(std::max(Data.Capacity * 2, Data.Size + size_t(N)));
        std::memcpy(Data.Data + Data.Size, Probe, size_t(N));
      }
      Data.Size += size_t(N);
    }
  } catch (...) {
    ::close(Fd);
    throw;
  }
  ::close(Fd);
  FData.Swap(Data);
  FPosition = 0;
  SetSourceName(FileName);
}

void TMemoryStream::Forget(int64_t Pos, int64_t Count) {
  if (!FData.Mapped || FData.Written || Pos < 0 || Count <= 0) return;
  const size_t Page = size_t(::sysconf(_SC_PAGESIZE));
  size_t From = (size_t(Pos) + Page - 1) / Page * Page;
  size_t To = std::min(size_t(Pos) + size_t(Count), FData.Size) / Page * Page;
  if (To > From) ::madvise(FData.Data + From, To - From, MADV_DONTNEED);
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  int64_t N = Stream.Size();
  TBlock Data;
  Data.Reserve(size_t(N));
  Stream.ReadBuffer(Data.Data, N);
  Data.Size = size_t(N);
  FData.Swap(Data);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) const {
  Stream.WriteBuffer(FData.Data, int64_t(FData.Size));
}

void TMemoryStream::SaveToFile(const String& FileName) const {
  TAtomicFileStream File(FileName);
  File.WriteBuffer(FData.Data, int64_t(FData.Size));
  File.Commit();
}

// --- TAtomicFileStream ------------------------------------------------------------------------
// Temporary files are named after their target: "." + name + ".kivtmp-" + six random characters.
// A save holds a lock on its temporary file from its creation to its rename, so one that no one
// holds was left by a save that was killed, and a later save of the same target removes it.
namespace {
constexpr std::string_view TempMark = ".kivtmp-";
constexpr size_t TempRandom = 6;

String TempPrefix(const String& Base) {
  return "." + Base + String(TempMark);
}

bool SameFile(int Fd, const String& Path) {
  struct stat A, B;
  return ::fstat(Fd, &A) == 0 && ::lstat(Path.c_str(), &B) == 0 && A.st_dev == B.st_dev &&
         A.st_ino == B.st_ino;
}

void RemoveStaleTemps(const String& Dir, const String& Base) {
  DIR* D = ::opendir(Dir.empty() ? "." : Dir.c_str());
  if (!D) return;
  const String Prefix = TempPrefix(Base);
  while (dirent* E = ::readdir(D)) {
    std::string_view Name(E->d_name);
    if (Name.size() != Prefix.size() + TempRandom || Name.substr(0, Prefix.size()) != Prefix) continue;
    String Path = Dir + String(Name);
    int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) continue;
    struct stat St;
    // Unlocked and still the file of that name: its save is gone.
    if (::flock(Fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) &&
        SameFile(Fd, Path))
      ::unlink(Path.c_str());
    ::close(Fd);
  }
  ::closedir(D);
}

// A fresh temporary file, locked. A save that cleans up in the instant between creating and
// locking may take it for stale and remove it: then another is made.
int CreateLockedTemp(String& Temp, const String& Prefix) {
  for (int Try = 0; Try < 8; ++Try) {
    Temp = Prefix + String(TempRandom, 'X');
    int Fd = ::mkostemp(Temp.data(), O_CLOEXEC);
    if (Fd < 0) return -1;
    int Locked;
    do Locked = ::flock(Fd, LOCK_EX);
    while (Locked != 0 && errno == EINTR);
    if (Locked != 0 || SameFile(Fd, Temp)) return Fd;  // without locks the file is used as it is
    ::close(Fd);
  }
  errno = EEXIST;
  return -1;
}
}  // namespace

TAtomicFileStream::TAtomicFileStream(const String& FileName) : FFileName(FileName), FTarget(FileName) {
  struct stat St;
  if (::lstat(FileName.c_str(), &St) == 0 && S_ISLNK(St.st_mode)) {
    // Replace what the link points to, not the link.
    if (char* Real = ::realpath(FileName.c_str(), nullptr)) {
      FTarget = Real;
      std::free(Real);
    }
  }
  String Base = ExtractFileName(FTarget);
  if (Base.size() > 200) Base.resize(200);
  String Dir = ExtractFilePath(FTarget);
  RemoveStaleTemps(Dir, Base);
  FHandle = CreateLockedTemp(FTemp, Dir + TempPrefix(Base));
  if (FHandle < 0) throw EFCreateError(Format(RtlMsg::FCreateError, FileName));
  mode_t Mode;
  if (::stat(FTarget.c_str(), &St) == 0) {
    Mode = St.st_mode & 07777;
  } else {
    mode_t Mask = ::umask(0);
    ::umask(Mask);
    Mode = 0666 & ~Mask;
  }
  ::fchmod(FHandle, Mode);
}

TAtomicFileStream::~TAtomicFileStream() {
  Discard();
}

void TAtomicFileStream::Discard() noexcept {
  if (FHandle < 0) return;
  int Reason = errno;  // why the save failed, for whoever reports it
  ::close(FHandle);
  FHandle = -1;
  ::unlink(FTemp.c_str());
  errno = Reason;
}

int64_t TAtomicFileStream::Read(void* Buffer, int64_t Count) {
  int64_t Done = 0;
  while (FHandle >= 0 && Done < Count) {
    ssize_t N = ::read(FHandle, static_cast<char*>(Buffer) + Done, size_t(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += N;
  }
  return Done;
}

int64_t TAtomicFileStream::Write(const void* Buffer, int64_t Count) {
  int64_t Done = 0;
  while (FHandle >= 0 && Done < Count) {
    ssize_t N = ::write(FHandle, static_cast<const char*>(Buffer) + Done, size_t(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += N;
  }
  return Done;
}

int64_t TAtomicFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t Pos = FHandle < 0 ? -1 : ::lseek(FHandle, off_t(Offset), Whence);
  if (Pos < 0) throw EStreamError(StreamMsg::InvalidSeek);
  return int64_t(Pos);
}

void TAtomicFileStream::Commit() {
  if (FHandle < 0) throw EWriteError(RtlMsg::WriteError);
  if (::fsync(FHandle) != 0) {
    Discard();
    throw EWriteError(RtlMsg::WriteError);
  }
  // The lock is held through the rename: an unlocked temporary file would look stale.
  if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) {
    Discard();
    throw EFCreateError(Format(RtlMsg::FCreateError, FFileName));
  }
  ::close(FHandle);  // the bytes are on disk already
  FHandle = -1;
  // Make the rename itself durable; a folder that cannot be synced changes nothing about the result.
  String Dir = ExtractFilePath(FTarget);
  int DirFd = ::open(Dir.empty() ? "." : Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DirFd >= 0) {
    ::fsync(DirFd);
    ::close(DirFd);
  }
}

// --- TFileStream ------------------------------------------------------------------------------
TFileStream::TFileStream(const String& FileName, uint16_t Mode) : FFileName(FileName) {
  SetSourceName(FileName);
  if ((Mode & fmCreate) == fmCreate) {
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) throw EFCreateError(Format(RtlMsg::FCreateError, FileName));
    return;
  }
  int Flags = (Mode & 3) == fmOpenWrite ? O_WRONLY : (Mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  FHandle = ::open(FileName.c_str(), Flags | O_CLOEXEC);
  if (FHandle < 0) throw EFOpenError(Format(RtlMsg::FOpenError, FileName));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    ssize_t N = ::read(FHandle, static_cast<char*>(Buffer) + Done, size_t(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += N;
  }
  return Done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    ssize_t N = ::write(FHandle, static_cast<const char*>(Buffer) + Done, size_t(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += N;
  }
  return Done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t Pos = ::lseek(FHandle, off_t(Offset), Whence);
  if (Pos < 0) throw EStreamError(StreamMsg::InvalidSeek);
  return int64_t(Pos);
}

void TFileStream::SetSize(int64_t NewSize) {
  if (::ftruncate(FHandle, off_t(NewSize)) != 0) throw EWriteError(RtlMsg::WriteError);
  if (Position() > NewSize) SetPosition(NewSize);
}

// --- Resource files ---------------------------------------------------------------------------
void WriteComponentResFile(const String& FileName, TComponent* Instance) {
  TAtomicFileStream File(FileName);
  File.WriteComponentRes(Instance->ClassName(), Instance);
  File.Commit();
}

TComponent* ReadComponentResFile(const String& FileName, TComponent* Instance) {
  TMemoryStream Stream;
  Stream.LoadFromFile(FileName);
  return Stream.ReadComponentRes(Instance);
}
