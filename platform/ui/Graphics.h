// Colours, fonts, brushes, pens and the canvas that controls paint with. A canvas draws only while
// its control paints (or into an image); outside that it still measures text in its font.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/classes/Classes.h"

// --- Geometry ---------------------------------------------------------------------------------
struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Left and Top inside, Right and Bottom just outside.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  bool operator==(const TRect&) const = default;
};
inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return {Left, Top, Right, Bottom};
}
inline TRect Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  return {Left, Top, Left + Width, Top + Height};
}
String RectToStr(const TRect& R);  // "(l, t, r, b)", for test messages

// --- Colours ----------------------------------------------------------------------------------
// 0x00BBGGRR, or a system colour (the high bit set, the low byte its index).
using TColor = int32_t;
inline constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                        clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                        clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                        clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
inline constexpr TColor clScrollBar = TColor(0x80000000), clBackground = TColor(0x80000001),
                        clActiveCaption = TColor(0x80000002), clInactiveCaption = TColor(0x80000003),
                        clMenu = TColor(0x80000004), clWindow = TColor(0x80000005),
                        clWindowFrame = TColor(0x80000006), clMenuText = TColor(0x80000007),
                        clWindowText = TColor(0x80000008), clCaptionText = TColor(0x80000009),
                        clActiveBorder = TColor(0x8000000A), clInactiveBorder = TColor(0x8000000B),
                        clAppWorkSpace = TColor(0x8000000C), clHighlight = TColor(0x8000000D),
                        clHighlightText = TColor(0x8000000E), clBtnFace = TColor(0x8000000F),
                        clBtnShadow = TColor(0x80000010), clGrayText = TColor(0x80000011),
                        clBtnText = TColor(0x80000012), clInactiveCaptionText = TColor(0x80000013),
                        clBtnHighlight = TColor(0x80000014), cl3DDkShadow = TColor(0x80000015),
                        cl3DLight = TColor(0x80000016), clInfoText = TColor(0x80000017),
                        clInfoBk = TColor(0x80000018);
// A system colour as the fixed RGB value this platform gives it; other colours unchanged.
TColor ColorToRGB(TColor Color);
// "TColor": an integer whose named values ("clWindow") stored forms write by name.
const TTypeInfo* ColorTypeInfo();

// --- Fonts ------------------------------------------------------------------------------------
using TFontCharset = uint8_t;
inline constexpr TFontCharset ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2,
                              SHIFTJIS_CHARSET = 128, OEM_CHARSET = 255;
const TTypeInfo* FontCharsetTypeInfo();  // "TFontCharset", named values by name
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
const TTypeInfo* TypeInfoFor(TypeTag<TFontPitch>);
const TTypeInfo* TypeInfoFor(TypeTag<TFontStyle>);

// The installed family that stands in for a font name stored in a form. The pixel layouts of the
// stored forms were made with two Japanese faces; the IPA faces keep their line heights, and the
// canvas narrows the proportional faces' half-width characters to the stored faces' width.
String MapFontName(const String& Name);

class TFont;
// The height of a line of text in Font (what a canvas's TextHeight answers for it).
int32_t FontLineHeight(const TFont* Font);

class TFont : public TPersistent {
  KIV_CLASS(TFont, TPersistent)
 public:
  TFont();
  void Assign(TPersistent* Source) override;

  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // Negative: the character height in pixels; positive: the cell height (with internal leading).
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t Value);
  const String& Name() const { return FName; }
  void SetName(const String& Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  // Points at 96 pixels an inch; Size and Height are two views of one value.
  int32_t Size() const;
  void SetSize(int32_t Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);

  // Raised after every change (the owning control repaints and tells its children).
  TNotifyEvent OnChange;

 private:
  void Changed();
  TFontCharset FCharset = DEFAULT_CHARSET;
  TColor FColor = clWindowText;
  int32_t FHeight = -12;
  String FName = "ＭＳ Ｐゴシック";
  TFontPitch FPitch = fpDefault;
  TFontStyles FStyle;
};

// --- Brushes and pens -------------------------------------------------------------------------
enum TBrushStyle : uint8_t { bsSolid, bsClear };
const TTypeInfo* TypeInfoFor(TypeTag<TBrushStyle>);

