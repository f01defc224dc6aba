// The root selector: owns the tree of one data file, loads it on activation and writes it back.
// A file name ending exactly in ".txt" holds the text form; any other name the resource form.
// Also the unit's start and stop.
#include <sys/stat.h>

#include <exception>

#include "binding/Kiv.h"
#include "platform/streams/Streams.h"

namespace KivMsg {
inline constexpr const char* FileNotFound = "ファイルが見つかりません:";
// A name that is there but names no file (a folder, a device): what it is, then the name.
inline constexpr const char* NotAFile = "データファイルではありません (%s):";
inline constexpr const char* NoObject = "オブジェクトがありません";
inline constexpr const char* NoParent = "RootSelectorにParentを設定することは出来ません";
}  // namespace KivMsg

namespace {
bool IsTextForm(const String& FileName) {
  return ExtractFileExt(FileName) == ".txt";
}

// What a name that is there but is no plain file names, in the words of the box; "" when it is a
// plain file or not there. Reading a pipe or a device would wait or never end.
String WhatIsThere(const String& FileName) {
  struct stat St;
  if (FileName.empty() || ::stat(FileName.c_str(), &St) != 0 || S_ISREG(St.st_mode)) return "";
  if (S_ISDIR(St.st_mode)) return "フォルダ";
  if (S_ISFIFO(St.st_mode)) return "名前付きパイプ";
  if (S_ISCHR(St.st_mode) || S_ISBLK(St.st_mode)) return "デバイス";
  if (S_ISSOCK(St.st_mode)) return "ソケット";
  return "特殊ファイル";
}
}  // namespace

TClass TRootSelector::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TRootSelector>()
                                     .Property("DataFile", &TRootSelector::FDataFile)
                                     .Property("Active", &TRootSelector::FActive, &TRootSelector::SetActive)
                                     .Default(false)
                                     .Build();
  return &Info;
}

TRootSelector::TRootSelector(TComponent* AOwner) : TCustomDataSelector(AOwner) {}

void TRootSelector::Destroy() {
  DetachAll();
  std::exception_ptr Error;
  if (FData) {
    TDataObject* Root = FData;
    try {
      FreeTree();
    } catch (...) {
      // Refused by a reference from outside the tree: the selector still goes, and nobody else
      // owns the tree, so it goes unchecked (the referrer loses its reference); the refusal is
      // raised once the selector is gone.
      Error = std::current_exception();
      if (FData == Root) {
        AssignData(nullptr);
        try {
          Root->Destroy();
        } catch (...) {
        }
      }
    }
  }
  TCustomDataSelector::Destroy();
  if (Error) std::rethrow_exception(Error);
}

void TRootSelector::SetParentSelector(TCustomDataSelector* Value) {
  if (Value) throw EKivComponentError(KivMsg::NoParent);
}

// Checked: a deny-delete reference to the root refuses, and then nothing changes. One to an
// object deeper down refuses only from inside the destruction, once the tree is gone: the selectors
// below and their controls are shown the loss before the refusal leaves, as after a failed load.
void TRootSelector::FreeTree() {
  TDataObject* Root = FData;
  try {
    Root->Free();
  } catch (...) {
    if (FData == Root) throw;  // refused before anything changed
    try {
      NotifyUpdate();
    } catch (...) {  // the refusal is the error the caller must get, not a handler's
    }
    throw;
  }
  AssignData(nullptr);  // normally done already by the root's free notification
}

void TRootSelector::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  if (Value) {
    LoadFromFile(FDataFile);
  } else if (FData && !InState(csDesigning)) {
    FreeTree();
    NotifyUpdate();
  }
}

void TRootSelector::LoadFromFile(const String& FileName) {
  if (!FileExists(FileName)) {
    String What = WhatIsThere(FileName);
    ShowDataMessage(
        mkInformation,
        (What.empty() ? String(KivMsg::FileNotFound) : Format(KivMsg::NotAFile, What)) + FileName);
    return;
  }
  bool Freed = false;
  if (FData) {
    FreeTree();
    Freed = true;
  }
  TComponent* Read = nullptr;
  try {
    TMemoryStream File;
    File.LoadFromFile(FileName);
    if (IsTextForm(FileName)) {
      TMemoryStream Binary;
      ObjectTextToBinary(File, Binary);
      File.Clear();  // the text is not needed while the tree is read
      Binary.SetPosition(0);
      Binary.SetSourceName(FileName);
      Read = Binary.ReadComponent(nullptr);
    } else {
      Read = File.ReadComponentRes(nullptr);
    }
    if (!Read->Is<TDataObject>()) throw EInvalidCast(RtlMsg::InvalidCast);
  } catch (...) {
    if (Read) Read->Destroy();
    // The old tree is gone: let every selector below and every control see that before the
    // error leaves. The load's error is the one the caller must get, not a handler's.
    if (Freed) try {
        NotifyUpdate();
      } catch (...) {
      }
    throw;
  }
  AssignData(static_cast<TDataObject*>(Read));
  FDataFile = FileName;
  NotifyUpdate();
}

void TRootSelector::SaveToFile(const String& FileName) {
  if (!FData) throw EKivComponentError(KivMsg::NoObject);
  // Both forms are written through a file that replaces the old one only once it is complete;
  // the text is made from the binary stream as it is written.
  if (IsTextForm(FileName)) {
    TMemoryStream Binary;
    Binary.WriteComponent(FData);
    Binary.SetPosition(0);
    TAtomicFileStream Text(FileName);
    ObjectBinaryToText(Binary, Text);
    Text.Commit();
  } else {
    WriteComponentResFile(FileName, FData);
  }
}

// --- Unit start and stop -----------------------------------------------------------------------
namespace Kiv {
void Initialize() {
  const TClass Classes[] = {TDataSelector::StaticClass(), TRootSelector::StaticClass()};
  RegisterUnitClasses(Classes);
}
void Finalize() {
  UnRegisterClass(TRootSelector::StaticClass());
  UnRegisterClass(TDataSelector::StaticClass());
}
}  // namespace Kiv
