// The palette's pages and pictures.
#include "designer/Palette.h"

#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TreeView.h"

namespace {
// Builds a button for each registered component under a heading for its page, then shows, hides
// and stacks them for the open page or the search text. Rebuild creates the buttons in the order
// of GetPalettePages, and Layout walks the same pages again, pairing them with the buttons by
// position alone; a change of the registered pages therefore needs a Rebuild. Typing, resizing and
// opening a page only run Layout. Each button paints itself, with its bitmap or a picture chosen
// from its class's ancestry.
constexpr int32_t ItemHeight = 28;
constexpr int32_t HeadHeight = 24;

// The kind of control a class is, for the picture drawn when its package gave none.
enum TKind : uint8_t {
  kLabel,
  kEdit,
  kButton,
  kPanel,
  kSplitter,
  kTree,
  kGrid,
  kCheck,
  kCombo,
  kMemo,
  kControl,
  kComponent
};

// The first match wins, so the order matters: TControl stands after the specific kinds because it
// would take them too, and what is no control at all falls through to kComponent.
TKind KindOf(TClass C) {
  if (C->InheritsFrom(TCustomLabel::StaticClass())) return kLabel;
  if (C->InheritsFrom(TCustomComboBox::StaticClass())) return kCombo;
  if (C->InheritsFrom(TCustomEdit::StaticClass())) return kEdit;
  if (C->InheritsFrom(TButton::StaticClass())) return kButton;
  if (C->InheritsFrom(TSplitter::StaticClass())) return kSplitter;
  if (C->InheritsFrom(TCustomTreeView::StaticClass())) return kTree;
  if (C->InheritsFrom(TCustomGrid::StaticClass())) return kGrid;
  if (C->InheritsFrom(TCustomPanel::StaticClass())) return kPanel;
  if (C->InheritsFrom(TCustomCheckBox::StaticClass())) return kCheck;
  if (C->InheritsFrom(TCustomMemo::StaticClass())) return kMemo;
  if (C->InheritsFrom(TControl::StaticClass())) return kControl;
  return kComponent;
}

// TEdit becomes Edit; a lone T is kept, so the caption is never emptied by the cut.
String ShortName(const String& ClassName) {
  return ClassName.size() > 1 && (ClassName[0] == 'T' || ClassName[0] == 't') ? ClassName.substr(1)
                                                                              : ClassName;
}

// Leaves the brush in the Line colour, so a caller sets its own colour before it fills anything
// more.
void Box(TCanvas* C, TRect R, TColor Fill, TColor Line) {
  C->Brush()->SetColor(Fill);
  C->FillRect(R);
  C->Brush()->SetColor(Line);
  C->FrameRect(R);
}

// X, Y is the top left corner of a 24 by 24 cell. The brush starts as Ink for the kinds that fill
// without calling Box first.
void DrawKind(TCanvas* C, TKind K, int32_t X, int32_t Y) {
  const TColor Ink = TColor(0x00505050), Blue = TColor(0x00C07030), White = clWhite;
  C->Brush()->SetColor(Ink);
  switch (K) {
    case kLabel:
      // A capital A.
      for (int I = 0; I < 14; ++I) {
        // The legs part by a pixel each every second row: both start at X + 11 and end, at I = 13,
        // at X + 5 and X + 17.
        C->FillRect(Bounds(X + 11 - I / 2, Y + 5 + I, 2, 1));
        C->FillRect(Bounds(X + 11 + I / 2, Y + 5 + I, 2, 1));
      }
      C->FillRect(Bounds(X + 8, Y + 13, 8, 2));
      break;
    case kEdit:
      Box(C, Bounds(X + 1, Y + 7, 22, 11), White, Ink);
      C->Brush()->SetColor(Ink);
      C->FillRect(Bounds(X + 4, Y + 9, 1, 7));
      break;
    case kButton:
      Box(C, Bounds(X + 1, Y + 6, 22, 13), clBtnFace, Ink);
      C->Brush()->SetColor(White);
      C->FillRect(Bounds(X + 2, Y + 7, 20, 1));
      C->Brush()->SetColor(Ink);
      C->FillRect(Bounds(X + 7, Y + 12, 10, 2));
      break;
    case kPanel:
      Box(C, Bounds(X + 1, Y + 3, 22, 18), clBtnFace, Ink);
      Box(C, Bounds(X + 4, Y + 6, 16, 12), clBtnFace, TColor(0x00909090));
      break;
    case kSplitter:
      Box(C, Bounds(X + 1, Y + 3, 9, 18), White, Ink);
      Box(C, Bounds(X + 14, Y + 3, 9, 18), White, Ink);
      C->Brush()->SetColor(Blue);
      C->FillRect(Bounds(X + 11, Y + 3, 2, 18));
      break;
    case kTree:
      C->FillRect(Bounds(X + 3, Y + 3, 6, 4));
      C->FillRect(Bounds(X + 5, Y + 7, 1, 12));
      C->FillRect(Bounds(X + 5, Y + 11, 5, 1));
      C->FillRect(Bounds(X + 5, Y + 18, 5, 1));
      C->FillRect(Bounds(X + 11, Y + 9, 10, 4));
      C->FillRect(Bounds(X + 11, Y + 16, 10, 4));
      break;
    case kGrid:
      Box(C, Bounds(X + 1, Y + 3, 22, 18), White, Ink);
      C->Brush()->SetColor(Ink);
      // The column lines fall at X + 8 and X + 15, the row lines at Y + 9 and Y + 15.
      for (int I = 1; I < 3; ++I) C->FillRect(Bounds(X + 1 + I * 7, Y + 3, 1, 18));
      for (int I = 1; I < 3; ++I) C->FillRect(Bounds(X + 1, Y + 3 + I * 6, 22, 1));
      C->Brush()->SetColor(TColor(0x00D0D0D0));
      // Drawn after the lines, so the heading band covers the column lines from Y + 4 to Y + 8,
      // just above the first row line.
      C->FillRect(Bounds(X + 2, Y + 4, 20, 5));
      break;
    case kCheck:
      Box(C, Bounds(X + 2, Y + 6, 12, 12), White, Ink);
      C->Brush()->SetColor(Ink);
      for (int I = 0; I < 4; ++I) C->FillRect(Bounds(X + 4 + I, Y + 11 + I, 2, 2));
      // The long stroke of the tick rises from Y + 13 to Y + 9, after the short one has gone down
      // to Y + 14.
      for (int I = 0; I < 5; ++I) C->FillRect(Bounds(X + 8 + I, Y + 13 - I * 1, 2, 2));
      C->FillRect(Bounds(X + 16, Y + 11, 7, 2));
      break;
    case kCombo:
      Box(C, Bounds(X + 1, Y + 7, 22, 11), White, Ink);
      C->Brush()->SetColor(clBtnFace);
      C->FillRect(Bounds(X + 15, Y + 8, 7, 9));
      C->Brush()->SetColor(Ink);
      // Rows of 5, 3 and 1 pixels make the arrow pointing down.
      for (int I = 0; I < 3; ++I) C->FillRect(Bounds(X + 16 + I, Y + 11 + I, 5 - 2 * I, 1));
      break;
    case kMemo:
      Box(C, Bounds(X + 2, Y + 2, 20, 20), White, Ink);
      C->Brush()->SetColor(Ink);
      for (int I = 0; I < 4; ++I) C->FillRect(Bounds(X + 5, Y + 6 + I * 4, I == 3 ? 8 : 14, 1));
      break;
    case kControl:
      Box(C, Bounds(X + 1, Y + 3, 22, 18), White, Ink);
      C->Brush()->SetColor(Blue);
      C->FillRect(Bounds(X + 2, Y + 4, 20, 4));
      break;
    case kComponent:
      // What has no place on a form: a box with a gear-like dot.
      Box(C, Bounds(X + 3, Y + 3, 18, 18), TColor(0x00F0E8E0), Ink);
      C->Brush()->SetColor(Blue);
      C->FillRect(Bounds(X + 8, Y + 8, 8, 8));
      break;
  }
}
}  // namespace

