// The design-time package as a designer sees it: opened with the dynamic loader, registered once,
// its palette page, the editors it gives and its bitmaps; closed, it leaves nothing registered.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "binding/Kiv.h"
#include "controls/KivControls.h"
#include "platform/designer/Designer.h"

namespace {

// The result points into the caller's vector, so it is good only while that vector lives and is
// not changed; null means no page has the name.
const TPalettePage* FindPage(const std::vector<TPalettePage>& Pages, const String& Name) {
  for (const TPalettePage& P : Pages)
    if (P.Name == Name) return &P;
  return nullptr;
}

// Units is a local copy so that begin and end come from one list; two separate calls could give
// iterators into different containers.
bool Running(const char* Unit) {
  auto Units = RunningUnits();
  return std::find(Units.begin(), Units.end(), Unit) != Units.end();
}

// A property the class does not publish gives a marker text, so a wrong name in a table row fails
// as a readable mismatch and not as a null dereference.
String EditorOf(TClass Class, const char* Prop) {
  PPropInfo P = GetPropInfo(Class, Prop);
  return P ? GetEditorClass(Class, P)->ClassName : String("(no property)");
}

TEST(KivDesignPackage, RegistersThePageAndEditorsOnceAndLeavesNothingWhenUnloaded) {
  // Baselines, because the process may hold registrations of its own; the checks below are
  // relative to these counts.
  const size_t EditorsBefore = GetPropertyEditorRegistrations().size();
  const size_t PagesBefore = GetPalettePages().size();

  TDesignPackage* Package = LoadDesignPackage(KIV_DESIGN_PACKAGE);
  EXPECT_TRUE(Running("KivReg"));
  // Kept in a local since Page points into it and is read again in the bitmap loop.
  auto Pages = GetPalettePages();
  const TPalettePage* Page = FindPage(Pages, "KivCmpo");
  ASSERT_NE(Page, nullptr);
  std::vector<TClass> Classes;
  for (const TPaletteItem& I : Page->Items) Classes.push_back(I.Class);
  // Vector equality also checks the order of the items on the page, not just which classes are
  // there.
  EXPECT_EQ(Classes, (std::vector<TClass>{
                         TRootSelector::StaticClass(), TDataSelector::StaticClass(), TKivText::StaticClass(),
                         TKivEdit::StaticClass(), TKivTreeView::StaticClass(), TKivGrid::StaticClass(),
                         // the controls that keep a book, after the six
                         TKivEditGrid::StaticClass(), TKivLookup::StaticClass(), TKivDateEdit::StaticClass(),
                         TKivNavigator::StaticClass(), TKivCheckBox::StaticClass(), TKivMemo::StaticClass(),
                         TKivChart::StaticClass()}));
  // DataFile, Data, PropertyName, and the look-up's ListField and KeyField.
  EXPECT_EQ(GetPropertyEditorRegistrations().size(), EditorsBefore + 5);
  // The package is loaded twice but unloaded once below, and that one unload must undo everything.
  EXPECT_EQ(LoadDesignPackage(KIV_DESIGN_PACKAGE), Package);  // registered once
  // A second run of the registration would show here as EditorsBefore + 10.
  EXPECT_EQ(GetPropertyEditorRegistrations().size(), EditorsBefore + 5);

  struct TCase {
    TClass Class;
    const char* Prop;
    const char* Editor;
  };
  // One PropertyName registration answers ten of these rows, across unrelated controls and column
  // sections, which is why fourteen rows with the package's editors need only five registrations.
  const TCase Cases[] = {
      {TRootSelector::StaticClass(), "DataFile", "TDataFileProperty"},
      {TDataSelector::StaticClass(), "Data", "TDataObjectProperty"},
      {TKivText::StaticClass(), "PropertyName", "TPropNameProperty"},
      {TKivEdit::StaticClass(), "PropertyName", "TPropNameProperty"},
      {TKivTreeView::StaticClass(), "PropertyName", "TPropNameProperty"},
      {TColSection::StaticClass(), "PropertyName", "TPropNameProperty"},
      {TEditColSection::StaticClass(), "PropertyName", "TPropNameProperty"},
      {TKivLookup::StaticClass(), "PropertyName", "TPropNameProperty"},
      {TKivLookup::StaticClass(), "ListField", "TListFieldProperty"},
      {TKivLookup::StaticClass(), "KeyField", "TListFieldProperty"},
      {TKivCheckBox::StaticClass(), "PropertyName", "TPropNameProperty"},
      {TKivMemo::StaticClass(), "PropertyName", "TPropNameProperty"},
      {TKivDateEdit::StaticClass(), "PropertyName", "TPropNameProperty"},
      {TKivChart::StaticClass(), "PropertyName", "TPropNameProperty"},
      // Only those: the rest keep the designer's own editors.
      {TDataSelector::StaticClass(), "ParentSelector", "TComponentProperty"},
      {TKivText::StaticClass(), "DataSelector", "TComponentProperty"},
      {TKivTreeView::StaticClass(), "ChildSelector", "TComponentProperty"},
      {TRootSelector::StaticClass(), "Name", "TComponentNameProperty"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Class->ClassName + "." + C.Prop);
    EXPECT_EQ(EditorOf(C.Class, C.Prop), C.Editor);
  }

  // A bitmap for each component but the grid: 24 x 24 in 16 colours.
  for (const TPaletteItem& I : Page->Items) {
    SCOPED_TRACE(I.Class->ClassName);
    TBitmapImage Image;
    bool Found = FindPaletteBitmap(I, Image);
    // The grid must report no bitmap; the size checks are then skipped, as there is no image to
    // measure.
    EXPECT_EQ(Found, I.Class != TKivGrid::StaticClass());
    if (!Found) continue;
    EXPECT_EQ(Image.Width, 24);
    EXPECT_EQ(Image.Height, 24);
    // Four bits a pixel give 2^4 = 16 colours.
    EXPECT_EQ(Image.BitCount, 4);
  }

  UnloadDesignPackage(Package);
  // The temporary vector lives until the end of the full expression, and the pointer is only
  // compared with null.
  EXPECT_EQ(FindPage(GetPalettePages(), "KivCmpo"), nullptr);
  EXPECT_EQ(GetPalettePages().size(), PagesBefore);
  EXPECT_EQ(GetPropertyEditorRegistrations().size(), EditorsBefore);
  // With its registration gone, a string property falls back to the designer's plain string
  // editor; the class and its property are still there to ask about.
  EXPECT_EQ(EditorOf(TRootSelector::StaticClass(), "DataFile"), "TStringProperty");
  EXPECT_EQ(EditorOf(TKivText::StaticClass(), "PropertyName"), "TStringProperty");
  // The framework's classes stay known for streaming: their units registered them, not the package.
  EXPECT_EQ(GetClass("TRootSelector"), TRootSelector::StaticClass());
  EXPECT_FALSE(Running("KivReg"));
  // RTLD_NOLOAD gives a handle only if the image is already mapped, so the probe cannot load it
  // again by itself.
  void* Still = dlopen(KIV_DESIGN_PACKAGE, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(Still, nullptr);
  // A handle that was given holds a reference to the image, so it is released even when the check
  // above has failed.
  if (Still) dlclose(Still);
}

}  // namespace
