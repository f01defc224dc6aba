// The memo: a plain-text widget whose every edit comes back as the control's text.
#include "platform/ui/Memo.h"

#include <QtWidgets/QPlainTextEdit>

#include "platform/ui/UiInternal.h"

namespace {
// The text with its line ends made LineEnd ("\r\n" or "\n").
String WithLineEnds(const String& Plain, const char* LineEnd) {
  // A second character of 0 means LineEnd is "\n", which the text has already.
  if (LineEnd[1] == 0) return Plain;
  String Out;
  // Room for about one line end in 16 characters; a text with more of them just makes the string
  // grow.
  Out.reserve(Plain.size() + Plain.size() / 16);
  for (char C : Plain) {
    // Plain must hold "\n" alone, as the widget gives it: "a\nb" becomes "a\r\nb", but a "\r\n"
    // already there would come out as "\r\r\n".
    if (C == '\n') Out += '\r';
    Out += C;
  }
  return Out;
}
// The text as the widget holds it: "\n" alone between lines.
QString ToPlain(const String& Text) {
  QString S = QStr(Text);
  // The pairs go first. Were single "\r" replaced before them, each "\r\n" would turn into two
  // line ends.
  S.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  S.replace(QChar('\r'), QChar('\n'));
  return S;
}
}  // namespace

// The memo's widget. What the user types goes from here to TCustomMemo::TextEdited; what the
// program sets comes in through Put. The memo's own text may have "\r\n", the widget's has "\n",
// and the two are converted on the way.
class TMemoWidget : public TPeerWidget<QPlainTextEdit> {
 public:
  TMemoWidget(TCustomMemo* Memo, QWidget* Parent) : TPeerWidget<QPlainTextEdit>(Memo, Parent) {
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
      // Set while Put runs: that text came from the control and must not go back to it as an edit.
      if (Quiet) return;
      auto* M = DynCast<TCustomMemo>(Control());
      if (!M) return;
      String Plain = KStr(toPlainText());
      CallGuarded(M, [M, &Plain] { M->TextEdited(Plain); });
    });
  }
  // Text put in by the control, not typed.
  void Put(const QString& S) {
    // setPlainText emits textChanged before it returns. Without the flag, a text set by the
    // program would reach TextEdited, which can mark the memo modified and raise OnChange.
    Quiet = true;
    setPlainText(S);
    Quiet = false;
  }
  bool Quiet = false;

 protected:
  void keyPressEvent(QKeyEvent* E) override {
    auto* M = DynCast<TCustomMemo>(Control());
    bool Enter = E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter;
    if (M && ((Enter && !M->WantReturns()) || (E->key() == Qt::Key_Tab && !M->WantTabs()))) {
      E->ignore();  // to the form: its default button, or the next control
      return;
    }
    // A MaxLength of 0 means no limit. In a full memo only printable characters are stopped, so
    // Backspace and the arrows still work, and typing over a selection is let through. The test is
    // >= because SetText may put in a text longer than the limit. The event is not ignored here,
    // so the form does not get the key.
    if (M && M->MaxLength() > 0 && !E->text().isEmpty() && E->text()[0].isPrint() &&
        toPlainText().size() >= M->MaxLength() && !textCursor().hasSelection()) {
      return;
    }
    TPeerWidget<QPlainTextEdit>::keyPressEvent(E);
  }
};

TClass TCustomMemo::StaticClass() {
  using M = TCustomMemo;
  // Everything here is unpublished: TMemo below picks by name what it publishes.
  static const TClassInfo Info = TClassBuilder<M>()
                                     .Property("Alignment", &M::Alignment, &M::SetAlignment)
                                     .Default(taLeftJustify)
                                     .Unpublished()
                                     .Property("BorderStyle", &M::BorderStyle, &M::SetBorderStyle)
                                     .Type(BorderStyleTypeInfo())
                                     .Default(bsSingle)
                                     .Unpublished()
                                     .Property("MaxLength", &M::MaxLength, &M::SetMaxLength)
                                     .Default(0)
                                     .Unpublished()
                                     .Property("ReadOnly", &M::ReadOnly, &M::SetReadOnly)
                                     .Default(0)
                                     .Unpublished()
                                     .Property("ScrollBars", &M::ScrollBars, &M::SetScrollBars)
                                     .Default(ssNone)
                                     .Unpublished()
                                     .Property("WantReturns", &M::WantReturns, &M::SetWantReturns)
                                     .Default(1)
                                     .Unpublished()
                                     .Property("WantTabs", &M::WantTabs, &M::SetWantTabs)
                                     .Default(0)
                                     .Unpublished()
                                     .Property("WordWrap", &M::WordWrap, &M::SetWordWrap)
                                     .Default(1)
                                     .Unpublished()
                                     .Property("OnChange", &M::OnChange)
                                     .Unpublished()
                                     .Build();
  return &Info;
}

