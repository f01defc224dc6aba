// Loading and unloading design-time packages with the dynamic loader.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>

#include "platform/designer/DesignerInternal.h"

TDesignPackage*& TPackageLoader::Registering() {
  static TDesignPackage* Package = nullptr;
  return Package;
}
std::vector<TDesignPackage*>& TPackageLoader::Loaded() {
  static std::vector<TDesignPackage*> Packages;
  return Packages;
}
bool TPackageLoader::InImage(const TDesignPackage* Package, const void* Address) {
  Dl_info Info;
  return Package->FImageBase && dladdr(Address, &Info) && Info.dli_fbase == Package->FImageBase;
}

std::string_view TDesignPackage::FindResource(const String& Name) const {
  if (!FResource) return {};
  size_t Size = 0;
  const char* Data = FResource(Name.c_str(), &Size);
  return Data ? std::string_view(Data, Size) : std::string_view();
}

namespace {
// Sets the package whose registrations are being made for the length of a scope.
class TRegisteringScope {
 public:
  explicit TRegisteringScope(TDesignPackage* Package) : FSaved(TPackageLoader::Registering()) {
    TPackageLoader::Registering() = Package;
  }
  ~TRegisteringScope() { TPackageLoader::Registering() = FSaved; }

 private:
  TDesignPackage* FSaved;
};

String LoaderError() {
  const char* E = dlerror();
  return E ? String(E) : String();
}
}  // namespace

TDesignPackage* TPackageLoader::Load(const String& FileName) {
  auto Package = std::make_unique<TDesignPackage>();
  TPackageLoader::Loaded();  // built before any package, so it outlives them all at exit
  // Units that register while the package opens (its start) register for the package.
  void* Handle;
  {
    TRegisteringScope Scope(Package.get());
    dlerror();
    Handle = dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
      RemoveRegistrationsOf(Package.get());
      throw EPackageError(Format(DesignMsg::CannotLoadPackage, FileName, LoaderError()));
    }
  }
  for (TDesignPackage* P : TPackageLoader::Loaded())
    if (P->FHandle == Handle) {
      dlclose(Handle);  // the loader counted this opening; the package stays as it was
      return P;
    }
  Package->FFileName = FileName;
  Package->FHandle = Handle;
  auto Register = reinterpret_cast<TPackageRegisterProc>(dlsym(Handle, PackageRegisterSymbol));
  Package->FResource = reinterpret_cast<TPackageResourceProc>(dlsym(Handle, PackageResourceSymbol));
  // The image's dynamic section lies in it, whatever the package exports.
  link_map* Map = nullptr;
  Dl_info Info;
  if (dlinfo(Handle, RTLD_DI_LINKMAP, &Map) == 0 && Map && dladdr(Map->l_ld, &Info))
    Package->FImageBase = Info.dli_fbase;
  auto Fail = [&](const String& Message) {
    RemoveRegistrationsOf(Package.get());
    dlclose(Handle);
    throw EPackageError(Message);
  };
  // The libraries it names are opened before it registers, beside it first (a plug-in folder
  // lib/<arch>/kiv/plugins lies two below the libraries' own).
  if (auto Libraries = reinterpret_cast<TPackageLibrariesProc>(dlsym(Handle, PackageLibrariesSymbol))) {
    std::filesystem::path Dir = std::filesystem::path(FileName).parent_path();
    std::vector<String> Folders = {Dir.string(), (Dir / ".." / "..").lexically_normal().string()};
    try {
      for (const char* const* L = Libraries(); L && *L; ++L) LoadRuntimeLibrary(*L, Folders);
    } catch (const Exception& E) {
      Fail(Format(DesignMsg::RegisterFailed, FileName, E.Message()));
    }
  }
  if (!Register) Fail(Format(DesignMsg::NoRegisterProc, FileName, String(PackageRegisterSymbol)));
  try {
    TRegisteringScope Scope(Package.get());
    Register();
  } catch (const std::exception& E) {
    Fail(Format(DesignMsg::RegisterFailed, FileName, String(E.what())));
  }
  TPackageLoader::Loaded().push_back(Package.get());
  return Package.release();
}

void TPackageLoader::Unload(TDesignPackage* Package) {
  auto& Loaded = TPackageLoader::Loaded();
  auto It = std::find(Loaded.begin(), Loaded.end(), Package);
  if (It == Loaded.end()) return;
  Loaded.erase(It);
  // Everything that points into the image goes while the image is still there; closing it then
  // runs the stop of its units.
  RemoveRegistrationsOf(Package);
  dlclose(Package->FHandle);
  delete Package;
}

TDesignPackage* LoadDesignPackage(const String& FileName) {
  return TPackageLoader::Load(FileName);
}
void UnloadDesignPackage(TDesignPackage* Package) {
  TPackageLoader::Unload(Package);
}
std::vector<TDesignPackage*> LoadedDesignPackages() {
  return TPackageLoader::Loaded();
}

namespace {
struct TRuntimeLibrary {
  String FileName;
  void* Handle;
};
std::vector<TRuntimeLibrary>& RuntimeLibraries() {
  static std::vector<TRuntimeLibrary> Libraries;
  return Libraries;
}
}  // namespace

void LoadRuntimeLibrary(const String& Name, const std::vector<String>& Folders) {
  RuntimeLibraries();  // built first, so that it outlives what the libraries start
  std::vector<String> Tries;
  if (Name.find('/') == String::npos)
    for (const String& F : Folders) {
      std::error_code Ec;
      if (std::filesystem::path P = std::filesystem::path(F) / Name; std::filesystem::is_regular_file(P, Ec))
        Tries.push_back(P.string());
    }
  Tries.push_back(Name);
  String Error;
  for (const String& T : Tries) {
    dlerror();
    void* Handle = dlopen(T.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
      if (Error.empty()) Error = LoaderError();
      continue;
    }
    for (const TRuntimeLibrary& L : RuntimeLibraries())
      if (L.Handle == Handle) {
        dlclose(Handle);  // counted once already
        return;
      }
    RuntimeLibraries().push_back({T, Handle});
    return;
  }
  throw EPackageError(Format(DesignMsg::CannotLoadLibrary, Name, Error));
}

std::vector<String> LoadedRuntimeLibraries() {
  std::vector<String> Out;
  for (const TRuntimeLibrary& L : RuntimeLibraries()) Out.push_back(L.FileName);
  return Out;
}
