// The form designer's interface to design-time packages: the palette pages and property editors a
// package registers, the editors a designer asks for a property's text, values and dialog, and the
// loading of packages as shared objects. Headless: a designer draws all this with the window layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/classes/Classes.h"

KIV_EXCEPTION(EPropertyError, Exception);  // a value a property editor refuses
KIV_EXCEPTION(EDesignError, Exception);    // a registration the designer cannot take
KIV_EXCEPTION(EPackageError, Exception);   // a package that cannot be loaded or registered

namespace DesignMsg {
inline constexpr const char* InvalidPropertyValue = "不正なﾌﾟﾛﾊﾟﾃｨの値です";
inline constexpr const char* NoPageName = "ﾊﾟﾚｯﾄのﾍﾟｰｼﾞ名がありません";
inline constexpr const char* NotAComponentClass = "%s はｺﾝﾎﾟｰﾈﾝﾄのｸﾗｽではありません";
inline constexpr const char* NoPropertyType = "ﾌﾟﾛﾊﾟﾃｨの型がありません";
inline constexpr const char* NotAnEditorClass = "%s はﾌﾟﾛﾊﾟﾃｨ ｴﾃﾞｨﾀのｸﾗｽではありません";
inline constexpr const char* NothingToEdit = "編集するｺﾝﾎﾟｰﾈﾝﾄがありません";
inline constexpr const char* BadBitmapRow = "ﾋﾞｯﾄﾏｯﾌﾟの行 '%s' が不正です";
inline constexpr const char* CannotLoadPackage = "ﾊﾟｯｹｰｼﾞ %s を読み込めません: %s";
inline constexpr const char* NoRegisterProc = "ﾊﾟｯｹｰｼﾞ %s には登録手続き %s がありません";
inline constexpr const char* RegisterFailed = "ﾊﾟｯｹｰｼﾞ %s の登録に失敗しました: %s";
inline constexpr const char* EmptyName = "ｺﾝﾎﾟｰﾈﾝﾄ名は空にできません";
inline constexpr const char* HoldsNoControls = "%s にはｺﾝﾄﾛｰﾙを置けません";
inline constexpr const char* CannotLoadLibrary = "ﾗｲﾌﾞﾗﾘ %s を読み込めません: %s";
}  // namespace DesignMsg

class TDesignPackage;

// --- What a designer asks of a property ------------------------------------------------------
enum TPropertyAttribute : uint8_t {
  paValueList,      // a drop-down list filled by GetValues
  paSortList,       // ... shown sorted
  paDialog,         // a button that calls Edit
  paMultiSelect,    // editable with several components selected
  paSubProperties,  // the value's own properties shown below it
  paReadOnly,       // the text cannot be typed
};
using TPropertyAttributes = TSet<TPropertyAttribute>;

using TGetStrProc = std::function<void(const String& Value)>;

// The designer's side of one module being designed (a form or a data module): where component
// names resolve and whom an edit tells.
class TDesigner {
 public:
  explicit TDesigner(TComponent* Root) : FRoot(Root) {}
  virtual ~TDesigner() = default;
  TDesigner(const TDesigner&) = delete;
  TDesigner& operator=(const TDesigner&) = delete;

  TComponent* Root() const { return FRoot; }
  // Called once after each change an editor made.
  virtual void Modified() { ++FModifiedCount; }
  int ModifiedCount() const { return FModifiedCount; }

  // How a component reference shows: its name when the root owns it (or is it), else its
  // owner's name, "." and its name, as data files write references.
  virtual String GetComponentName(TComponent* Component);
  // The component a name as written above stands for ("A.B": A through the global lookup, then B
  // among A's components); null when none bears it.
  virtual TComponent* GetComponent(const String& Name);
  // The names of the root's components that are of Class, in ownership order.
  virtual void GetComponentNames(TClass Class, const TGetStrProc& Proc);
  // The root's published method of that name, made when the root has none and the designer can
  // add one (null: it cannot).
  virtual const TPublishedMethod* CreateMethod(const String& Name);

 protected:
  // The module was read again into a new root.
  void SetRoot(TComponent* Root) { FRoot = Root; }

 private:
  TComponent* FRoot;
  int FModifiedCount = 0;
};

// The editor of one property of the components selected in a designer. Editor classes are
// registered with RegisterPropertyEditor and created by CreatePropertyEditor; an editor lives
// while the designer shows the property.
class TPropertyEditor : public TObject {
  KIV_CLASS(TPropertyEditor, TObject)
 public:
  TPropertyEditor() = default;

  // The components being edited (at least one); index 0 is the one whose value shows.
  TPersistent* GetComponent(int Index) const;  // EListError out of range
  int ComponentCount() const { return int(FComponents.size()); }
  TDesigner* Designer() const { return FDesigner; }
  PPropInfo GetPropInfo() const { return FPropInfo; }
  const TTypeInfo* GetPropType() const { return FPropInfo->PropType; }
  const String& GetName() const { return FPropInfo->Name; }