class TBrush : public TPersistent {
  KIV_CLASS(TBrush, TPersistent)
 public:
  TBrush() = default;
  void Assign(TPersistent* Source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  TNotifyEvent OnChange;

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
const TTypeInfo* TypeInfoFor(TypeTag<TPenStyle>);

class TPen : public TPersistent {
  KIV_CLASS(TPen, TPersistent)
 public:
  TPen() = default;
  void Assign(TPersistent* Source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TNotifyEvent OnChange;

 private:
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
};

// --- The canvas -------------------------------------------------------------------------------
// Flags of DrawText. Without tfSingleLine a line break starts a new line; without tfNoPrefix an
// ampersand underlines the next character ("&&" shows one ampersand).
enum TTextFormatFlag : uint8_t {
  tfLeft,
  tfRight,
  tfCenter,
  tfTop,
  tfVerticalCenter,
  tfBottom,
  tfSingleLine,
  tfWordBreak,
  tfExpandTabs,
  tfNoClip,
  tfNoPrefix,
  tfCalcRect
};
using TTextFormat = TSet<TTextFormatFlag>;

class TCanvasPainter;  // the painter the canvas draws with (internal)

class TCanvas : public TPersistent {
  KIV_CLASS(TCanvas, TPersistent)
 public:
  TCanvas();
  void Destroy() override;

  TFont* Font() const { return FFont; }
  TBrush* Brush() const { return FBrush; }
  TPen* Pen() const { return FPen; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }

  // Measures in the current font; an empty text is as high as a line.
  int32_t TextHeight(const String& Text) const;
  int32_t TextWidth(const String& Text) const;
  // Fills with the brush (nothing for bsClear).
  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);  // a one-pixel frame in the brush colour
  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);  // with the pen, the end point not drawn
  void Rectangle(const TRect& R);     // framed with the pen, filled with the brush
  // One line at X, Y (its top), the background filled with the brush unless bsClear.
  void TextOut(int32_t X, int32_t Y, const String& Text);
  // TextOut clipped to R.
  void TextRect(const TRect& R, int32_t X, int32_t Y, const String& Text);
  // Text laid out in R by Format; answers the height of the text. With tfCalcRect nothing is drawn
  // and R is set to the rectangle the text needs.
  int32_t DrawText(const String& Text, TRect& R, TTextFormat Format);
  TPoint PenPos() const { return FPenPos; }

  // The drawing state (clip, origin, pen position) kept and given back, in pairs; a Restore
  // without its Save does nothing. Font, brush and pen are the control's to set.
  void Save();
  void Restore();
  // Drawing from now on stays inside R as well as inside the clip so far.
  void IntersectClip(const TRect& R);
  // Shifts where (0, 0) is: what follows is drawn DX, DY further right and down.
  void MoveOrigin(int32_t DX, int32_t DY);
  // What follows is drawn Factor times as large (a page that takes more than the paper holds).
  void Zoom(double Factor);

  // Whether the canvas can draw now.
  bool Drawing() const { return FPainter != nullptr; }
  TCanvasPainter* Painter() const { return FPainter; }
  void SetPainter(TCanvasPainter* Painter) {
    FPainter = Painter;
    FSavedPenPos.clear();  // saves belong to one painting
  }

 private:
  TFont* FFont;
  TBrush* FBrush;
  TPen* FPen;
  TCanvasPainter* FPainter = nullptr;
  TPoint FPenPos;
  std::vector<TPoint> FSavedPenPos;
};

// Save on construction, Restore on leaving the scope: a painting step that ends in an error still
// leaves the canvas as it found it.
class TCanvasState {
 public:
  explicit TCanvasState(TCanvas* Canvas);
  ~TCanvasState();
  TCanvasState(const TCanvasState&) = delete;
  TCanvasState& operator=(const TCanvasState&) = delete;
  // The canvas was freed meanwhile (a handler freed its control): only the painter it drew with,
  // which outlives it, gets its state back.
  void Abandon();

 private:
  TCanvas* FCanvas;
  TCanvasPainter* FPainter;
};