TClass TMemo::StaticClass() {
  // The list also names properties not declared in TCustomMemo above, such as Align and Text,
  // which come from its ancestors. A name here has to match the declared one exactly.
  static const TClassInfo Info =
      TClassBuilder<TMemo>()
          .Publish(
              {"Align",       "Alignment",   "BorderStyle", "Color",          "Ctl3D",     "DragCursor",
               "DragMode",    "Enabled",     "Font",        "ImeMode",        "ImeName",   "MaxLength",
               "ParentColor", "ParentCtl3D", "ParentFont",  "ParentShowHint", "PopupMenu", "ReadOnly",
               "ScrollBars",  "ShowHint",    "TabOrder",    "TabStop",        "Text",      "Visible",
               "WantReturns", "WantTabs",    "WordWrap",    "OnChange",       "OnClick",   "OnDblClick",
               "OnDragDrop",  "OnDragOver",  "OnEndDrag",   "OnEnter",        "OnExit",    "OnKeyDown",
               "OnKeyPress",  "OnKeyUp",     "OnMouseDown", "OnMouseMove",    "OnMouseUp", "OnStartDrag"})
          .Build();
  return &Info;
}

TCustomMemo::TCustomMemo(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks};
  FWidth = 185;
  FHeight = 89;
  TabStopByDefault();
  OwnColorByDefault();
  FColor = clWindow;
}

void TCustomMemo::Change() {
  if (OnChange) OnChange(this);
}

// Value is kept with the line ends it came with. Before there is a widget the text is just stored
// and OnChange is not raised. Put is silent, so Change is called here, after FText is set, and a
// handler reads the new text. Setting an equal text does nothing, which also leaves the caret
// where it is.
void TCustomMemo::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  if (!FPeer) return;
  WidgetAs<TMemoWidget>(FPeer)->Put(ToPlain(Value));
  Change();
}

void TCustomMemo::TextEdited(const String& Plain) {
  // The line ends follow the text before the edit: if it had a "\r\n" anywhere, all become "\r\n",
  // otherwise "\n". Typing c at the end of "a\r\nb" arrives as "a\nbc" and is stored as "a\r\nbc".
  // This has to be worked out before FText is replaced.
  String Text = WithLineEnds(Plain, FText.find("\r\n") != String::npos ? "\r\n" : "\n");
  // Compared after the conversion, so that a signal without a real change neither sets FModified
  // nor raises OnChange.
  if (Text == FText) return;
  FText = Text;
  FModified = true;
  Change();
}

// Counts "\n", "\r\n" and a lone "\r" as one line end each; the "\r" of a pair is passed over and
// its "\n" counted. "a\r\nb" gives 2, "a\n" gives 1 and an empty text 0.
int32_t TCustomMemo::LineCount() const {
  if (FText.empty()) return 0;
  int32_t N = 1;
  for (size_t I = 0; I < FText.size(); ++I)
    if (FText[I] == '\n' || (FText[I] == '\r' && (I + 1 == FText.size() || FText[I + 1] != '\n'))) ++N;
  // A final line end starts no line of its own.
  char Last = FText.back();
  return Last == '\n' || Last == '\r' ? N - 1 : N;
}

String TCustomMemo::Lines(int32_t Index) const {
  QStringList L = ToPlain(FText).split(QChar('\n'));
  // Checked against LineCount, not the length of L: splitting "a\n" gives "a" and an empty string,
  // and an empty text still gives one string, neither of which counts as a line. The whole text is
  // split on every call.
  if (Index < 0 || Index >= LineCount()) ListIndexError(Index);
  return KStr(L[Index]);
}

// As in the setters below, without a widget the value is just kept; UpdatePeer hands it on once
// there is one.
void TCustomMemo::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  if (FPeer) UpdatePeer();
}
void TCustomMemo::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  if (FPeer) UpdatePeer();
}
void TCustomMemo::SetReadOnly(bool Value) {
  FReadOnly = Value;
  if (FPeer) UpdatePeer();
}
void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  if (FPeer) UpdatePeer();
}
void TCustomMemo::SetWantTabs(bool Value) {
  FWantTabs = Value;
  if (FPeer) UpdatePeer();
}
void TCustomMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  if (FPeer) UpdatePeer();
}

TWidgetPeer* TCustomMemo::CreatePeer(TWidgetPeer* ParentPeer) {
  auto* W = new TMemoWidget(this, ParentPeer->Widget());
  // Put is silent, so showing the memo for the first time raises no OnChange.
  W->Put(ToPlain(FText));
  return W;
}

void TCustomMemo::UpdatePeer() {
  TWinControl::UpdatePeer();
  if (!FPeer) return;
  auto* W = WidgetAs<TMemoWidget>(FPeer);
  W->setReadOnly(FReadOnly);
  W->setFrameShape(FBorderStyle == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
  // When tabs are not wanted, Tab moves the focus instead of going into the text, in line with
  // keyPressEvent.
  W->setTabChangesFocus(!FWantTabs);
  W->setLineWrapMode(FWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  bool V = FScrollBars == ssVertical || FScrollBars == ssBoth;
  bool H = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
  // The bars are either always there or never, whatever the length of the text; ssNone hides both.
  W->setVerticalScrollBarPolicy(V ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  W->setHorizontalScrollBarPolicy(H ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Starts from the document's present option so that its other settings stay when the alignment
  // is replaced.
  QTextOption Opt = W->document()->defaultTextOption();
  Opt.setAlignment(FAlignment == taRightJustify ? Qt::AlignRight
                   : FAlignment == taCenter     ? Qt::AlignHCenter
                                                : Qt::AlignLeft);
  W->document()->setDefaultTextOption(Opt);
  // Put moves the caret to the start and clears the undo history, so it runs only when the texts
  // really differ. Both sides are compared with "\n" line ends; FText itself, with "\r\n" in it,
  // would differ every time.
  if (KStr(W->toPlainText()) != KStr(ToPlain(FText))) W->Put(ToPlain(FText));
}
