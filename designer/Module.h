// A form or data module open in the designer: read from its stored form in design state, written
// back as it was stored, with the texts before its changes kept for undo and redo.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "designer/UndoStack.h"
#include "platform/designer/Designer.h"
#include "platform/ui/Forms.h"

// How the module was stored.
enum TModuleFormat : uint8_t {
  mfTextUtf8,   // the text form in UTF-8 (the repository's form; a new or ASCII module's too)
  mfTextCp932,  // the text form in CP932 (the stored form on disk)
  mfResource    // the binary component stream in its resource wrapper
};

class TDesignModule {
 public:
  // Reads the file in design state. Faults that reading can step over (an unknown property, a
  // reference to nothing) are added to Warnings and reading goes on; anything else raises, and
  // nothing stays open.
  static std::unique_ptr<TDesignModule> Open(const String& FileName, std::vector<String>& Warnings);
  // A new empty form or data module of the class named (a form when AsForm).
  static std::unique_ptr<TDesignModule> Create(const String& ClassName, const String& Name, bool AsForm);
  ~TDesignModule();
  TDesignModule(const TDesignModule&) = delete;
  TDesignModule& operator=(const TDesignModule&) = delete;

  TComponent* Root() const { return FRoot; }
  // The form being designed, or null for a data module.
  TCustomForm* Form() const { return DynCast<TCustomForm>(FRoot); }
  const String& FileName() const { return FFileName; }
  TModuleFormat Format() const { return FFormat; }
  // The stored class of the root (what the text form names), a class of the designer's own.
  TClass RootClass() const { return FClass.get(); }

  // Shows the form in the designer (or hides it) without changing what it stores.
  void ShowForm(bool On);
  // The text form of the module now, in UTF-8.
  String Text() const;
  // Writes the module: a name ending in ".txt" gets the text form in the encoding the module was
  // read in (CP932 for one read from the resource form), any other the resource form. The file is
  // replaced only once the whole form is written; a character the stored form cannot hold raises
  // and writes nothing, and so does a text that does not read back as it was written (the
  // message says the first line that differs). FileName empty: the file it was read from.
  void Save(const String& FileName = {});

  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  // Before a change: keeps the module's text for Undo. Changes of one burst (Burst the same and
  // not empty: key moves of one selection) are one step.
  void Checkpoint(const String& Burst = {});
  void EndBurst() { FSteps.EndBurst(); }
  bool CanUndo() const { return FSteps.CanUndo(); }
  bool CanRedo() const { return FSteps.CanRedo(); }
  const TUndoStack& Steps() const { return FSteps; }
  // Reads the module again from the text before the last change (Undo) or after the last change
  // undone (Redo), into a new root (the old one and everything it owned are gone: callers drop
  // what they held of it). False when there was no step to take.
  bool Undo(std::vector<String>& Warnings);
  bool Redo(std::vector<String>& Warnings);
  // Reads the module again from Text into a new root.
  void Reload(const String& Text, std::vector<String>& Warnings);

  // The root's handler of that name, added when the root has none; null for a bad name.
  const TPublishedMethod* AddMethod(const String& Name);

 private:
  TDesignModule() = default;
  void MakeRoot(const String& ClassName, bool AsForm);
  void ReadText(const String& Utf8Text, std::vector<String>& Warnings);
  // What opening Utf8Text would give: read into a module of its own, which no lookup finds and
  // which loads no book, and written again. The references into a book, which cannot hold
  // there, are left out of it and told in LeftOut (each property's name and value).
  String ReadBack(const String& Utf8Text, std::vector<std::pair<String, String>>& LeftOut) const;
  void DestroyRoot();
  void AsStored(const std::function<void()>& Fn) const;

  std::unique_ptr<TClassInfo> FClass;
  TComponent* FRoot = nullptr;
  String FFileName;
  TUndoStack FSteps;
  TModuleFormat FFormat = mfTextUtf8;
  bool FCrLf = false;  // the file's lines end in CR LF (the writer's own way)
  bool FAsForm = true;
  bool FModified = false;
  bool FScratch = false;  // read only to be compared
  std::vector<std::pair<String, String>> FLeftOut;
};

// The designer's side of one module, as its property editors see it: handlers are made in the
// module's class, and each change is told to the one who listens.
class TModuleDesigner : public TDesigner {
 public:
  explicit TModuleDesigner(TDesignModule* Module) : TDesigner(Module->Root()), FModule(Module) {}
  TDesignModule* Module() const { return FModule; }
  const TPublishedMethod* CreateMethod(const String& Name) override { return FModule->AddMethod(Name); }
  // The root's own components by name, then those of the other open modules as "Root.Name", as a
  // form refers into a data module.
  void GetComponentNames(TClass Class, const TGetStrProc& Proc) override;
  void Modified() override;
  std::function<void()> OnModified;
  // The roots of the other modules open beside this one.
  std::function<std::vector<TComponent*>()> OtherRoots;

 private:
  TDesignModule* FModule;
};

// Whether Bytes are valid UTF-8 with at least one character beyond ASCII.
bool IsUtf8Text(std::string_view Bytes);
// The handler names a text form gives its events ("OnClick = Button1Click"), in order, once each.
std::vector<String> HandlerNames(const String& Utf8Text);
// Whether a text form's root is a form rather than a data module: it stores a form's own
// properties or holds a control.
bool StoresForm(const String& Utf8Text);