TPaletteButton::TPaletteButton(TComponent* AOwner, const TPaletteItem& Item, const String& Page)
    : TCustomControl(AOwner), FItem(Item) {
  // The answer decides which branch Paint takes; FImage is read only when it is true.
  FHasImage = FindPaletteBitmap(Item, FImage);
  SetHint(Item.Class->ClassName + " (" + Page + ")");
  SetParentFont(false);
  Font()->SetHeight(-13);
  SetShowHint(true);
  SetBounds(0, 0, 160, ItemHeight);
  FControlStyle.Include(csClickEvents);
}

void TPaletteButton::SetPicked(bool Value) {
  if (FPicked == Value) return;
  FPicked = Value;
  Invalidate();
}

void TPaletteButton::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(FPicked ? clHighlight : clBtnFace);
  C->FillRect(ClientRect());
  // The picture cell is 24 pixels high; in a row of 28 it starts at 2.
  int32_t X0 = 4, Y0 = (Height() - 24) / 2;
  if (FHasImage) {
    // Centres the bitmap in the cell: one 16 pixels wide and high starts at X 8 and, in a row of
    // 28, at Y 6.
    X0 += (24 - FImage.Width) / 2;
    int32_t Y1 = (Height() - FImage.Height) / 2;
    for (int Y = 0; Y < FImage.Height; ++Y)
      for (int X = 0; X < FImage.Width; ++X) {
        uint32_t P = FImage.Pixel(X, Y);
        // 0xAARRGGBB to the canvas's 0x00BBGGRR.
        C->Brush()->SetColor(TColor((P >> 16 & 0xFF) | (P & 0xFF00) | (P & 0xFF) << 16));
        C->FillRect(Bounds(X0 + X, Y1 + Y, 1, 1));
      }
  } else {
    DrawKind(C, KindOf(FItem.Class), X0, Y0);
  }
  // Drawing the picture left the brush in some other colour; it is set back to the row's
  // background before the text is drawn.
  C->Brush()->SetColor(FPicked ? clHighlight : clBtnFace);
  C->SetFont(Font());
  C->Font()->SetColor(FPicked ? clHighlightText : clBtnText);
  TRect R = ClientRect();
  // The name starts 6 pixels after the picture cell, which spans 4 to 28.
  R.Left = 34;
  C->TextRect(R, 34, (Height() - C->TextHeight("A")) / 2, ShortName(FItem.Class->ClassName));
}

