// Memory and file streams, the resource form, and saving files atomically: a failed save leaves the
// old file as it was and no temporary file behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "streams_fixture.h"
#include "tests/support/ScratchFiles.h"

namespace {

using scratch::Listing;
using scratch::Slurp;

class StreamsFiles : public StreamsTest {
 protected:
  scratch::TScratchDir Scratch{"kiv-streams"};
  std::string Dir = Scratch.Path;
};

TEST_F(StreamsTest, MemoryStreamSeeksResizesAndRefusesShortReads) {
  TMemoryStream S;
  S.WriteBuffer("abcdef", 6);
  EXPECT_EQ(S.Position(), 6);
  S.SetPosition(2);
  char B[3];
  S.ReadBuffer(B, 3);
  EXPECT_EQ(std::string(B, 3), "cde");
  EXPECT_EQ(S.Read(B, 3), 1);
  EXPECT_EQ(ErrorOf([&] { S.ReadBuffer(B, 1); }), RtlMsg::ReadError);
  EXPECT_EQ(S.Seek(-2, soEnd), 4);
  S.WriteBuffer("XYZ", 3);
  EXPECT_EQ(S.Bytes(), "abcdXYZ");
  S.SetSize(3);
  EXPECT_EQ(S.Position(), 3);
  EXPECT_EQ(S.Bytes(), "abc");
  EXPECT_EQ(ErrorOf([&] { S.SetPosition(-1); }), StreamMsg::InvalidSeek);
  TMemoryStream Copy;
  Copy.CopyFrom(S, 0);
  EXPECT_EQ(Copy.Bytes(), "abc");
  S.Clear();
  EXPECT_EQ(S.Size(), 0);
}

TEST_F(StreamsTest, ResourceFormLayout) {
  auto* P = new TStPlain(nullptr);
  P->SetName("Acc");
  P->FValue = 5;
  std::string Body = WriteBytes(P);
  TMemoryStream S;
  S.WriteComponentRes(P->ClassName(), P);
  EXPECT_EQ(S.Bytes(), std::string("\xFF\x0A\x00", 3) + "TSTPLAIN" + std::string("\0\x30\x10", 3) +
                           Le32(uint32_t(Body.size())) + Body);
  S.SetPosition(0);
  TComponent* Back = S.ReadComponentRes(nullptr);
  EXPECT_EQ(static_cast<TStPlain*>(Back)->FValue, 5);
  EXPECT_EQ(S.Position(), S.Size());
  Back->Destroy();
  // Names are cut to 63 bytes.
  TMemoryStream Long;
  Long.WriteComponentRes(std::string(70, 'n'), P);
  EXPECT_EQ(Long.Bytes().substr(3, 64), std::string(63, 'N') + std::string(1, '\0'));
  P->Destroy();

  struct Case {
    const char* What;
    std::string Bytes;
    std::string Message;
  };
  const std::string Good = std::string("\xFF\x0A\x00", 3) + "X" + std::string("\0\x30\x10", 3) + Le32(0);
  const Case Cases[] = {
      {"first byte", "\xFE" + Good.substr(1) + Body, "不正なｽﾄﾘｰﾑ ﾌｫｰﾏｯﾄ"},
      {"type", std::string("\xFF\x0B\x00", 3) + Good.substr(3) + Body, RtlMsg::InvalidImage},
      {"empty", "", RtlMsg::InvalidImage},
      {"name without its end", std::string("\xFF\x0A\x00", 3) + "ABC", RtlMsg::ReadError},
      {"header cut short", Good.substr(0, Good.size() - 2), RtlMsg::ReadError},
      {"no stream signature", Good + "TPFX", RtlMsg::InvalidImage},
  };
  for (const Case& C : Cases) {
    TMemoryStream R(C.Bytes);
    EXPECT_EQ(ErrorOf([&] { R.ReadComponentRes(nullptr); }), C.Message) << C.What;
  }
}

// The length field must agree with the stream: the resource is the rest of the stream, and its
// component stream fills it. Anything else is refused, and nothing read stays alive.
TEST_F(StreamsTest, ResourceLengthIsCheckedAgainstTheStream) {
  auto* Node = new TStNode(nullptr);
  Node->SetName("Acc");
  const std::string Body = WriteBytes(Node);
  Node->Destroy();
  const auto N = uint32_t(Body.size());
  auto Res = [](uint32_t Length) {
    return std::string("\xFF\x0A\x00", 3) + "X" + std::string("\0\x30\x10", 3) + Le32(Length);
  };
  struct Case {
    const char* What;
    std::string Bytes;
    std::string Message;  // empty: reads
  } Cases[] = {
      {"the true length", Res(N) + Body, ""},
      {"length 0", Res(0) + Body, RtlMsg::InvalidImage},
      {"half the stream", Res(N / 2) + Body, RtlMsg::InvalidImage},
      {"one byte short", Res(N - 1) + Body, RtlMsg::InvalidImage},
      {"one byte more than there is", Res(N + 1) + Body, RtlMsg::ReadError},
      {"0xFFFFFFFF", Res(0xFFFFFFFF) + Body, RtlMsg::ReadError},
      {"junk after the resource", Res(N) + Body + "junk", RtlMsg::InvalidImage},
      {"a second resource", Res(N) + Body + Res(N) + Body, RtlMsg::InvalidImage},
      {"junk inside the resource", Res(N + 4) + Body + "junk", RtlMsg::InvalidImage},
      {"length 0 and nothing after", Res(0), RtlMsg::InvalidImage},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    int Live = TStNode::Live;
    TMemoryStream R(C.Bytes);
    TComponent* Read = nullptr;
    EXPECT_EQ(ErrorOf([&] { Read = R.ReadComponentRes(nullptr); }), C.Message);
    EXPECT_EQ(TStNode::Live, Live + (Read ? 1 : 0));
    if (Read) Read->Destroy();
    TMemoryStream Again(C.Bytes), Text;
    EXPECT_EQ(ErrorOf([&] { ObjectResourceToText(Again, Text); }), C.Message);
  }
}

TEST_F(StreamsFiles, ResourceFilesRoundTrip) {
  TStRoot* Root = MakeTree();
  std::string Path = Dir + "/book.kiv";
  WriteComponentResFile(Path, Root);
  TComponent* Back = ReadComponentResFile(Path, nullptr);
  EXPECT_EQ(WriteBytes(Back), WriteBytes(Root));
  Back->Destroy();
  // Text form through files, as a data file in text form is kept.
  TMemoryStream Bin, Text;
  Bin.WriteComponent(Root);
  Bin.SetPosition(0);
  ObjectBinaryToText(Bin, Text);
  Text.SaveToFile(Dir + "/book.txt");
  TMemoryStream Loaded, Bin2;
  Loaded.LoadFromFile(Dir + "/book.txt");
  ObjectTextToBinary(Loaded, Bin2);
  Bin2.SetPosition(0);
  Back = Bin2.ReadComponent(nullptr);
  EXPECT_EQ(Back->Name(), "Book");
  Back->Destroy();
  Root->Destroy();
  EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"book.kiv", "book.txt"}));
  EXPECT_EQ(ErrorOf([&] { Loaded.LoadFromFile(Dir + "/none"); }), "ﾌｧｲﾙ " + Dir + "/none を開けません");
  EXPECT_EQ(ErrorOf([&] { Loaded.LoadFromFile(Dir); }), "ﾌｧｲﾙ " + Dir + " を開けません");
}

