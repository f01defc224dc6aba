// What the design-time package's tests share: a real book made once by kivtool, loaded by a root
// selector on a data module as a designer would hold it, and the editor of a property.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "design/KivEditDlg.h"
#include "design/KivReg.h"
#include "tests/support/ScratchFiles.h"

namespace designtest {

// A sample book of a few slips, made once for the test program.
inline const std::string& SampleBook() {
  static scratch::TScratchDir Dir("kiv-design");
  static const std::string Path = [] {
    std::string P = Dir.Path + "/book.kiv";
    std::string Command = std::string(KIVTOOL_PATH) + " sample " + P + " --slips 40 --seed 11 >/dev/null";
    EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
    return P;
  }();
  return Path;
}

// A data module with a root selector that has loaded the sample book, and a selector below it.
struct TDesignedModule {
  TDataModule* Module = new TDataModule(nullptr);
  TRootSelector* Root = new TRootSelector(Module);
  TDataSelector* Selector = new TDataSelector(Module);
  TDesigner Designer{Module};

  TDesignedModule() {
    Module->SetName("DataModule1");
    Root->SetName("RootSelector1");
    Selector->SetName("DataSelector1");
    Root->SetDataFile(SampleBook());
    Root->SetActive(true);
    Selector->SetParentSelector(Root);
  }
  ~TDesignedModule() { Module->Free(); }
  TDesignedModule(const TDesignedModule&) = delete;
  TDesignedModule& operator=(const TDesignedModule&) = delete;

  TDataObject* Book() const { return Root->Data(); }

  TPropertyEditorPtr Editor(TPersistent* Obj, const char* Prop) {
    return CreatePropertyEditor(&Designer, Obj, GetPropInfo(Obj, Prop));
  }
};

// The first object below Root, in tree order, for which Test holds.
template <class F>
TDataObject* FindData(TDataObject* Root, F&& Test) {
  if (!Root) return nullptr;
  for (int I = 0; I < Root->GetDataCount(); ++I) {
    TDataObject* D = Root->GetDatas(I);
    if (Test(D)) return D;
    if (TDataObject* Found = FindData(D, Test)) return Found;
  }
  return nullptr;
}

inline std::vector<String> ValuesOf(TPropertyEditor& Editor) {
  std::vector<String> Values;
  Editor.GetValues([&](const String& V) { Values.push_back(V); });
  return Values;
}

}  // namespace designtest
