// The grid's widget: the cells are painted by the grid; the scroll bars and the in-place editor
// are the widget's own children, kept in step with the grid's scrolling and current cell.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QFocusEvent>
#include <QtGui/QInputMethodEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include "platform/ui/Grids.h"
#include "platform/ui/UiInternal.h"

namespace {
// The in-place editor: its keys that move or end editing go to the grid.
class TGridEditor : public QLineEdit {
 public:
  TGridEditor(TCustomGrid* Grid, QWidget* Parent) : QLineEdit(Parent), FGrid(Grid) {
    setFrame(false);
    hide();
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& Text) {
      if (FGrid) TUiImpl::GridEditorChanged(FGrid, KStr(Text));
    });
  }
  TCustomGrid* FGrid;

 protected:
  void keyPressEvent(QKeyEvent* E) override {
    switch (E->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        if (FGrid) return TUiImpl::GridEditorKey(FGrid, E->key());
        break;
      default:
        break;
    }
    QLineEdit::keyPressEvent(E);
  }
  // The focus leaving for another control (a click, a shortcut) writes what was typed, as Enter
  // does. A window or menu coming up over the form (the error box among them) is no leaving.
  void focusOutEvent(QFocusEvent* E) override {
    QLineEdit::focusOutEvent(E);
    if (FGrid && E->reason() != Qt::ActiveWindowFocusReason && E->reason() != Qt::PopupFocusReason)
      TUiImpl::GridEditorLeft(FGrid);
  }
  // Tab in the editor is the grid's (the next cell), not the toolkit's move to the next widget,
  // which would leave the editor without its text written.
  bool focusNextPrevChild(bool Next) override { return FGrid ? false : QLineEdit::focusNextPrevChild(Next); }
};