  // Typed access: reads the first component, writes every component and then tells the designer.
  String GetStrValue() const;
  void SetStrValue(const String& Value);
  // Ordinal values; for an object-valued property the reference's address, as a designer passes it.
  int64_t GetOrdValue() const;
  void SetOrdValue(int64_t Value);
  TObject* GetObjectValue() const;
  void SetObjectValue(TObject* Value);  // EInvalidCast for an object not of the property's class

  virtual TPropertyAttributes GetAttributes();
  // The text the designer shows for the value, and the text typed in its place.
  virtual String GetValue();
  virtual void SetValue(const String& Value);
  // Offers the drop-down list's values, one per call, in the order to show them.
  virtual void GetValues(const TGetStrProc& Proc);
  // The dialog behind the button that paDialog asks for.
  virtual void Edit();

 protected:
  void Modified();

 private:
  friend struct TPropertyEditorFactory;
  TDesigner* FDesigner = nullptr;
  std::vector<TPersistent*> FComponents;
  PPropInfo FPropInfo = nullptr;
};

// A text-valued property, typed as it is.
class TStringProperty : public TPropertyEditor {
  KIV_CLASS(TStringProperty, TPropertyEditor)
 public:
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  void SetValue(const String& Value) override;
};

// A component's Name: typed as it is, but never emptied, as a component without a name can be
// neither stored nor referred to.
class TComponentNameProperty : public TStringProperty {
  KIV_CLASS(TComponentNameProperty, TStringProperty)
 public:
  void SetValue(const String& Value) override;
};

// A reference to a component, shown and typed by the designer's name for it, with the root's
// components of the property's class as the drop-down list.
class TComponentProperty : public TPropertyEditor {
  KIV_CLASS(TComponentProperty, TPropertyEditor)
 public:
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  // Empty text clears the reference; a name that resolves to nothing of the property's class
  // raises EPropertyError and changes nothing.
  void SetValue(const String& Value) override;
  void GetValues(const TGetStrProc& Proc) override;
};

// The editors the designer offers by a property's kind where no registration names one.
// Integers (named values such as colours by name, offered as the list), enumerations (their names
// as the list), sets ("[a,b]"; each member a True/False value below it), floating-point numbers,
// persistent objects (their properties below them) and collections (their items below them), and
// events (a handler of the root by name).
class TIntegerProperty : public TPropertyEditor {
  KIV_CLASS(TIntegerProperty, TPropertyEditor)
 public:
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  // A named value or a number within the type's range; EPropertyError otherwise.
  void SetValue(const String& Value) override;
  void GetValues(const TGetStrProc& Proc) override;
};

class TEnumProperty : public TPropertyEditor {
  KIV_CLASS(TEnumProperty, TPropertyEditor)
 public:
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  void SetValue(const String& Value) override;  // one of the names, ignoring case
  void GetValues(const TGetStrProc& Proc) override;
};

class TSetProperty : public TPropertyEditor {
  KIV_CLASS(TSetProperty, TPropertyEditor)
 public:
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  void SetValue(const String& Value) override;  // "[name,name]"
  // The element type, whose names the members below the set show.
  const TTypeInfo* ElementType() const { return GetPropType()->CompType(); }
  bool HasMember(int Ordinal) const;
  void SetMember(int Ordinal, bool On);
};

class TFloatProperty : public TPropertyEditor {
  KIV_CLASS(TFloatProperty, TPropertyEditor)
 public:
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;
  void SetValue(const String& Value) override;
};

class TClassProperty : public TPropertyEditor {
  KIV_CLASS(TClassProperty, TPropertyEditor)
 public:
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;  // "(TFont)": the class of the value
};

class TCollectionProperty : public TClassProperty {
  KIV_CLASS(TCollectionProperty, TClassProperty)
 public:
  TPropertyAttributes GetAttributes() override;
  TCollection* Collection() const;
  // A new item at the end / the item at Index gone; each tells the designer.
  void AddItem();
  void DeleteItem(int Index);
};

class TMethodProperty : public TPropertyEditor {
  KIV_CLASS(TMethodProperty, TPropertyEditor)
 public:
  TPropertyAttributes GetAttributes() override;
  String GetValue() override;  // the handler's name, empty when none
  // An identifier names the root's handler, made by the designer when the root has none of that
  // name; empty text clears the event; anything else raises EPropertyError.
  void SetValue(const String& Value) override;
  void GetValues(const TGetStrProc& Proc) override;  // the root's handlers
};

// --- Registration (what a package's registration procedure calls) ---------------------------
// Puts the classes on the named page, after those already there, in the given order; a class
// already on the page stays where it is. Each class is also registered by name for streaming.
void RegisterComponents(const String& Page, std::span<const TClass> Classes);
void RegisterComponents(const String& Page, std::initializer_list<TClass> Classes);

// Names EditorClass as the editor of every property of PropertyType (a class type also covers its
// descendants) named PropertyName (empty: any name, ignoring case) in ComponentClass and its
// descendants (null: in any class). Where several registrations fit a property, the most specific
// wins: one naming the property over one that does not, then the nearest component class, then the
// nearest property type, then the later registration.
void RegisterPropertyEditor(const TTypeInfo* PropertyType, TClass ComponentClass, const String& PropertyName,
                            TClass EditorClass);

