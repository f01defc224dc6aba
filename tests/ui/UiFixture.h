// What the window tests share: message boxes and the error handler answered by the test, beeps
// counted, and pictures of forms written to ui-images/ in the build folder for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/BasicControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/UiTesting.h"

class UiTestBase : public testing::Test {
 protected:
  void SetUp() override {
    MessageBoxHook = [this](const TMessageBoxRequest& R) {
      Boxes.push_back(R);
      return BoxAnswer;
    };
    BeepHook = [this](uint32_t) { ++Beeps; };
    Application->OnException = [this](TObject* Sender, const Exception& E) {
      Errors.push_back(E.Message());
      ErrorSenders.push_back(Sender);
    };
    // A modal loop that no one closes fails the test in seconds instead of hanging it.
    ModalWatchdogMs = 10000;
    ModalWatchdogHook = [](TCustomForm* Form) {
      ADD_FAILURE() << "the modal loop of " << Form->ClassName() << " " << Form->Name()
                    << " did not end; the watchdog cancelled it";
    };
  }
  void TearDown() override {
    MessageBoxHook = nullptr;
    BeepHook = nullptr;
    Application->OnException = nullptr;
    TOpenDialog::ExecuteHook = nullptr;
    ModalWatchdogMs = 0;
    ModalWatchdogHook = nullptr;
    UiTest::ProcessEvents();
  }

  std::vector<TMessageBoxRequest> Boxes;
  TModalResult BoxAnswer = mrOk;
  int Beeps = 0;
  std::vector<String> Errors;
  std::vector<TObject*> ErrorSenders;
};

// Writes a picture of Control to <build>/ui-images/<Name>.png and answers its path.
inline std::string SaveUiImage(TControl* Control, const std::string& Name) {
  std::filesystem::path Dir = std::filesystem::path(KIV_BINARY_DIR) / "ui-images";
  std::filesystem::create_directories(Dir);
  std::string File = (Dir / (Name + ".png")).string();
  EXPECT_TRUE(UiTest::SaveImage(Control, File)) << File;
  return File;
}
