// Message boxes, the beep and the file-open dialog, each with its seam for tests.
#include "platform/ui/Dialogs.h"

#include <fnmatch.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <cstdio>

#include "platform/ui/UiInternal.h"

// Puts message boxes, beeps and file dialogs to the user through Qt, or to a hook when one is set.
// Hooks are tested before EnsureToolkit, so a hooked call never starts the toolkit. ShowMessage
// and WindowMessageSink both go through MessageDlg, which uses one table to turn button sets into
// Qt buttons and the pressed button back into a modal result. The open and save dialogs share
// Execute and differ by FSaving. The clipboard functions go straight to Qt.
TMessageBoxHook MessageBoxHook;
TBeepHook BeepHook;
TOpenDialog::TExecuteHook TOpenDialog::ExecuteHook;

TClass TSaveDialog::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TSaveDialog>().Build();
  return &Info;
}

namespace {
String DefaultCaption(TMsgDlgType Type) {
  switch (Type) {
    case mtWarning:
      return "警告";
    case mtError:
      return "エラー";
    case mtInformation:
      return "情報";
    case mtConfirmation:
      return "確認";
    default:
      // Reached for mtCustom; the caption is empty while there is no Application or it has no
      // title.
      return Application && !Application->Title().empty() ? Application->Title() : String();
  }
}

// The buttons in the order a box shows them, with their modal results.
struct TButtonKind {
  TMsgDlgBtn Btn;
  QMessageBox::StandardButton Std;
  TModalResult Result;
};
// The order matters: MessageDlg takes the last requested row as its fallback answer and the first
// matching row as the pressed one. Two rows share QMessageBox::YesToAll, so the Qt button alone
// does not identify a row.
const TButtonKind ButtonKinds[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},
};
}  // namespace

TModalResult MessageDlg(const String& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons, int32_t) {
  // Done before the request is built, so a hook too sees OK rather than an empty set.
  if (Buttons.Empty()) Buttons = {mbOK};
  TMessageBoxRequest R{Msg, DefaultCaption(Type), Type, Buttons};
  if (MessageBoxHook) return MessageBoxHook(R);
  EnsureToolkit();
  QMessageBox::Icon Icon = Type == mtWarning        ? QMessageBox::Warning
                           : Type == mtError        ? QMessageBox::Critical
                           : Type == mtInformation  ? QMessageBox::Information
                           : Type == mtConfirmation ? QMessageBox::Question
                                                    : QMessageBox::NoIcon;
  QMessageBox Box(Icon, QStr(R.Caption), QStr(Msg));
  QMessageBox::StandardButtons Std;
  TModalResult Escape = mrNone;
  for (const TButtonKind& K : ButtonKinds)
    if (Buttons.Contains(K.Btn)) {
      Std |= K.Std;
      // Overwritten by each requested row, so the last one stands: Yes and No leave mrNo.
      Escape = K.Result;
    }
  Box.setStandardButtons(Std);
  // Cancel wins wherever it sits in the table: for Cancel and Retry the loop leaves mrRetry, and
  // this makes it mrCancel.
  if (Buttons.Contains(mbCancel)) Escape = mrCancel;
  // Zero matches no row, so if exec yields no button the answer is Escape.
  int Pressed = 0;
  CallGuarded(nullptr, [&] { Pressed = Box.exec(); });
  // The test against Buttons separates the rows that share a Qt button: with only mbYesToAll
  // requested, the mbAll row is passed over and the answer is mrYesToAll.
  for (const TButtonKind& K : ButtonKinds)
    if (Pressed == K.Std && Buttons.Contains(K.Btn)) return K.Result;
  return Escape;
}

void ShowMessage(const String& Msg) {
  // mtCustom gives a box without an icon.
  MessageDlg(Msg, mtCustom, {mbOK});
}

void MessageBeep(uint32_t Type) {
  // Type reaches only the hook; Qt's beep takes no kind.
  if (BeepHook) return BeepHook(Type);
  EnsureToolkit();
  QApplication::beep();
}

void WindowMessageSink(TMessageKind Kind, const String& Text) {
  if (Kind == mkWarning) {
    MessageBeep(MB_ICONEXCLAMATION);
    MessageDlg(Text, mtWarning, {mbOK});
  } else {
    MessageDlg(Text, mtInformation, {mbOK});
  }
}