TPaletteView::TPaletteView(TComponent* AOwner) : TPanel(AOwner) {
  SetBevelOuter(bvNone);
  FSearch = new TEdit(this);
  FSearch->SetParent(this);
  FSearch->SetBounds(0, 0, 180, 24);
  FSearch->SetAlign(alTop);
  FSearch->SetHint("部品を探す (名前の一部)");
  FSearch->SetShowHint(true);
  FSearch->OnChange = [this](TObject*) { Layout(); };
  FBody = new TPanel(this);
  FBody->SetParent(this);
  FBody->SetBevelOuter(bvNone);
  FBody->SetAlign(alClient);
  FBody->OnResize = [this](TObject*) { Layout(); };
}

void TPaletteView::Rebuild() {
  // The buttons belong to the view's Owner, not to the view, so they are destroyed here by hand
  // before the lists are cleared.
  for (TButton* B : FPageButtons) B->Destroy();
  for (TPaletteButton* B : FButtons) B->Destroy();
  FPageButtons.clear();
  FButtons.clear();
  auto Pages = GetPalettePages();
  for (const TPalettePage& P : Pages) {
    auto* B = new TButton(Owner());
    B->SetParent(FBody);
    B->SetCaption(P.Name);
    // The handler keeps its own copy of the name, as Pages ends with this call.
    String Name = P.Name;
    B->OnClick = [this, Name](TObject*) { ShowPage(Name); };
    FPageButtons.push_back(B);
    for (const TPaletteItem& I : P.Items) {
      auto* Item = new TPaletteButton(Owner(), I, P.Name);
      Item->SetParent(FBody);
      Item->OnClick = [this, Item](TObject*) {
        // OnPick is looked up at the click, so it may be set or changed after the buttons are
        // made.
        if (OnPick) OnPick(Item);
      };
      FButtons.push_back(Item);
    }
  }
  // The open page stays open if it is still registered; otherwise the first one opens, or none
  // when there are no pages.
  bool Known = false;
  for (const TPalettePage& P : Pages) Known = Known || P.Name == FPage;
  if (!Known) FPage = Pages.empty() ? String() : Pages.front().Name;
  Layout();
}

