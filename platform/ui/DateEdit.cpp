// The date edit: the edit's widget with a calendar button inside it, and the toolkit's calendar in
// a pop-up window.
#include "platform/ui/DateEdit.h"

#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLineEdit>

#include "platform/ui/UiInternal.h"

namespace {
// Ties a line edit, with a button in it and a calendar pop-up made on first use, to the control
// that holds the date. Typing changes only the text; EnterText parses it into the date, and a
// picked day takes the same road through PickDate. FDate and FHasDate are one state and change
// together, before SetText, so an OnChange handler already reads the new date when text is
// entered. Handlers may free the control, so a TControlWatch is asked before the object is touched
// again.
QIcon CalendarIcon() {
  QPixmap P(14, 14);
  P.fill(Qt::transparent);
  QPainter G(&P);
  G.setPen(QColor(64, 64, 64));
  G.setBrush(Qt::white);
  G.drawRect(1, 2, 11, 10);
  G.fillRect(1, 2, 12, 3, QColor(160, 40, 40));
  for (int Y = 7; Y <= 10; Y += 3)
    for (int X = 3; X <= 10; X += 3) G.fillRect(X, Y, 2, 2, QColor(64, 64, 64));
  return QIcon(P);
}
QDate ToQDate(TDateTime D) {
  int Y, M, Dd;
  DecodeDate(D, Y, M, Dd);
  return QDate(Y, M, Dd);
}
}  // namespace

class TDateEditWidget : public TPeerWidget<QLineEdit> {
 public:
  TDateEditWidget(TCustomDateEdit* Edit, QWidget* Parent) : TPeerWidget<QLineEdit>(Edit, Parent) {
    QAction* Drop = addAction(CalendarIcon(), QLineEdit::TrailingPosition);
    QObject::connect(Drop, &QAction::triggered, this, [this] {
      auto* E = DynCast<TCustomDateEdit>(Control());
      if (!E || Designing()) return;
      // The current state is toggled, and E is fetched anew on each click because the control, not
      // the widget, owns that state.
      CallGuarded(E, [E] { E->SetDroppedDown(!E->DroppedDown()); });
    });
    // Qt emits textEdited for the user's edits only, not for setText, so text set by the program
    // does not come back through here.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& Text) {
      if (auto* E = DynCast<TCustomDateEdit>(Control())) TUiImpl::EditTextEdited(E, KStr(Text));
    });
  }
  // The calendar is created without a parent, so Qt will not delete it along with this widget.
  ~TDateEditWidget() override { delete Calendar; }

  QCalendarWidget* Calendar = nullptr;

  QCalendarWidget* MakeCalendar() {
    if (Calendar) return Calendar;
    Calendar = new QCalendarWidget;
    // A Qt::Popup window closes by itself on a click outside it, without passing through
    // SetDroppedDown.
    Calendar->setWindowFlags(Qt::Popup);
    Calendar->setGridVisible(true);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    QObject::connect(Calendar, &QCalendarWidget::clicked, this, [this](QDate D) {
      auto* E = DynCast<TCustomDateEdit>(Control());
      if (!E) return;
      TDateTime Day = EncodeDate(D.year(), D.month(), D.day());
      // PickDate ends in EnterText, which can throw, and an exception must not run through Qt's
      // signal delivery.
      CallGuarded(E, [E, Day] { E->PickDate(Day); });
    });
    QObject::connect(Calendar, &QCalendarWidget::activated, Calendar, [this] { Calendar->hide(); });
    return Calendar;
  }
};

namespace {
TDateEditWidget* DateWidget(const TCustomDateEdit* E) {
  // The cast relies on CreatePeer making a TDateEditWidget; null means the control has no peer
  // yet.
  return E->Peer() ? static_cast<TDateEditWidget*>(E->Peer()) : nullptr;
}
}  // namespace

TClass TCustomDateEdit::StaticClass() {
  using D = TCustomDateEdit;
  static const TClassInfo Info = TClassBuilder<D>()
                                     .Property("AllowEmpty", &D::AllowEmpty, &D::SetAllowEmpty)
                                     .Default(1)
                                     .Unpublished()
                                     .Property("Date", &D::Date, &D::SetDate)
                                     .Unpublished()
                                     .Property("OnDateChange", &D::OnDateChange)
                                     .Unpublished()
                                     .Build();
  return &Info;
}

TClass TDateEdit::StaticClass() {
  // Publishes by name what the ancestors registered, among them the three properties that
  // TCustomDateEdit leaves unpublished.
  static const TClassInfo Info =
      TClassBuilder<TDateEdit>()
          .Publish({"AllowEmpty",   "AutoSelect",     "AutoSize",   "BorderStyle", "Color",
                    "Ctl3D",        "Date",           "DragCursor", "DragMode",    "Enabled",
                    "Font",         "ImeMode",        "ImeName",    "ParentColor", "ParentCtl3D",
                    "ParentFont",   "ParentShowHint", "PopupMenu",  "ReadOnly",    "ShowHint",
                    "TabOrder",     "TabStop",        "Visible",    "OnChange",    "OnClick",
                    "OnDateChange", "OnDblClick",     "OnDragDrop", "OnDragOver",  "OnEndDrag",
                    "OnEnter",      "OnExit",         "OnKeyDown",  "OnKeyPress",  "OnKeyUp",
                    "OnMouseDown",  "OnMouseMove",    "OnMouseUp",  "OnStartDrag"})
          .Build();
  return &Info;
}