class TGridWidget : public TPeerWidget<QWidget> {
 public:
  TGridWidget(TCustomGrid* Grid, QWidget* Parent)
      : TPeerWidget<QWidget>(Grid, Parent),
        VBar(new QScrollBar(Qt::Vertical, this)),
        HBar(new QScrollBar(Qt::Horizontal, this)),
        Editor(new TGridEditor(Grid, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setMouseTracking(false);
    VBar->hide();
    HBar->hide();
    QObject::connect(VBar, &QScrollBar::valueChanged, this, [this](int V) {
      if (auto* G = DynCast<TCustomGrid>(Control()); G && !Syncing) TUiImpl::GridScrolled(G, true, V);
    });
    QObject::connect(HBar, &QScrollBar::valueChanged, this, [this](int V) {
      if (auto* G = DynCast<TCustomGrid>(Control()); G && !Syncing) TUiImpl::GridScrolled(G, false, V);
    });
  }
  ~TGridWidget() override { Editor->FGrid = nullptr; }
  QScrollBar* VBar;
  QScrollBar* HBar;
  TGridEditor* Editor;
  bool Syncing = false;

 protected:
  void keyPressEvent(QKeyEvent* E) override {
    if (KeyPressed(E)) return;
    const QString Text = E->text();
    auto* G = DynCast<TCustomGrid>(Control());
    if (G && !Designing() && !Text.isEmpty() && Text[0].unicode() >= 0x80 &&
        !(E->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
      return TUiImpl::GridTyped(G, KStr(Text));
    QWidget::keyPressEvent(E);
  }
  void inputMethodEvent(QInputMethodEvent* E) override {
    auto* G = DynCast<TCustomGrid>(Control());
    if (G && !Designing() && !E->commitString().isEmpty()) TUiImpl::GridTyped(G, KStr(E->commitString()));
    E->accept();
  }
  // With goTabs, Tab moves between the cells (the grid's KeyDown), not to the next control.
  bool focusNextPrevChild(bool Next) override {
    auto* G = DynCast<TCustomGrid>(Control());
    if (G && G->Options().Contains(goTabs) && !G->InState(csDesigning)) return false;
    return TPeerWidget<QWidget>::focusNextPrevChild(Next);
  }
  void wheelEvent(QWheelEvent* E) override {
    auto* G = DynCast<TCustomGrid>(Control());
    if (!G || G->InState(csDesigning)) return;
    int Steps = -E->angleDelta().y() / 40;
    if (Steps == 0) return;
    CallGuarded(G, [&] { G->SetTopRow(G->TopRow() + Steps); });
  }
};

TGridWidget* GridWidget(const TCustomGrid* G) {
  return WidgetAs<TGridWidget>(G->Peer());
}
}  // namespace
void TUiImpl::GridEditorChanged(TCustomGrid* Grid, const String& Text) {
  CallGuarded(Grid, [&] { Grid->SetEditText(Grid->FCol, Grid->FRow, Text); });
}

void TUiImpl::GridEditorKey(TCustomGrid* Grid, int Key) {
  CallGuarded(Grid, [&] {
    switch (Key) {
      case Qt::Key_Escape: {
        // Back to the text the editor started with (whose handler may free the grid).
        TControlWatch Alive(Grid);
        Grid->SetEditText(Grid->FCol, Grid->FRow, Grid->FEditOriginal);
        if (!Alive.Gone()) Grid->HideEditor(false);
        break;
      }
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Grid->EditorReturn();
        break;
      default: {
        TControlWatch Alive(Grid);
        // Refused (the editor stays), or the grid went; the focus goes back to the grid: OnEnter.
        if (!Grid->HideEditor(true) || Alive.Gone()) break;
        uint16_t K = Key == Qt::Key_Up         ? VK_UP
                     : Key == Qt::Key_Down     ? VK_DOWN
                     : Key == Qt::Key_PageUp   ? VK_PRIOR
                     : Key == Qt::Key_PageDown ? VK_NEXT
                                               : VK_TAB;
        Grid->KeyDown(K, Key == Qt::Key_Backtab ? TShiftState{ssShift} : TShiftState{});
        break;
      }
    }
  });
}

void TUiImpl::GridEditorLeft(TCustomGrid* Grid) {
  if (!Grid->FEditorMode || Grid->FHidingEditor) return;
  TGridWidget* W = GridWidget(Grid);
  if (!W) return;
  QPointer<TGridEditor> Editor = W->Editor;
  bool Kept = true;
  CallGuarded(Grid, [&] { Kept = Grid->HideEditor(true, false); });
  // Refused: the focus comes back to what was typed, once the control clicked has taken it.
  if (!Kept && Editor)
    QTimer::singleShot(0, Editor, [Editor] {
      if (Editor && Editor->FGrid && Editor->isVisible()) Editor->setFocus(Qt::OtherFocusReason);
    });
}

void TUiImpl::GridTyped(TCustomGrid* Grid, const String& Text) {
  CallGuarded(Grid, [&] { Grid->TextTyped(Text); });
}

void TUiImpl::GridScrolled(TCustomGrid* Grid, bool Vertical, int Value) {
  CallGuarded(Grid, [&] {
    if (Vertical)
      Grid->SetTopRow(Value);
    else
      Grid->SetLeftCol(Value);
  });
}
void TCustomGrid::SetEditorMode(bool Value) {
  if (Value)
    ShowEditor();
  else
    HideEditor(true);
}

bool TCustomGrid::CanEditShow() {
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && !InState(csDesigning) &&
         FCol >= FFixedCols && FRow >= FFixedRows;
}

void TCustomGrid::ShowEditor() {
  if (!CanEditShow()) return;
  HandleNeeded();
  if (!GridWidget(this)) return;
  TControlWatch Alive(this);
  String Text = GetEditText(FCol, FRow);  // OnGetEditText, which may free the grid
  TGridWidget* W = Alive.Gone() ? nullptr : GridWidget(this);
  if (!W) return;
  FEditOriginal = Text;
  FEditorMode = true;
  W->Editor->setText(QStr(FEditOriginal));
  W->Editor->setFont(ToQFont(Font()));
  PlaceEditor();
  W->Editor->show();
  W->Editor->setFocus(Qt::OtherFocusReason);
  W->Editor->selectAll();
}

bool TCustomGrid::CommitEditor(int32_t, int32_t, const String&) {
  return true;
}

void TCustomGrid::EditorReturn() {
  HideEditor(true);
}

bool TCustomGrid::HideEditor(bool Keep, bool Refocus) {
  if (!FEditorMode || FHidingEditor) return true;
  TControlWatch Watch(this);
  if (Keep) {
    TGridWidget* W = GridWidget(this);
    String Text = W ? KStr(W->Editor->text()) : FEditOriginal;
    FHidingEditor = true;
    bool Written = CommitEditor(FCol, FRow, Text);
    if (Watch.Gone()) return false;
    FHidingEditor = false;
    if (!Written) return false;
    if (!FEditorMode) return true;  // the commit closed it (a pass that hid the editor)
  }
  FEditorMode = false;
  if (TGridWidget* W = GridWidget(this)) {
    FHidingEditor = true;
    W->Editor->hide();
    FHidingEditor = false;
    if (Refocus) W->setFocus(Qt::OtherFocusReason);  // OnEnter, whose handler may free the grid
  }
  if (Watch.Gone()) return false;
  Invalidate();
  return true;
}

void TCustomGrid::PlaceEditor() {
  TGridWidget* W = GridWidget(this);
  if (!W || !FEditorMode) return;
  TRect R = CellRect(FCol, FRow);
  const int32_t B = BorderWidth();
  if (R.Width() <= 0) {
    W->Editor->hide();
    return;
  }
  W->Editor->setGeometry(R.Left + B, R.Top + B, R.Width(), R.Height());
  W->Editor->show();
}

// --- The widget ---------------------------------------------------------------------------------
TWidgetPeer* TCustomGrid::CreatePeer(TWidgetPeer* ParentPeer) {
  return new TGridWidget(this, ParentPeer->Widget());
}

void TCustomGrid::UpdatePeer() {
  if (!FPeer) return;
  TCustomControl::UpdatePeer();
  UpdateScrollBars();
}

void TCustomGrid::UpdateScrollBars() {
  TGridWidget* W = GridWidget(this);
  if (!W) return;
  const int32_t B = BorderWidth();
  TRect Client = ClientRect();
  int32_t Inner = std::max(0, FHeight - 2 * B);
  int32_t InnerW = std::max(0, FWidth - 2 * B);
  bool V = Client.Width() < InnerW;
  bool H = Client.Height() < Inner;
  W->Syncing = true;
  W->VBar->setVisible(V);
  W->HBar->setVisible(H);
  if (V) {
    W->VBar->setGeometry(B + Client.Width(), B, ScrollBarExtent, Client.Height());
    W->VBar->setRange(FFixedRows, std::max(FFixedRows, RowCount() - std::max(1, VisibleRowCount())));
    W->VBar->setPageStep(std::max(1, VisibleRowCount()));
    W->VBar->setValue(FTopRow);
    W->VBar->setTracking(FOptions.Contains(goThumbTracking));
  }
  if (H) {
    W->HBar->setGeometry(B, B + Client.Height(), Client.Width(), ScrollBarExtent);
    W->HBar->setRange(FFixedCols, std::max(FFixedCols, ColCount() - std::max(1, VisibleColCount())));
    W->HBar->setPageStep(std::max(1, VisibleColCount()));
    W->HBar->setValue(FLeftCol);
    W->HBar->setTracking(FOptions.Contains(goThumbTracking));
  }
  W->Syncing = false;
}

void TCustomGrid::SetEditorText(const String& Text) {
  if (TGridWidget* W = GridWidget(this)) W->Editor->setText(QStr(Text));
}