void TPaletteView::ShowPage(const String& Page) {
  FPage = Page;
  // A search overrides the open page, so its text must go before the page can be seen.
  if (!FSearch->Text().empty())
    FSearch->SetText("");  // lays out
  else
    Layout();
}

void TPaletteView::SetSearchText(const String& Text) {
  FSearch->SetText(Text);
}

void TPaletteView::SetPicked(TClass Class) {
  FPicked = Class;
  // A null Class clears every mark.
  for (TPaletteButton* B : FButtons) B->SetPicked(Class && B->Item().Class == Class);
}

// With the first page open and holding three items, its heading is at 0, the items at 24, 52 and
// 80, and the next heading at 108.
void TPaletteView::Layout() {
  String Find = UpperCase(Trim(FSearch->Text()));
  int32_t W = std::max<int32_t>(FBody->ClientWidth(), 60), Y = 0;
  size_t Item = 0;
  auto Pages = GetPalettePages();
  for (size_t P = 0; P < Pages.size() && P < FPageButtons.size(); ++P) {
    std::vector<TPaletteButton*> Shown;
    // Item runs on across the pages and counts hidden buttons too; skipping one would pair the
    // later buttons with the wrong page.
    for (size_t K = 0; K < Pages[P].Items.size() && Item < FButtons.size(); ++K, ++Item) {
      TPaletteButton* B = FButtons[Item];
      // The search looks in the full class name, T included, without regard to case or outer
      // spaces.
      bool On = Find.empty() ? Pages[P].Name == FPage
                             : UpperCase(B->Item().Class->ClassName).find(Find) != String::npos;
      B->SetVisible(On);
      if (On) Shown.push_back(B);
    }
    TButton* Head = FPageButtons[P];
    // Without a search every heading stays, so that closed pages can be opened; during one, only
    // pages with a hit keep theirs.
    bool HeadOn = Find.empty() || !Shown.empty();
    Head->SetVisible(HeadOn);
    if (HeadOn) {
      Head->SetCaption((Shown.empty() ? "▸ " : "▾ ") + Pages[P].Name);
      Head->SetBounds(0, Y, W, HeadHeight);
      Y += HeadHeight;
    }
    for (TPaletteButton* B : Shown) {
      B->SetBounds(0, Y, W, ItemHeight);
      Y += ItemHeight;
    }
  }
}

TPaletteButton* TPaletteView::Button(const String& ClassName) const {
  // A component on a closed page is not found: its page must be shown first, or a search must
  // match it.
  for (TPaletteButton* B : FButtons)
    if (B->Visible() && SameText(B->Item().Class->ClassName, ClassName)) return B;
  return nullptr;
}

TButton* TPaletteView::PageButton(const String& Page) const {
  auto Pages = GetPalettePages();
  for (size_t P = 0; P < Pages.size() && P < FPageButtons.size(); ++P)
    if (Pages[P].Name == Page) return FPageButtons[P];
  return nullptr;
}
