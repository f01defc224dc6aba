// What the bound controls' tests share: a small current book (the asset group with two accounts),
// two chained selectors on it as a data module holds them (the group, then an account below it),
// and a form to put controls on. Whatever a test frees itself is not freed again.
#pragma once

#include <functional>
#include <memory>

#include "controls/KivGrid.h"
#include "tests/accounting/FiscTestBook.h"
#include "tests/ui/UiFixture.h"

class ControlsTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    FormatSettings.Reset();
    Book = std::make_unique<FiscTest::TTestBook>();
    Cash = FiscTest::TTestBook::Account<TFiscProperty>(Book->Assets, "現金", "100");
    Bank = FiscTest::TTestBook::Account<TFiscProperty>(Book->Assets, "預金", "110");
    Module = new TDataModule(nullptr);
    Module->SetName("Module1");
    Sel1 = NewSelector("DataSelector1", nullptr);
    Sel1->SetData(Book->Assets);
    Sel2 = NewSelector("DataSelector2", Sel1);
    Sel2->SetData(Cash);
    Sel1->OnDataChange = [this](TObject*) { ++Passes; };
    Form = new TForm(Application);
    Form->SetName("Form1");
    Form->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    if (Form) Form->Destroy();
    if (Module) Module->Destroy();
    Book.reset();
    UiTestBase::TearDown();
  }

  TDataSelector* NewSelector(const char* Name, TCustomDataSelector* Parent) {
    auto* S = new TDataSelector(Module);
    S->SetName(Name);
    S->SetParentSelector(Parent);
    return S;
  }
  // A control of the form, on the form.
  template <class C>
  C* Make(const char* Name, TCustomDataSelector* Selector = nullptr, const char* Path = "") {
    auto* Control = new C(Form);
    Control->SetName(Name);
    Control->SetParent(Form);
    if constexpr (requires { Control->SetPropertyName(Path); }) Control->SetPropertyName(Path);
    Control->SetDataSelector(Selector);
    // Typing goes after the text, as a person continues a name, not over the selected whole.
    if constexpr (std::is_base_of_v<TCustomEdit, C>) Control->SetAutoSelect(false);
    return Control;
  }
  void FreeBook() {
    Book.reset();
    Cash = Bank = nullptr;
  }
  void FreeModule() {
    Module->Destroy();
    Module = nullptr;
    Sel1 = Sel2 = nullptr;
  }
  void FreeForm() {
    Form->Destroy();
    Form = nullptr;
  }

  // Frees the form, the module and the book in each of the six orders, each time on a fresh
  // fixture with the form shown and the controls Build makes; AfterStep runs after every free.
  // No order may report an error.
  void EveryOrderOfTeardown(const std::function<void()>& Build, const std::function<void()>& AfterStep = {}) {
    const std::vector<std::vector<int>> Orders = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                                  {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& Order : Orders) {
      SCOPED_TRACE(testing::Message() << Order[0] << Order[1] << Order[2]);
      TearDown();
      SetUp();
      UiTest::ShowForm(Form);
      Build();
      for (int Step : Order) {
        if (Step == 0) FreeForm();
        if (Step == 1) FreeModule();
        if (Step == 2) FreeBook();
        UiTest::ProcessEvents();
        if (AfterStep) AfterStep();
      }
      EXPECT_TRUE(Errors.empty());
    }
  }

  std::unique_ptr<FiscTest::TTestBook> Book;
  TFiscProperty* Cash = nullptr;
  TFiscProperty* Bank = nullptr;
  TDataModule* Module = nullptr;
  TDataSelector* Sel1 = nullptr;
  TDataSelector* Sel2 = nullptr;
  TForm* Form = nullptr;
  int Passes = 0;  // passes run from the top selector
};

// The names of a control class's published properties, in order, after those every control
// publishes first (name, tag, bounds, cursor, hint).
inline std::vector<String> PublishedNames(TClass Class) {
  const std::vector<String> Common = {"Name", "Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint"};
  std::vector<String> Names;
  for (PPropInfo P : GetPropInfos(Class)) Names.push_back(P->Name);
  EXPECT_TRUE(Names.size() >= Common.size() && std::equal(Common.begin(), Common.end(), Names.begin()));
  Names.erase(Names.begin(), Names.begin() + std::min(Names.size(), Common.size()));
  return Names;
}