TEST_F(StreamsFiles, AFailedSaveLeavesTheOldFile) {
  std::string Path = Dir + "/book.kiv";
  {
    std::ofstream F(Path, std::ios::binary);
    F << "old";
  }
  chmod(Path.c_str(), 0640);
  // A text CP932 cannot hold fails before any file is touched.
  auto* P = new TStPlain(nullptr);
  P->FCode = "emoji \xF0\x9F\x98\x80";
  EXPECT_EQ(ErrorOf([&] { WriteComponentResFile(Path, P); }), "文字 U+1F600 は Shift-JIS で表せません");
  EXPECT_EQ(Slurp(Path), "old");
  // A target that cannot be replaced (a folder) keeps its place, and the temporary file goes.
  mkdir((Dir + "/folder").c_str(), 0755);
  P->FCode = "fine";
  EXPECT_EQ(ErrorOf([&] { WriteComponentResFile(Dir + "/folder", P); }),
            "ﾌｧｲﾙ " + Dir + "/folder を作成できません");
  EXPECT_EQ(ErrorOf([&] { WriteComponentResFile(Dir + "/no/such/dir/x.kiv", P); }),
            "ﾌｧｲﾙ " + Dir + "/no/such/dir/x.kiv を作成できません");
  EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"book.kiv", "folder"}));
  // A successful save replaces the file whole and keeps its permissions.
  WriteComponentResFile(Path, P);
  struct stat St;
  ASSERT_EQ(stat(Path.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0640u);
  TMemoryStream Expected;
  Expected.WriteComponentRes("TStPlain", P);
  EXPECT_EQ(Slurp(Path), Expected.Bytes());
  EXPECT_EQ(Listing(Dir), (std::vector<std::string>{"book.kiv", "folder"}));
  P->Destroy();
}