struct TPropertyEditorRegistration {
  const TTypeInfo* PropType;
  TClass ComponentClass;  // null: any class
  String PropertyName;    // empty: any name
  TClass EditorClass;
  TDesignPackage* Package;  // the package that registered it; null for the designer's own
};
// Every registration, in the order made.
std::vector<TPropertyEditorRegistration> GetPropertyEditorRegistrations();

struct TPaletteItem {
  TClass Class;
  TDesignPackage* Package;  // the package that registered it; null for the designer's own
};
struct TPalettePage {
  String Name;
  std::vector<TPaletteItem> Items;
};
// The pages in the order they were first named.
std::vector<TPalettePage> GetPalettePages();

// The editor class for Prop in ComponentClass: the best registration, else by the property's kind
// (TStringProperty for text, TComponentProperty for component references, the editors above for
// the kinds they edit, TPropertyEditor, which shows nothing and edits nothing, for the rest).
TClass GetEditorClass(TClass ComponentClass, PPropInfo Prop);

using TPropertyEditorPtr = TOwned<TPropertyEditor>;
// The editor of Prop for Components (at least one, every one publishing Prop).
TPropertyEditorPtr CreatePropertyEditor(TDesigner* Designer, std::span<TPersistent* const> Components,
                                        PPropInfo Prop);
TPropertyEditorPtr CreatePropertyEditor(TDesigner* Designer, TPersistent* Component, PPropInfo Prop);

// --- Design-time packages --------------------------------------------------------------------
// A package is a shared object that exports, with C linkage:
//   void KivPackageRegister();                                   called once after loading
//   const char* KivPackageResource(const char* Name, size_t* Size);   optional: its resources
//   const char* const* KivPackageLibraries();   optional: the runtime libraries it needs (those that
//                                               define its data classes), a list ended by null
// Its units start when it is opened and stop when it is closed, as any library's do.
inline constexpr const char* PackageRegisterSymbol = "KivPackageRegister";
inline constexpr const char* PackageResourceSymbol = "KivPackageResource";
inline constexpr const char* PackageLibrariesSymbol = "KivPackageLibraries";
using TPackageRegisterProc = void (*)();
using TPackageResourceProc = const char* (*)(const char* Name, size_t* Size);
using TPackageLibrariesProc = const char* const* (*)();

class TDesignPackage {
 public:
  const String& FileName() const { return FFileName; }
  // A resource the package carries, by name (a palette bitmap's name is its class's name in
  // capitals); empty when it has none of that name.
  std::string_view FindResource(const String& Name) const;

 private:
  friend struct TPackageLoader;
  String FFileName;
  void* FHandle = nullptr;
  const void* FImageBase = nullptr;  // where the loader mapped it: what lies there is the package's
  TPackageResourceProc FResource = nullptr;
  std::vector<TClass> FRegisteredClasses;  // registered for streaming by RegisterComponents
};

// Opens the package and calls its registration procedure. A package already loaded is returned as
// it is, without registering again. Raises EPackageError when the file cannot be opened, has no
// registration procedure or its registration fails; what it registered is then undone and it is
// closed again.
TDesignPackage* LoadDesignPackage(const String& FileName);
// Undoes everything the package registered (palette entries, editors, classes for streaming, and
// whatever else lies in its image), then closes it, which stops its units. Objects of its classes
// must be gone by then.
void UnloadDesignPackage(TDesignPackage* Package);
std::vector<TDesignPackage*> LoadedDesignPackages();

// --- Runtime libraries -----------------------------------------------------------------------
// Opens a runtime library for the rest of the program: its units start, and the data classes they
// register are known to everything read from then on (a data module loading its book). It is
// never closed, as objects of its classes may live in any open module. A name without a slash is
// looked for in Folders first, then where the loader looks. Opening one already open does
// nothing. Raises EPackageError when it cannot be opened.
void LoadRuntimeLibrary(const String& Name, const std::vector<String>& Folders = {});
// The files opened so, in order.
std::vector<String> LoadedRuntimeLibraries();

// --- Palette bitmaps -------------------------------------------------------------------------
// A decoded picture: rows top first, each pixel 0xAARRGGBB (alpha always 255).
struct TBitmapImage {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;  // of the stored form
  std::vector<uint32_t> Pixels;
  uint32_t Pixel(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};
// Reads an uncompressed device-independent bitmap file of 1, 4, 8, 24 or 32 bits a pixel; false
// for anything else or anything cut short.
bool ReadBitmap(std::string_view Bytes, TBitmapImage& Image);
// Writes a 16-colour bitmap file from rows of letters, one per pixel, in the standard 16 colours:
//   k black  R maroon  G green  o olive  n navy  p purple  t teal  g gray
//   s silver r red     l lime   y yellow b blue  m fuchsia c aqua  w white
// The rows must be of equal length; EDesignError for any other letter.
String MakeBitmap16(std::span<const char* const> Rows);
// The palette bitmap of a palette item: the resource named after its class in capitals, in the
// package that registered it. False when there is none.
bool FindPaletteBitmap(const TPaletteItem& Item, TBitmapImage& Image);
