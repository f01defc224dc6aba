// Message boxes, the warning beep, the file dialogs and the clipboard's text. Each has a seam: a test (or a
// program without a screen) puts a hook in place of the real dialog and answers for the user.
#pragma once

#include <functional>

#include "platform/ui/Forms.h"

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// A box shown (or about to be): what the user sees.
struct TMessageBoxRequest {
  String Text;
  String Caption;
  TMsgDlgType Type = mtInformation;
  TMsgDlgButtons Buttons;
};
// When set, boxes go here instead of the screen; the answer is the button "pressed" (mrOk ...).
using TMessageBoxHook = std::function<TModalResult(const TMessageBoxRequest&)>;
extern TMessageBoxHook MessageBoxHook;
// When set, beeps go here instead of the speaker.
using TBeepHook = std::function<void(uint32_t Type)>;
extern TBeepHook BeepHook;

// A modal box with the buttons given; answers the modal result of the button pressed (Escape or
// the window's close button: mrCancel when there is a Cancel button, else the last button's).
TModalResult MessageDlg(const String& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons, int32_t HelpCtx = 0);
// An information box with OK, captioned with the application's title.
void ShowMessage(const String& Msg);
// The warning beep (MB_OK and the icon kinds are all the same sound here).
inline constexpr uint32_t MB_OK = 0, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                          MB_ICONASTERISK = 0x40;
void MessageBeep(uint32_t Type = MB_OK);
// The units' messages in a window session: a warning beeps, then shows a warning box with OK; an
// information shows an information box. TApplication::Initialize makes it the MessageSink.
void WindowMessageSink(TMessageKind Kind, const String& Text);

// --- The file-open dialog -----------------------------------------------------------------------
// The entry (from 1) of a filter "Text|*.a;*.b|Other|*" whose patterns take FileName's name,
// letters compared ignoring case as the dialog compares them; 0 when none does.
int32_t FilterIndexOf(const String& Filter, const String& FileName);

class TOpenDialog : public TComponent {
  KIV_CLASS(TOpenDialog, TComponent)
 public:
  explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

  // "Text|pattern;pattern|Text|pattern": pairs of a description and its patterns.
  const String& Filter() const { return FFilter; }
  void SetFilter(const String& Value) { FFilter = Value; }
  int32_t FilterIndex() const { return FFilterIndex; }  // from 1
  void SetFilterIndex(int32_t Value) { FFilterIndex = Value; }
  // Before Execute the file to start on; after a confirmed Execute the file chosen.
  const String& FileName() const { return FFileName; }
  void SetFileName(const String& Value) { FFileName = Value; }
  const String& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const String& Value) { FInitialDir = Value; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value) { FTitle = Value; }
  const String& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String& Value) { FDefaultExt = Value; }

  // Shows the dialog modally; true when the user confirmed a file (FileName is then that file).
  virtual bool Execute();
  // A dialog that names a file to write: the file need not exist yet.
  bool Saving() const { return FSaving; }

  // When set, Execute asks this instead of showing a dialog: it may set FileName and answers
  // whether the user confirmed.
  using TExecuteHook = std::function<bool(TOpenDialog& Dialog)>;
  static TExecuteHook ExecuteHook;

 private:
  String FFilter;
  String FFileName;
  String FInitialDir;
  String FTitle;
  String FDefaultExt;
  int32_t FFilterIndex = 1;

 protected:
  bool FSaving = false;
};

// The file dialog that names where to write.
class TSaveDialog : public TOpenDialog {
  KIV_CLASS(TSaveDialog, TOpenDialog)
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) { FSaving = true; }
};

// --- The clipboard ------------------------------------------------------------------------------
// The text on the system's clipboard (empty when it holds none) / puts Text there.
String ClipboardText();
void SetClipboardText(const String& Text);