// A save that was killed leaves its temporary file behind; the next save of the same file removes
// it, but neither one that a save under way holds nor any file of another name.
TEST_F(StreamsFiles, AStaleTemporaryFileOfTheSameTargetIsRemovedBySaving) {
  const std::string Target = Dir + "/book.kiv";
  const std::vector<std::string> Others = {".book.kiv.kivtmp-Ab12Cd7", ".other.kiv.kivtmp-Ab12Cd",
                                           ".book.kiv.backup", "book.kiv.kivtmp-Ab12Cd"};
  for (const std::string& Name : Others) scratch::Spit(Dir + "/" + Name, "keep");
  scratch::Spit(Dir + "/.book.kiv.kivtmp-Ab12Cd", "stale");
  scratch::Spit(Dir + "/.book.kiv.kivtmp-Held00", "being written");
  int Held = open((Dir + "/.book.kiv.kivtmp-Held00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(Held, 0);
  ASSERT_EQ(flock(Held, LOCK_EX), 0);  // as the save that writes it holds it
  TMemoryStream S(std::string_view("new"));
  S.SaveToFile(Target);
  std::vector<std::string> Want = Others;
  Want.push_back(".book.kiv.kivtmp-Held00");
  Want.push_back("book.kiv");
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Listing(Dir), Want);
  close(Held);  // that save is gone too
  S.SaveToFile(Target);
  Want.erase(std::find(Want.begin(), Want.end(), ".book.kiv.kivtmp-Held00"));
  EXPECT_EQ(Listing(Dir), Want);
  EXPECT_EQ(Slurp(Target), "new");
  for (const std::string& Name : Others) EXPECT_EQ(Slurp(Dir + "/" + Name), "keep");
}

// A large file is loaded by mapping it: the stream's own writes and growth stay its own, forgetting
// the pages it has read keeps their bytes, and the file on disk never changes.
TEST_F(StreamsFiles, ALargeFileLoadedByMappingStaysTheStreamsOwn) {
  std::string Bytes(3 << 20, '\0');
  for (size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = char('a' + I % 23);
  std::string Path = Dir + "/large.bin";
  scratch::Spit(Path, Bytes);
  TMemoryStream S;
  S.LoadFromFile(Path);
  ASSERT_EQ(S.Bytes(), Bytes);
  S.Forget(0, S.Size());
  EXPECT_EQ(S.Bytes(), Bytes);  // read again from the file
  S.SetPosition(5);
  S.WriteBuffer("XYZ", 3);
  S.Forget(0, S.Size());  // written to: nothing is given back
  std::string Expected = Bytes;
  Expected.replace(5, 3, "XYZ");
  EXPECT_EQ(S.Bytes(), Expected);
  S.Seek(0, soEnd);
  S.WriteBuffer("tail", 4);  // grows out of the mapping
  EXPECT_EQ(S.Bytes(), Expected + "tail");
  EXPECT_EQ(Slurp(Path), Bytes);
  // Read in place by a reader: the bytes are what the file holds.
  TMemoryStream T;
  T.LoadFromFile(Path);
  EXPECT_EQ(ErrorOf([&] { T.ReadComponent(nullptr); }), RtlMsg::InvalidImage);
  EXPECT_EQ(T.Bytes(), Bytes);
}

TEST_F(StreamsFiles, FileStreamReadsBackWhatItWroteComponentsToo) {
  std::string Path = Dir + "/raw";
  {
    TFileStream F(Path, fmCreate);
    F.WriteBuffer("hello", 5);
    EXPECT_EQ(F.Size(), 5);
  }
  TFileStream F(Path, fmOpenRead);
  char B[5];
  F.ReadBuffer(B, 5);
  EXPECT_EQ(std::string(B, 5), "hello");
  EXPECT_EQ(ErrorOf([&] { F.ReadBuffer(B, 1); }), RtlMsg::ReadError);
  EXPECT_EQ(ErrorOf([&] { TFileStream G(Dir + "/none", fmOpenRead); }), "ﾌｧｲﾙ " + Dir + "/none を開けません");
  // The reader takes any stream, not only memory.
  auto* P = new TStPlain(nullptr);
  P->FValue = 77;
  {
    TFileStream W(Dir + "/obj", fmCreate);
    W.WriteComponent(P);
  }
  TFileStream R(Dir + "/obj", fmOpenRead);
  auto* Back = static_cast<TStPlain*>(R.ReadComponent(nullptr));
  EXPECT_EQ(Back->FValue, 77);
  EXPECT_EQ(R.Position(), R.Size());
  Back->Destroy();
  P->Destroy();
}

}  // namespace
