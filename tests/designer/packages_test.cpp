// Loading a design-time package: its registration runs once, and unloading undoes all of it, the
// image included. Palette bitmaps come from the package, and hostile bitmap files are refused.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/designer/Designer.h"

namespace {

// Whether the loader still has the object mapped, without opening it.
bool Mapped(const char* Path) {
  void* H = dlopen(Path, RTLD_NOW | RTLD_NOLOAD);
  if (H) dlclose(H);
  return H != nullptr;
}
int RegisterCount(const char* Path) {
  void* H = dlopen(Path, RTLD_NOW | RTLD_NOLOAD);
  if (!H) return -1;
  auto Count = reinterpret_cast<int (*)()>(dlsym(H, "TestPackageRegisterCount"));
  int N = Count ? Count() : -1;
  dlclose(H);
  return N;
}

bool Running(const char* Unit) {
  auto Units = RunningUnits();
  return std::find(Units.begin(), Units.end(), Unit) != Units.end();
}

// The pages of the test package, which the tests find among whatever else the process registered.
const TPalettePage* TestPage() {
  static std::vector<TPalettePage> Pages;
  Pages = GetPalettePages();
  for (const TPalettePage& P : Pages)
    if (P.Name == "Test") return &P;
  return nullptr;
}

std::vector<String> PageNames() {
  std::vector<String> Names;
  for (const TPalettePage& P : GetPalettePages()) {
    String S = P.Name + ":";
    for (const TPaletteItem& I : P.Items) S += " " + I.Class->ClassName;
    Names.push_back(S);
  }
  return Names;
}

class Packages : public ::testing::Test {
 protected:
  void TearDown() override {
    for (TDesignPackage* P : LoadedDesignPackages()) UnloadDesignPackage(P);
  }
  // What the process has registered, in a form to compare before and after.
  struct TState {
    std::vector<String> Pages;
    size_t Editors;
    std::vector<String> Classes;
    bool operator==(const TState&) const = default;
  };
  static TState State() {
    TState S{PageNames(), GetPropertyEditorRegistrations().size(), {}};
    for (TClass C : GetRegisteredClasses()) S.Classes.push_back(C->ClassName);
    std::sort(S.Classes.begin(), S.Classes.end());
    return S;
  }
};

TEST_F(Packages, LoadingRegistersOnceAndUnloadingLeavesNothing) {
  const TState Before = State();
  TDesignPackage* P = LoadDesignPackage(KIV_TEST_PACKAGE);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(RegisterCount(KIV_TEST_PACKAGE), 1);
  EXPECT_TRUE(Running("TestPackage"));
  std::vector<String> Pages = PageNames();
  std::erase_if(Pages,
                [&](const String& S) { return S.rfind("Test:", 0) != 0 && S.rfind("Samples:", 0) != 0; });
  EXPECT_EQ(Pages, (std::vector<String>{"Test: TTestGadget TTestWidget", "Samples: TTestWidget"}));
  ASSERT_NE(TestPage(), nullptr);
  EXPECT_EQ(TestPage()->Items[0].Package, P);
  // Registered for streaming: by the palette, and by the package's unit at its start.
  for (const char* Name : {"TTestGadget", "TTestWidget", "TTestHelper", "TTestForgotten"})
    EXPECT_NE(GetClass(Name), nullptr) << Name;

  // The package's editor for a gadget's Caption; its Buddy has the designer's own.
  TClass Gadget = GetClass("TTestGadget");
  TComponent* G = Gadget->CreateComponent(nullptr);
  auto Caption = CreatePropertyEditor(nullptr, G, GetPropInfo(G, "Caption"));
  EXPECT_EQ(Caption->ClassName(), "TCaptionProperty");
  std::vector<String> Values;
  Caption->GetValues([&](const String& V) { Values.push_back(V); });
  EXPECT_EQ(Values, (std::vector<String>{"One", "Two"}));
  Caption.reset();
  EXPECT_EQ(GetEditorClass(Gadget, GetPropInfo(G, "Buddy")), TComponentProperty::StaticClass());
  G->Destroy();

  // Loading it again gives the same package without a second registration.
  EXPECT_EQ(LoadDesignPackage(KIV_TEST_PACKAGE), P);
  EXPECT_EQ(RegisterCount(KIV_TEST_PACKAGE), 1);
  EXPECT_EQ(LoadedDesignPackages().size(), 1u);

  UnloadDesignPackage(P);
  EXPECT_EQ(State(), Before);
  EXPECT_FALSE(Mapped(KIV_TEST_PACKAGE));
  EXPECT_FALSE(Running("TestPackage"));
  EXPECT_TRUE(LoadedDesignPackages().empty());

  // A fresh image registers afresh.
  LoadDesignPackage(KIV_TEST_PACKAGE);
  EXPECT_EQ(RegisterCount(KIV_TEST_PACKAGE), 1);
  EXPECT_EQ(PageNames().size(), Before.Pages.size() + 2);
}

TEST_F(Packages, APackageThatCannotBeRegisteredLeavesNothingBehind) {
  const TState Before = State();
  struct TCase {
    const char* Path;
    String Message;
  };
  const TCase Cases[] = {
      {KIV_TEST_PACKAGE_FAILING, Format(DesignMsg::RegisterFailed, String(KIV_TEST_PACKAGE_FAILING),
                                        String("TPersistent はｺﾝﾎﾟｰﾈﾝﾄのｸﾗｽではありません"))},
      {KIV_TEST_PACKAGE_UNREGISTERED, Format(DesignMsg::NoRegisterProc, String(KIV_TEST_PACKAGE_UNREGISTERED),
                                             String("KivPackageRegister"))},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Path);
    try {
      LoadDesignPackage(C.Path);
      ADD_FAILURE() << "loaded";
    } catch (const EPackageError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
    EXPECT_EQ(State(), Before);
    EXPECT_FALSE(Mapped(C.Path));
    EXPECT_FALSE(Running("TestPackage"));
    EXPECT_TRUE(LoadedDesignPackages().empty());
  }

  String Missing = "/nonexistent/libnothing.so";
  try {
    LoadDesignPackage(Missing);
    ADD_FAILURE() << "loaded";
  } catch (const EPackageError& E) {
    EXPECT_EQ(E.Message().rfind("ﾊﾟｯｹｰｼﾞ " + Missing + " を読み込めません: ", 0), 0u) << E.Message();
  }
  EXPECT_EQ(State(), Before);
}

TEST_F(Packages, PaletteBitmapsAreLookedUpByClassNameInThePackage) {
  LoadDesignPackage(KIV_TEST_PACKAGE);
  ASSERT_NE(TestPage(), nullptr);
  const TPalettePage& Test = *TestPage();
  TBitmapImage Image;
  ASSERT_TRUE(FindPaletteBitmap(Test.Items[0], Image));  // TTESTGADGET
  EXPECT_EQ(Image.Width, 4);
  EXPECT_EQ(Image.Height, 4);
  EXPECT_EQ(Image.BitCount, 4);
  EXPECT_EQ(Image.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(Image.Pixel(1, 1), 0xFFFFFFFFu);  // the white row is the second from the top
  EXPECT_EQ(Image.Pixel(2, 2), 0xFF0000FFu);
  EXPECT_FALSE(FindPaletteBitmap(Test.Items[1], Image));  // the widget has none
  EXPECT_FALSE(FindPaletteBitmap(TPaletteItem{Test.Items[0].Class, nullptr}, Image));
}

TEST(Bitmaps, SixteenColourRowsRoundTripAndBadFilesAreRefused) {
  const char* const Rows[] = {"kRGonptsg", "rlybmcwkk"};
  String File = MakeBitmap16(Rows);
  TBitmapImage Image;
  ASSERT_TRUE(ReadBitmap(File, Image));
  ASSERT_EQ(Image.Width, 9);
  ASSERT_EQ(Image.Height, 2);
  const uint32_t Expected[2][9] = {
      {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0x808080},
      {0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x000000, 0x000000}};
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 9; ++X) EXPECT_EQ(Image.Pixel(X, Y), 0xFF000000u | Expected[Y][X]) << X << "," << Y;

  const char* const Ragged[] = {"kk", "k"};
  const char* const Unknown[] = {"kq"};
  EXPECT_THROW(MakeBitmap16(Ragged), EDesignError);
  EXPECT_THROW(MakeBitmap16(Unknown), EDesignError);

  // Every way a file can lie about itself is refused without reading past its end.
  auto Patched = [&](size_t At, std::initializer_list<uint8_t> Bytes) {
    String F = File;
    for (uint8_t B : Bytes) F[At++] = char(B);
    return F;
  };
  const std::pair<const char*, String> Bad[] = {
      {"empty", ""},
      {"cut short", File.substr(0, File.size() - 1)},
      {"header only", File.substr(0, 54)},
      {"no signature", Patched(0, {'X'})},
      {"huge width", Patched(18, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"negative width", Patched(18, {0xF7, 0xFF, 0xFF, 0xFF})},
      {"zero height", Patched(22, {0, 0, 0, 0})},
      {"compressed", Patched(30, {2})},
      {"odd bit count", Patched(28, {3})},
      {"too many colours", Patched(46, {17})},
      {"pixels past the end", Patched(10, {0xF0, 0xFF, 0, 0})},
      {"header past the end", Patched(14, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"index beyond the palette", Patched(46, {2})},
  };
  for (const auto& [What, Bytes] : Bad) EXPECT_FALSE(ReadBitmap(Bytes, Image)) << What;
}

}  // namespace

// A package that names the runtime libraries it needs gets them opened before it registers, found
// beside it; they stay open (objects of their classes may live in open modules) after it goes. One
// that names a library that is not there is refused, naming it, and leaves nothing behind.
TEST_F(Packages, APackageOpensTheRuntimeLibrariesItNamesAndTheyStay) {
  auto Has = [](const char* File) {
    auto L = LoadedRuntimeLibraries();
    return std::find(L.begin(), L.end(), String(File)) != L.end();
  };
  const TState Before = State();
  try {
    LoadDesignPackage(KIV_TEST_PACKAGE_MISSING_LIBRARY);
    ADD_FAILURE() << "loaded";
  } catch (const EPackageError& E) {
    EXPECT_NE(E.Message().find("libkiv_no_such_library.so"), String::npos) << E.Message();
    EXPECT_EQ(E.Message().rfind(
                  Format(DesignMsg::RegisterFailed, String(KIV_TEST_PACKAGE_MISSING_LIBRARY), String()), 0),
              0u)
        << E.Message();
  }
  EXPECT_EQ(State(), Before);
  EXPECT_FALSE(Mapped(KIV_TEST_PACKAGE_MISSING_LIBRARY));

  ASSERT_FALSE(GetClass("TPluginProbe")) << "the data class comes with the library";
  TDesignPackage* P = LoadDesignPackage(KIV_TEST_PACKAGE_LIBRARIES);
  ASSERT_TRUE(P);
  EXPECT_TRUE(Has(KIV_TEST_RUNTIME_LIBRARY));
  EXPECT_TRUE(GetClass("TPluginProbe"));
  UnloadDesignPackage(P);
  EXPECT_TRUE(Mapped(KIV_TEST_RUNTIME_LIBRARY));
  EXPECT_TRUE(GetClass("TPluginProbe"));

  // Opening it again by another way changes nothing; a file that is no library is refused.
  size_t Count = LoadedRuntimeLibraries().size();
  LoadRuntimeLibrary(KIV_TEST_RUNTIME_LIBRARY);
  EXPECT_EQ(LoadedRuntimeLibraries().size(), Count);
  try {
    LoadRuntimeLibrary("/nonexistent/libnothing.so");
    ADD_FAILURE() << "loaded";
  } catch (const EPackageError& E) {
    EXPECT_EQ(E.Message().rfind("ﾗｲﾌﾞﾗﾘ /nonexistent/libnothing.so を読み込めません: ", 0), 0u)
        << E.Message();
  }
}