TCustomDateEdit::TCustomDateEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  FControlStyle.Exclude(csSetCaption);
  FWidth = 113;
}

void TCustomDateEdit::SetDate(TDateTime Value) {
  // Cuts off the time of day: 45000.75 becomes 45000.
  FDate = TDateTime(double(int64_t(Value.Value)));
  // Even a value of 0 counts as a date here; only FHasDate tells it from no date. DateChange is
  // not called, so OnDateChange stays quiet when code sets the date.
  FHasDate = true;
  SetText(DateToStr(FDate));
}

void TCustomDateEdit::ClearDate() {
  FHasDate = false;
  FDate = TDateTime();
  SetText(String());
}

void TCustomDateEdit::EnterText() {
  String T = Text();
  // Blanks and tabs alone count as empty. With FAllowEmpty off such text goes on to the parser
  // below.
  bool Empty = T.find_first_not_of(" \t") == String::npos;
  TDateTime D;
  if (Empty && FAllowEmpty) {
    // There was no date before, so nothing changes and no event is raised.
    if (!FHasDate) return;
    FHasDate = false;
    FDate = TDateTime();
    TControlWatch Watch(this);
    SetText(String());  // OnChange
    if (!Watch.Gone()) DateChange();
    return;
  }
  // Throws before any field is assigned, which is what keeps the old date.
  if (!TryStrToDate(T, D, FDefaultYear))  // the date and the text stay
    throw EConvertError(Format(RtlMsg::InvalidDate, T));
  // Must be worked out before FDate is overwritten. The FHasDate test makes a first date count as
  // a change even if it equals the zero left in FDate.
  bool Differs = !FHasDate || D != FDate;
  FDate = D;
  FHasDate = true;
  TControlWatch Watch(this);
  // Runs for an unchanged date too, so a short entry such as "6/10" is rewritten in full form.
  SetText(DateToStr(D));  // OnChange
  if (Differs && !Watch.Gone()) DateChange();
}

void TCustomDateEdit::PickDate(TDateTime Value) {
  // The pop-up goes first, so handlers run with the calendar already closed. EnterText then reads
  // the text back, so whatever an OnChange handler put there is what gets entered.
  SetDroppedDown(false);
  TControlWatch Watch(this);
  SetText(DateToStr(Value));  // OnChange
  if (!Watch.Gone()) EnterText();
}

bool TCustomDateEdit::DroppedDown() const {
  TDateEditWidget* W = DateWidget(this);
  // Asks the window itself rather than a stored flag, since the pop-up can close on its own.
  return W && W->Calendar && W->Calendar->isVisible();
}

void TCustomDateEdit::SetDroppedDown(bool Value) {
  TDateEditWidget* W = DateWidget(this);
  // Past this line a false Value means the calendar is visible, so W->Calendar cannot be null in
  // the branch below.
  if (!W || Value == DroppedDown()) return;
  if (!Value) {
    W->Calendar->hide();
    return;
  }
  QCalendarWidget* C = W->MakeCalendar();
  TDateTime Shown;
  // The calendar opens on the typed text if it parses, even when not yet entered, else on the held
  // date, else on today. The :: is needed because the member Date hides the global function.
  if (!TryStrToDate(Text(), Shown, FDefaultYear)) Shown = FHasDate ? FDate : ::Date();
  C->setSelectedDate(ToQDate(Shown));
  C->setFont(ToQFont(Font()));
  // The size depends on the font, so this follows setFont.
  C->adjustSize();
  // The top left corner of the pop-up meets the bottom left corner of the box, in screen
  // coordinates.
  C->move(W->mapToGlobal(QPoint(0, W->height())));
  C->show();
}

void TCustomDateEdit::DateChange() {
  if (OnDateChange) OnDateChange(this);
}

void TCustomDateEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  TControlWatch Watch(this);
  TCustomEdit::KeyDown(Key, Shift);  // OnKeyDown, whose handler may free the box
  // A Key of 0 means that the handler has used up the key.
  if (Watch.Gone() || Key == 0 || InState(csDesigning)) return;
  if (Key == VK_RETURN) {
    // Cleared before EnterText, so the key stays consumed even when the text is refused with an
    // exception.
    Key = 0;
    EnterText();
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    SetText(FHasDate ? DateToStr(FDate) : String());
  } else if (Key == VK_DOWN && Shift.Contains(ssAlt)) {
    Key = 0;
    SetDroppedDown(true);
  }
}

void TCustomDateEdit::DoExit() {
  // Leaving the box enters what it holds; a text that is no date is told and stays to be mended.
  TControlWatch Watch(this);
  if (!InState(csDesigning) && !ReadOnly()) EnterText();
  // Not reached when EnterText throws, so the inherited exit handling waits for an exit with
  // acceptable text.
  if (!Watch.Gone()) TCustomEdit::DoExit();
}

TWidgetPeer* TCustomDateEdit::CreatePeer(TWidgetPeer* ParentPeer) {
  auto* W = new TDateEditWidget(this, ParentPeer->Widget());
  // Keeps the initial fill from being signalled as a change; it lasts until the return.
  const QSignalBlocker Block(W);
  W->setText(QStr(FText));
  return W;
}