// --- TOpenDialog ------------------------------------------------------------------------------
TClass TOpenDialog::StaticClass() {
  // The default of 1 for FilterIndex agrees with the initial value of FFilterIndex, and the two
  // must be changed together.
  static const TClassInfo Info =
      TClassBuilder<TOpenDialog>()
          .Property("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt)
          .Property("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName)
          .Property("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter)
          .Property("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex)
          .Default(1)
          .Property("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir)
          .Property("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle)
          .Build();
  return &Info;
}

namespace {
// "Text|*.a;*.b|Other|*.c" as the toolkit's "Text (*.a *.b);;Other (*.c)".
QString ToolkitFilter(const String& Filter) {
  QStringList Parts = QStr(Filter).split(QLatin1Char('|'));
  QStringList Out;
  // Steps over whole pairs, so a last description without patterns is dropped: "Text|*.a|Other"
  // gives just "Text (*.a)". An empty filter splits into one empty part and gives an empty result.
  for (int I = 0; I + 1 < Parts.size(); I += 2) {
    QString Patterns = Parts[I + 1];
    Patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    Out << Parts[I] + QStringLiteral(" (") + Patterns + QStringLiteral(")");
  }
  return Out.join(QStringLiteral(";;"));
}
}  // namespace

int32_t FilterIndexOf(const String& Filter, const String& FileName) {
  const String Name = ExtractFileName(FileName);
  // Without this, a path with no file name would match an entry whose pattern is "*".
  if (Name.empty()) return 0;
  QStringList Parts = QStr(Filter).split(QLatin1Char('|'));
  // The first matching entry wins. With "Text|*.a;*.b|Other|*", x.b matches at I = 0 and gives 1,
  // while x.c matches at I = 2 and gives 2.
  for (int I = 0; I + 1 < Parts.size(); I += 2)
    for (const QString& Pattern : Parts[I + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (fnmatch(Pattern.trimmed().toUtf8().constData(), Name.c_str(), FNM_CASEFOLD) == 0) return I / 2 + 1;
  return 0;
}

bool TOpenDialog::Execute() {
  if (ExecuteHook) return ExecuteHook(*this);
  EnsureToolkit();
  QFileDialog Dialog(nullptr, QStr(FTitle));
  Dialog.setFileMode(FSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  Dialog.setAcceptMode(FSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Patterns take names in any letter case (BOOK.KIV1 as book.kiv1), native dialogs or not.
  Dialog.setFilter(Dialog.filter() & ~QDir::CaseSensitive);
  QString Filters = ToolkitFilter(FFilter);
  if (!Filters.isEmpty()) {
    // Cuts the joined string back into one item per entry, so that the list can be indexed by
    // FFilterIndex.
    QStringList List = Filters.split(QStringLiteral(";;"));
    Dialog.setNameFilters(List);
    // FFilterIndex counts from 1 and the list from 0; an index out of range leaves the dialog's
    // own choice.
    if (FFilterIndex >= 1 && FFilterIndex <= List.size()) Dialog.selectNameFilter(List[FFilterIndex - 1]);
  }
  if (!FDefaultExt.empty()) Dialog.setDefaultSuffix(QStr(FDefaultExt));
  // An explicit initial directory takes precedence over the path in FFileName, of which selectFile
  // below then uses only the name.
  String Dir = !FInitialDir.empty() ? FInitialDir : ExtractFilePath(FFileName);
  if (!Dir.empty()) Dialog.setDirectory(QStr(Dir));
  if (!FFileName.empty()) Dialog.selectFile(QStr(ExtractFileName(FFileName)));
  // Zero is QDialog::Rejected, so a run that sets no result counts as cancelled.
  int Result = 0;
  CallGuarded(this, [&] { Result = Dialog.exec(); });
  if (Result != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
  // The only place here that writes FFileName, so after a cancel it still holds the caller's
  // value.
  FFileName = KStr(Dialog.selectedFiles().first());
  return true;
}

String ClipboardText() {
  // Qt's clipboard needs the application object to exist first.
  EnsureToolkit();
  return KStr(QGuiApplication::clipboard()->text());
}

void SetClipboardText(const String& Text) {
  EnsureToolkit();
  QGuiApplication::clipboard()->setText(QStr(Text));
}
