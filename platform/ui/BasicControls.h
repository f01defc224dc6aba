// The basic controls: label, edit, button, panel and splitter. Each base class (TCustomLabel,
// TCustomEdit, TCustomPanel) describes its properties without publishing them; TLabel, TEdit and
// TPanel publish them, and so can a derived control, in its own order.
#pragma once

#include "platform/ui/Forms.h"

// --- Label ------------------------------------------------------------------------------------
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
const TTypeInfo* TypeInfoFor(TypeTag<TTextLayout>);

// A window-less control that paints one caption.
class TCustomLabel : public TGraphicControl {
  KIV_CLASS(TCustomLabel, TGraphicControl)
 public:
  explicit TCustomLabel(TComponent* AOwner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // Fits the bounds to the caption after each change of the caption or the font.
  bool AutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool Value);
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  // An ampersand underlines the next character ("&&" shows one); off, it shows as itself.
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  // The parent shows through instead of the label's colour.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  void Loaded() override;

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void TextChanged() override;
  void FontChanged() override;
  // The rectangle the caption needs (tfCalcRect) or the caption drawn into Rect.
  virtual void DoDrawText(TRect& Rect, TTextFormat Flags);
  virtual void AdjustBounds();
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;

 private:
  TTextFormat TextFlags() const;
  TWinControl* FFocusControl = nullptr;
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FAutoSize = true;
  bool FShowAccelChar = true;
  bool FTransparent = false;
  bool FWordWrap = false;
};

class TLabel : public TCustomLabel {
  KIV_CLASS(TLabel, TCustomLabel)
 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// --- Edit -------------------------------------------------------------------------------------
enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };
const TTypeInfo* TypeInfoFor(TypeTag<TEditCharCase>);

// A single-line edit box.
class TCustomEdit : public TWinControl {
  KIV_CLASS(TCustomEdit, TWinControl)
 public:
  explicit TCustomEdit(TComponent* AOwner);

  // Selects the whole text when the edit is entered with the tab key.
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  // Keeps the height at the font's line height and the border.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value) { FHideSelection = Value; }
  // Characters the user may type (0: no limit); text set in code is not cut.
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value);
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool Value) { FOEMConvert = Value; }
  // Shown in place of each character (0: the text itself).
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  // Setting a different text is a change: Change runs when the edit has its window.
  void SetText(const String& Value) override;
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  int32_t SelStart() const;
  int32_t SelLength() const;
  void SetSelStart(int32_t Value);
  void SetSelLength(int32_t Value);
  String SelText() const;
  void SelectAll();
  void Clear() { SetText(String()); }

  void Loaded() override;

  TNotifyEvent OnChange;

 protected:
  // The change hook: called for every change of the text once the window exists (typing, paste,
  // cut, a text set in code), never before. Raises OnChange.
  virtual void Change();
  void FontChanged() override;
  void Ctl3DChanged() override;
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;
  void UpdatePeer() override;
  void DoEnter() override;
  void AdjustHeight();

 private:
  friend struct TUiImpl;
  void TextEdited(const String& Value);
  int32_t FSelStart = 0;
  int32_t FSelLength = 0;
  int32_t FMaxLength = 0;
  TBorderStyle FBorderStyle = bsSingle;
  TEditCharCase FCharCase = ecNormal;
  char FPasswordChar = 0;
  bool FAutoSelect = true;
  bool FAutoSize = true;
  bool FHideSelection = true;
  bool FOEMConvert = false;
  bool FReadOnly = false;
  bool FModified = false;
};

class TEdit : public TCustomEdit {
  KIV_CLASS(TEdit, TCustomEdit)
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// --- Button -----------------------------------------------------------------------------------
class TButton : public TWinControl {
  KIV_CLASS(TButton, TWinControl)
 public:
  explicit TButton(TComponent* AOwner);

  // Pressed by Escape anywhere in its form.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  // Pressed by Enter anywhere in its form.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  // Given to the form when pressed: a modal form then closes with it.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

  // Sets the form's modal result, then raises OnClick.
  void Click() override;

 protected:
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;
  void UpdatePeer() override;
  void TextChanged() override;

 private:
  TModalResult FModalResult = mrNone;
  bool FCancel = false;
  bool FDefault = false;
};

// --- Panel ------------------------------------------------------------------------------------
enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
const TTypeInfo* TypeInfoFor(TypeTag<TBevelCut>);

class TCustomPanel : public TCustomControl {
  KIV_CLASS(TCustomPanel, TCustomControl)
 public:
  explicit TCustomPanel(TComponent* AOwner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int32_t BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int32_t Value);
  int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int32_t Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool Value) { FFullRepaint = Value; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool Value) { FLocked = Value; }

  TNotifyEvent OnResize;

 protected:
  // Takes the border and the bevels off the area the aligned controls share.
  void AdjustClientRect(TRect& Rect) const override;
  void Paint() override;
  void Resize() override;
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;

 private:
  void Changed();
  int32_t FBevelWidth = 1;
  int32_t FBorderWidth = 0;
  TAlignment FAlignment = taCenter;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  TBorderStyle FBorderStyle = bsNone;
  bool FFullRepaint = true;
  bool FLocked = false;
};

class TPanel : public TCustomPanel {
  KIV_CLASS(TPanel, TCustomPanel)
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// Draws a bevel of Width pixels just inside Rect and takes it off Rect.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width);

// --- Splitter ---------------------------------------------------------------------------------
enum TResizeStyle : uint8_t { rsNone, rsLine, rsUpdate, rsPattern };
const TTypeInfo* TypeInfoFor(TypeTag<TResizeStyle>);
using TCanResizeEvent = TEvent<TObject*, int32_t& /*NewSize*/, bool& /*Accept*/>;

// A bar between two aligned controls: dragging it resizes the control on its aligned side.
class TSplitter : public TGraphicControl {
  KIV_CLASS(TSplitter, TGraphicControl)
 public:
  explicit TSplitter(TComponent* AOwner);

  bool AutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool Value) { FAutoSnap = Value; }
  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool Value);
  // The smallest size the resized control and the rest of the parent may get.
  int32_t MinSize() const { return FMinSize; }
  void SetMinSize(int32_t Value) { FMinSize = std::max<int32_t>(1, Value); }
  TResizeStyle ResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle Value) { FResizeStyle = Value; }

  // The control the splitter resizes now (null when none stands next to it).
  TControl* ResizeControl() const;

  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  TControl* FDragged = nullptr;
  int32_t FDownPos = 0;
  int32_t FStartSize = 0;
  int32_t FMinSize = 30;
  TResizeStyle FResizeStyle = rsPattern;
  bool FAutoSnap = true;
  bool FBeveled = true;
};
