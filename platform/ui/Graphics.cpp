// Colours, fonts, brushes, pens and the canvas, drawn with the toolkit's painter.
#include "platform/ui/Graphics.h"

#include <QtCore/QtMath>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/ui/UiInternal.h"

String RectToStr(const TRect& R) {
  return Format("(%d, %d, %d, %d)", R.Left, R.Top, R.Right, R.Bottom);
}

// --- Colours ----------------------------------------------------------------------------------
TColor ColorToRGB(TColor Color) {
  // A colour of zero or more needs no lookup, so the table below is reached only by negative
  // values.
  if (Color >= 0) return Color & 0xFFFFFF;
  // The classic desktop scheme: stored forms were laid out against it.
  static const TColor System[] = {
      0xC8C8C8,  // scroll bar
      0x808000,  // background
      0x800000,  // active caption
      0x808080,  // inactive caption
      0xC0C0C0,  // menu
      0xFFFFFF,  // window
      0x000000,  // window frame
      0x000000,  // menu text
      0x000000,  // window text
      0xFFFFFF,  // caption text
      0xC0C0C0,  // active border
      0xC0C0C0,  // inactive border
      0x808080,  // application work space
      0x800000,  // highlight
      0xFFFFFF,  // highlight text
      0xC0C0C0,  // button face
      0x808080,  // button shadow
      0x808080,  // grey text
      0x000000,  // button text
      0xC0C0C0,  // inactive caption text
      0xFFFFFF,  // button highlight
      0x000000,  // 3D dark shadow
      0xDFDFDF,  // 3D light
      0x000000,  // info text
      0xE1FFFF,  // info background
  };
  // The low byte of a system colour is its place in the table, so the order of the entries
  // matters. 0x8000000F gives index 15, the button face, 0xC0C0C0. An index past the 25 entries
  // gives black instead of reading beyond the table.
  unsigned Index = unsigned(Color) & 0xFF;
  return Index < std::size(System) ? System[Index] : 0;
}

QColor ToQColor(TColor Color) {
  TColor RGB = ColorToRGB(Color);
  // Red is taken from the low byte, so 0x800000 comes out as a dark blue with red 0, green 0 and
  // blue 128.
  return QColor(RGB & 0xFF, (RGB >> 8) & 0xFF, (RGB >> 16) & 0xFF);
}

const TTypeInfo* ColorTypeInfo() {
  // The table is built at the first call and kept until the program ends, so the pointer handed
  // out stays good and later calls give the same one.
  static const TTypeInfo Info = IntegerTypeInfo("TColor", otSLong, INT32_MIN, INT32_MAX,
                                                {{clBlack, "clBlack"},
                                                 {clMaroon, "clMaroon"},
                                                 {clGreen, "clGreen"},
                                                 {clOlive, "clOlive"},
                                                 {clNavy, "clNavy"},
                                                 {clPurple, "clPurple"},
                                                 {clTeal, "clTeal"},
                                                 {clGray, "clGray"},
                                                 {clSilver, "clSilver"},
                                                 {clRed, "clRed"},
                                                 {clLime, "clLime"},
                                                 {clYellow, "clYellow"},
                                                 {clBlue, "clBlue"},
                                                 {clFuchsia, "clFuchsia"},
                                                 {clAqua, "clAqua"},
                                                 {clWhite, "clWhite"},
                                                 {clNone, "clNone"},
                                                 {clDefault, "clDefault"},
                                                 {clScrollBar, "clScrollBar"},
                                                 {clBackground, "clBackground"},
                                                 {clActiveCaption, "clActiveCaption"},
                                                 {clInactiveCaption, "clInactiveCaption"},
                                                 {clMenu, "clMenu"},
                                                 {clWindow, "clWindow"},
                                                 {clWindowFrame, "clWindowFrame"},
                                                 {clMenuText, "clMenuText"},
                                                 {clWindowText, "clWindowText"},
                                                 {clCaptionText, "clCaptionText"},
                                                 {clActiveBorder, "clActiveBorder"},
                                                 {clInactiveBorder, "clInactiveBorder"},
                                                 {clAppWorkSpace, "clAppWorkSpace"},
                                                 {clHighlight, "clHighlight"},
                                                 {clHighlightText, "clHighlightText"},
                                                 {clBtnFace, "clBtnFace"},
                                                 {clBtnShadow, "clBtnShadow"},
                                                 {clGrayText, "clGrayText"},
                                                 {clBtnText, "clBtnText"},
                                                 {clInactiveCaptionText, "clInactiveCaptionText"},
                                                 {clBtnHighlight, "clBtnHighlight"},
                                                 {cl3DDkShadow, "cl3DDkShadow"},
                                                 {cl3DLight, "cl3DLight"},
                                                 {clInfoText, "clInfoText"},
                                                 {clInfoBk, "clInfoBk"}});
  return &Info;
}

// --- Fonts ------------------------------------------------------------------------------------
const TTypeInfo* FontCharsetTypeInfo() {
  static const TTypeInfo Info = IntegerTypeInfo("TFontCharset", otUByte, 0, 255,
                                                {{ANSI_CHARSET, "ANSI_CHARSET"},
                                                 {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
                                                 {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
                                                 {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
                                                 {OEM_CHARSET, "OEM_CHARSET"}});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TFontPitch>) {
  static const TTypeInfo Info = EnumTypeInfo("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TFontStyle>) {
  static const TTypeInfo Info =
      EnumTypeInfo("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
  return &Info;
}

namespace {
// The installed faces that stand in for the stored ones. The stored faces' half-width characters
// are narrower than the proportional IPA faces' (whose digits are 0.63 em): there the half-width
// characters are drawn narrowed, so that a digit is HalfDigitEm wide, a little under half an em
// as the stored face draws it at a pixel size, and a date of 15-pixel digits keeps to the 73-pixel
// column it was laid out in. The fixed-pitch faces already draw them at half an em.
struct TFaceMap {
  // The stored name is what forms ask for, the installed one what the toolkit is given. FindFace
  // accepts either.
  const char* Stored;
  const char* Installed;
  double HalfDigitEm;  // 0: drawn as the face has them
};
constexpr TFaceMap FaceMap[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic", 0.47},
    {"ＭＳ ゴシック", "IPAGothic", 0},
    {"ＭＳ Ｐ明朝", "IPAPMincho", 0.47},
    {"ＭＳ 明朝", "IPAMincho", 0},
};
// Matching the installed name too means that a font set directly to the substitute face gets the
// same narrowing as one that came by its stored name. Null means the face is not in the table.
const TFaceMap* FindFace(const String& Name) {
  for (const auto& M : FaceMap)
    if (Name == M.Stored || Name == M.Installed) return &M;
  return nullptr;
}
}  // namespace

// A name outside the table passes through unchanged, and so does a name that is already the
// installed one.
String MapFontName(const String& Name) {
  const TFaceMap* M = FindFace(Name);
  return M && Name == M->Stored ? String(M->Installed) : Name;
}

// The sign of Height chooses how the size is read: below zero it is the character height in
// pixels, above zero the height of the whole cell. At zero no size is set and the toolkit's
// default stays.
QFont ToQFont(const TFont* Font) {
  QFont F;
  // The second family is the fallback for when the first is not installed or lacks a character.
  F.setFamilies({QStr(MapFontName(Font->Name())), QStringLiteral("IPAPGothic")});
  F.setStyleStrategy(QFont::PreferAntialias);
  F.setHintingPreference(QFont::PreferFullHinting);
  int32_t H = Font->Height();
  if (H < 0) {
    F.setPixelSize(-H);
  } else if (H > 0) {
    // A cell height: the character height is what is left without the internal leading.
    F.setPixelSize(H);
    // The font is first measured at H pixels, then scaled so that its cell comes out H high. With
    // H 20 and a measured cell of 25 the size becomes 400 / 25 = 16. A cell of zero skips the
    // division, and the result is kept at 1 or more because a pixel size must be positive.
    QFontMetrics M(F);
    int Cell = M.ascent() + M.descent();
    if (Cell > 0) F.setPixelSize(std::max(1, int(std::lround(double(H) * H / Cell))));
  }
  TFontStyles S = Font->Style();
  F.setBold(S.Contains(fsBold));
  F.setItalic(S.Contains(fsItalic));
  F.setUnderline(S.Contains(fsUnderline));
  F.setStrikeOut(S.Contains(fsStrikeOut));
  if (Font->Pitch() == fpFixed) F.setFixedPitch(true);
  return F;
}

// Size is only another view of Height, so it is not stored. Going through it can lose a pixel: a
// Height of -14 reads as Size 11, and setting Size 11 gives a Height of -15.
TClass TFont::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFont>()
                                     .Property("Charset", &TFont::Charset, &TFont::SetCharset)
                                     .Type(FontCharsetTypeInfo())
                                     .Default(DEFAULT_CHARSET)
                                     .Property("Color", &TFont::Color, &TFont::SetColor)
                                     .Type(ColorTypeInfo())
                                     .Property("Height", &TFont::Height, &TFont::SetHeight)
                                     .Property("Name", &TFont::Name, &TFont::SetName)
                                     .Property("Pitch", &TFont::Pitch, &TFont::SetPitch)
                                     .Default(fpDefault)
                                     .Property("Size", &TFont::Size, &TFont::SetSize)
                                     .Stored(false)
                                     .Property("Style", &TFont::Style, &TFont::SetStyle)
                                     .Build();
  return &Info;
}

TFont::TFont() = default;

// The fields are copied directly and not through the setters, so listeners hear of one change
// after the whole font is in place, not of several with the font half copied. Assigning a font to
// itself does nothing, and a source that is no font is left to the base class.
void TFont::Assign(TPersistent* Source) {
  auto* F = DynCast<TFont>(Source);
  if (!F) return TPersistent::Assign(Source);
  if (F == this) return;
  FCharset = F->FCharset;
  FColor = F->FColor;
  FHeight = F->FHeight;
  FName = F->FName;
  FPitch = F->FPitch;
  FStyle = F->FStyle;
  Changed();
}
// OnChange is optional. The setters call this only after a value has really changed, so setting
// the same value again causes no notification.
void TFont::Changed() {
  if (OnChange) OnChange(this);
}
void TFont::SetCharset(TFontCharset Value) {
  if (FCharset == Value) return;
  FCharset = Value;
  Changed();
}
void TFont::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
}
void TFont::SetHeight(int32_t Value) {
  if (FHeight == Value) return;
  FHeight = Value;
  Changed();
}
void TFont::SetName(const String& Value) {
  // An empty name is ignored and the font keeps the face it had.
  if (FName == Value || Value.empty()) return;
  FName = Value;
  Changed();
}
void TFont::SetPitch(TFontPitch Value) {
  if (FPitch == Value) return;
  FPitch = Value;
  Changed();
}
int32_t TFont::Size() const {
  // Points are 1/72 inch and pixels are taken as 1/96 inch. The sign flips, so a Height of -16 is
  // Size 12, while a positive cell height reads as a negative size.
  return -int32_t(std::lround(FHeight * 72.0 / 96.0));
}
void TFont::SetSize(int32_t Value) {
  // Size 9 becomes a Height of -12. Change notification and the test for an equal value are left
  // to SetHeight.
  SetHeight(-int32_t(std::lround(Value * 96.0 / 72.0)));
}
void TFont::SetStyle(TFontStyles Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}

// --- Brushes and pens -------------------------------------------------------------------------
const TTypeInfo* TypeInfoFor(TypeTag<TBrushStyle>) {
  static const TTypeInfo Info = EnumTypeInfo("TBrushStyle", {"bsSolid", "bsClear"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TPenStyle>) {
  static const TTypeInfo Info =
      EnumTypeInfo("TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"});
  return &Info;
}

// Setting Color makes the brush solid, so Color has to be set before Style if a clear brush is to
// stay clear.
TClass TBrush::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TBrush>()
                                     .Property("Color", &TBrush::Color, &TBrush::SetColor)
                                     .Type(ColorTypeInfo())
                                     .Default(clWhite)
                                     .Property("Style", &TBrush::Style, &TBrush::SetStyle)
                                     .Default(bsSolid)
                                     .Build();
  return &Info;
}
// The fields are copied directly because SetColor would turn a clear brush solid.
void TBrush::Assign(TPersistent* Source) {
  auto* B = DynCast<TBrush>(Source);
  if (!B) return TPersistent::Assign(Source);
  FColor = B->FColor;
  FStyle = B->FStyle;
  if (OnChange) OnChange(this);
}
void TBrush::SetColor(TColor Value) {
  // An equal colour is no reason to stop when the brush is clear, since setting it still changes
  // the style to solid.
  if (FColor == Value && FStyle == bsSolid) return;
  FColor = Value;
  FStyle = bsSolid;  // a colour is always a solid brush
  if (OnChange) OnChange(this);
}
void TBrush::SetStyle(TBrushStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  if (OnChange) OnChange(this);
}

TClass TPen::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TPen>()
                                     .Property("Color", &TPen::Color, &TPen::SetColor)
                                     .Type(ColorTypeInfo())
                                     .Default(clBlack)
                                     .Property("Style", &TPen::Style, &TPen::SetStyle)
                                     .Default(psSolid)
                                     .Property("Width", &TPen::Width, &TPen::SetWidth)
                                     .Default(1)
                                     .Build();
  return &Info;
}
void TPen::Assign(TPersistent* Source) {
  auto* P = DynCast<TPen>(Source);
  if (!P) return TPersistent::Assign(Source);
  FColor = P->FColor;
  FWidth = P->FWidth;
  FStyle = P->FStyle;
  if (OnChange) OnChange(this);
}
void TPen::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  if (OnChange) OnChange(this);
}
void TPen::SetWidth(int32_t Value) {
  // A negative width is ignored. Zero is kept as given, and ToQPen draws it one pixel wide.
  if (FWidth == Value || Value < 0) return;
  FWidth = Value;
  if (OnChange) OnChange(this);
}
void TPen::SetStyle(TPenStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  if (OnChange) OnChange(this);
}

// --- The canvas -------------------------------------------------------------------------------
TClass TCanvas::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TCanvas>().Build();
  return &Info;
}

// The canvas owns these three objects from here until Destroy frees them. Callers change them in
// place.
TCanvas::TCanvas() : FFont(new TFont), FBrush(new TBrush), FPen(new TPen) {}

// The owned objects go first and the base class's Destroy comes last, after which no member may be
// used.
void TCanvas::Destroy() {
  FFont->Free();
  FBrush->Free();
  FPen->Free();
  TPersistent::Destroy();
}

namespace {
// Half-width: what the stored faces draw at half an em (ASCII and Latin-1).
bool IsHalfWidth(QChar C) {
  // Half-width katakana lie far above this limit, so they are drawn in the unnarrowed font
  // together with the full-width characters.
  return C.unicode() < 0x100;
}

// The stretch that narrows F's half-width characters to the face's digit width (100: none).
int HalfWidthStretch(const TFont* Font, const QFont& F) {
  const TFaceMap* Face = FindFace(Font->Name());
  // Faces outside the table, faces with no digit width given and fonts without a pixel size are
  // left as they are.
  if (!Face || Face->HalfDigitEm <= 0 || F.pixelSize() <= 0) return 100;
  // The search measures a font up to fifty times, so results are kept by what the width depends on
  // here: family, pixel size, bold and italic. The map has no lock, so text has to be measured
  // from one thread.
  static std::map<std::tuple<QString, int, bool, bool>, int> Known;
  auto Key = std::make_tuple(F.families().value(0), F.pixelSize(), F.bold(), F.italic());
  if (auto It = Known.find(Key); It != Known.end()) return It->second;
  // At 15 pixels the target is 0.47 * 15 + 0.01 = 7.06. A digit of 0.63 em is about 9.45 wide
  // there, so the search ends at a stretch of roughly 74. The added hundredth absorbs rounding in
  // the measured width.
  const double Target = Face->HalfDigitEm * F.pixelSize() + 0.01;
  int Stretch = 100;
  QFont N = F;
  // Fifty percent is the floor: if the digit is still too wide at 51, 50 is used without a further
  // test.
  while (Stretch > 50) {
    N.setStretch(Stretch);
    if (QFontMetricsF(N).horizontalAdvance(QLatin1Char('0')) <= Target) break;
    --Stretch;
  }
  return Known[Key] = Stretch;
}

// The face text is measured and drawn in: the font, and the same narrowed for the runs of
// half-width characters where the face stands in for a narrower one. Widths add up the runs.
class TTextFace {
 public:
  // EnsureToolkit stands in the first initializer because fonts and metrics need the toolkit's
  // application object to exist before they are made.
  explicit TTextFace(const TFont* Font)
      : FFont((EnsureToolkit(), ToQFont(Font))), FHalf(FFont), FMetrics(FFont), FHalfMetrics(FHalf) {
    int Stretch = HalfWidthStretch(Font, FFont);
    if (Stretch != 100) {
      FHalf.setStretch(Stretch);
      // Metrics describe the font as it was when they were made, so they are taken again after the
      // stretch is set.
      FHalfMetrics = QFontMetricsF(FHalf);
      FNarrow = true;
    }
  }
  const QFont& Font() const { return FFont; }
  const QFontMetricsF& Metrics() const { return FMetrics; }
  // A fraction rounds up so that the last glyph has room, 20.3 giving 21. The small subtraction
  // keeps a sum such as 20.0001, off only by floating point, from becoming 21.
  int Width(const QString& S) const { return qCeil(Advance(S) - 0.001); }
  // The average comes from the half-width metrics, so it follows the narrowing where there is one.
  int AverageCharWidth() const { return qRound(FHalfMetrics.averageCharWidth()); }
  // Draws S with its baseline at Y; the painter's pen is the text's colour.
  void Draw(QPainter* P, int X, int Y, const QString& S) const {
    // Without narrowing the whole string goes out in one call, which matches how Advance measures
    // it.
    if (!FNarrow) {
      P->setFont(FFont);
      P->drawText(X, Y, S);
      return;
    }
    // The position is kept as a fraction and moved on by the same run widths that Advance adds up,
    // so drawn text ends where Width says it does.
    double At = X;
    ForRuns(S, [&](const QString& Run, bool Half) {
      P->setFont(Half ? FHalf : FFont);
      P->drawText(QPointF(At, Y), Run);
      At += (Half ? FHalfMetrics : FMetrics).horizontalAdvance(Run);
    });
  }

 private:
  // Splits S into the longest stretches of one kind and passes them on in order. A text of "3月15日"
  // gives "3", "月", "15" and "日". Drawing and measuring both go through here, so they cannot split
  // differently. An empty text makes no call.
  template <class Fn>
  void ForRuns(const QString& S, Fn&& Each) const {
    for (qsizetype I = 0; I < S.size();) {
      bool Half = IsHalfWidth(S[I]);
      qsizetype J = I + 1;
      while (J < S.size() && IsHalfWidth(S[J]) == Half) ++J;
      Each(S.mid(I, J - I), Half);
      I = J;
    }
  }
  double Advance(const QString& S) const {
    if (!FNarrow) return FMetrics.horizontalAdvance(S);
    double W = 0;
    ForRuns(S, [&](const QString& Run, bool Half) {
      W += (Half ? FHalfMetrics : FMetrics).horizontalAdvance(Run);
    });
    return W;
  }
  // Members are initialized in the order declared here: the narrowed font copies FFont, and the
  // metrics read both fonts, so this order must stay.
  QFont FFont, FHalf;
  QFontMetricsF FMetrics, FHalfMetrics;
  bool FNarrow = false;
};

QPen ToQPen(const TPen* Pen) {
  if (Pen->Style() == psClear) return QPen(Qt::NoPen);
  // Indexed by the pen style's value, so the entries must follow the order of TPenStyle.
  static const Qt::PenStyle Styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                        Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
  QPen P(ToQColor(Pen->Color()));
  // The width is held at 1 or more, so a pen of width 0 draws like one of width 1.
  P.setWidth(std::max(1, Pen->Width()));
  P.setStyle(Styles[Pen->Style()]);
  // The toolkit's default cap runs on past the end of a line by half the pen's width; a flat cap
  // stops at the end point.
  P.setCapStyle(Qt::FlatCap);
  return P;
}

// One line of text with its prefix character taken out: the text shown and where the underline
// goes (-1: none).
struct TShownLine {
  QString Text;
  // The position counts in Text, after the ampersands are gone, not in the original line.
  int Underline = -1;
};

// "E&xit" gives "Exit" with the underline at 1, and "A&&B" gives "A&B" with none. Only the first
// marked character is underlined; later single ampersands are still taken out. With Prefix false
// the line is kept exactly as it is.
TShownLine StripPrefix(const QString& Line, bool Prefix) {
  TShownLine Out;
  if (!Prefix) {
    Out.Text = Line;
    return Out;
  }
  for (int I = 0; I < Line.size(); ++I) {
    if (Line[I] == QLatin1Char('&') && I + 1 < Line.size()) {
      ++I;
      // The length of the output is read before the character is added, which makes it that
      // character's own index.
      if (Line[I] != QLatin1Char('&') && Out.Underline < 0) Out.Underline = int(Out.Text.size());
    } else if (Line[I] == QLatin1Char('&')) {
      continue;  // a trailing ampersand shows nothing
    }
    Out.Text += Line[I];
  }
  return Out;
}

// Tabs to the next stop of eight average character widths, as spaces measured in the font.
QString ExpandTabs(const QString& Line, const TTextFace& M) {
  if (!Line.contains(QLatin1Char('\t'))) return Line;
  // Both widths are kept at 1 or more because they are divided by below.
  int Stop = std::max(1, 8 * M.AverageCharWidth());
  int Space = std::max(1, M.Width(QStringLiteral(" ")));
  QString Out;
  for (QChar C : Line) {
    if (C != QLatin1Char('\t')) {
      Out += C;
      continue;
    }
    // The text so far is measured with the spaces of earlier tabs in it, so each tab starts from
    // where the text really ends.
    int X = M.Width(Out);
    // Text that ends exactly on a stop moves on to the next one. With stops every 64 pixels, text
    // ending at 70 goes to 128; the 58 pixels between take 12 spaces of 5 pixels, rounded up, so
    // the text may land slightly past the stop but not before it.
    int Next = (X / Stop + 1) * Stop;
    Out += QString((Next - X + Space - 1) / Space, QLatin1Char(' '));
  }
  return Out;
}

// The lines of a text: broken at line breaks (unless single-line), and at spaces or between
// characters where a word would pass Width (tfWordBreak).
QStringList LayoutLines(const QString& Text, TTextFormat Format, const TTextFace& M, int Width) {
  QStringList Lines;
  if (Format.Contains(tfSingleLine)) {
    QString One = Text;
    // The pair is replaced before the single characters, otherwise one line break would become two
    // spaces.
    One.replace(QLatin1String("\r\n"), QLatin1String(" "));
    One.replace(QLatin1Char('\r'), QLatin1Char(' '));
    One.replace(QLatin1Char('\n'), QLatin1Char(' '));
    Lines << One;
    return Lines;
  }
  QString T = Text;
  // All kinds of line break become one here, the pair first so that it does not count as two. An
  // empty text still yields one empty line, and so has the height of a line.
  T.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  T.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  for (const QString& Line : T.split(QLatin1Char('\n'))) {
    // A width of zero or less turns wrapping off instead of breaking after each character.
    if (!Format.Contains(tfWordBreak) || Width <= 0 || M.Width(Line) <= Width) {
      Lines << Line;
      continue;
    }
    QString Cur;
    int LastSpace = -1;
    for (QChar C : Line) {
      Cur += C;
      if (C == QLatin1Char(' ')) LastSpace = int(Cur.size()) - 1;
      // A single character wider than Width stays on a line of its own; without the size test the
      // cut would be at 0 and yield empty lines.
      if (M.Width(Cur) > Width && Cur.size() > 1) {
        // If "ab cd" passes the width at the d, the cut is at the space: "ab" is finished, the
        // space is dropped and "cd" starts the next line. With no space, only the last character
        // moves down. A space at index 0 does not count, since cutting there would give an empty
        // line.
        int Cut = LastSpace > 0 ? LastSpace : int(Cur.size()) - 1;
        Lines << Cur.left(Cut);
        Cur = Cur.mid(LastSpace > 0 ? Cut + 1 : Cut);
        LastSpace = -1;
      }
    }
    Lines << Cur;
  }
  return Lines;
}
}  // namespace

namespace {
// A line of text: its height and where the baseline sits in it. A font given by its character
// height in pixels (what stored forms give) is a line of that height: the faces the layouts were
// made with have no leading above their characters, so a 15-pixel face makes a 15-pixel line. The
// face drawn in its place is a little taller than its em, so its glyphs are placed by its ascent
// scaled to the line. A font given by its cell height is a line of that height.
struct TLineMetrics {
  int Height;
  // The distance from the top of the line down to the baseline.
  int Ascent;
};
// For a Height of -15 and a face with ascent 14 and descent 2, the line is 15 high and the
// baseline sits at 14 * 15 / 16, rounded to 13. A Height of 0 takes the face's own height, and a
// face that measures nothing puts the baseline at the bottom of the line.
TLineMetrics LineMetrics(const TFont* Font, const QFont& F) {
  QFontMetricsF M(F);
  double Natural = M.ascent() + M.descent();
  int32_t H = Font->Height();
  int Height = H != 0 ? std::abs(H) : qRound(Natural);
  int Ascent = Natural > 0 ? qRound(M.ascent() * Height / Natural) : Height;
  return {Height, Ascent};
}
}  // namespace

int32_t FontLineHeight(const TFont* Font) {
  EnsureToolkit();
  return LineMetrics(Font, ToQFont(Font)).Height;
}

// The text is not looked at: the answer is the height of one line even for an empty text or one
// with line breaks. DrawText with tfCalcRect measures several lines.
int32_t TCanvas::TextHeight(const String&) const {
  return FontLineHeight(FFont);
}

// Works without a painter, so text can be measured outside painting. Line breaks and ampersands
// are not interpreted.
int32_t TCanvas::TextWidth(const String& Text) const {
  return TTextFace(FFont).Width(QStr(Text));
}

void TCanvas::FillRect(const TRect& R) {
  if (!FPainter || FBrush->Style() == bsClear) return;
  FPainter->Painter->fillRect(ToQRect(R), ToQColor(FBrush->Color()));
}

// The frame is one pixel wide, lies inside R and takes the brush's colour, not the pen's, even
// when the brush is clear. Right and Bottom are exclusive, so the far edges are drawn one pixel
// before them.
void TCanvas::FrameRect(const TRect& R) {
  if (!FPainter || R.Width() <= 0 || R.Height() <= 0) return;
  QPainter* P = FPainter->Painter;
  QColor C = ToQColor(FBrush->Color());
  P->fillRect(QRect(R.Left, R.Top, R.Width(), 1), C);
  P->fillRect(QRect(R.Left, R.Bottom - 1, R.Width(), 1), C);
  P->fillRect(QRect(R.Left, R.Top, 1, R.Height()), C);
  P->fillRect(QRect(R.Right - 1, R.Top, 1, R.Height()), C);
}

void TCanvas::MoveTo(int32_t X, int32_t Y) {
  FPenPos = {X, Y};
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
  if (FPainter && FPen->Style() != psClear) {
    QPainter* P = FPainter->Painter;
    P->save();
    P->setRenderHint(QPainter::Antialiasing, false);
    P->setPen(ToQPen(FPen));
    // The end point is not drawn: a one-pixel pen stops a pixel short.
    int DX = X - FPenPos.X, DY = Y - FPenPos.Y;
    // The toolkit draws the end point too, so the end is pulled back one pixel in each direction
    // of travel: a line from (0, 0) to (10, 0) is drawn to (9, 0), and one to (10, 3) ends at (9,
    // 2). A line to the current position draws nothing.
    int EX = X - (DX > 0 ? 1 : DX < 0 ? -1 : 0), EY = Y - (DY > 0 ? 1 : DY < 0 ? -1 : 0);
    if (DX != 0 || DY != 0) P->drawLine(FPenPos.X, FPenPos.Y, EX, EY);
    P->restore();
  }
  // The position moves to the full end point, not the shortened one, so the next LineTo starts on
  // the pixel left out here. It moves even when nothing could be drawn.
  FPenPos = {X, Y};
}

// The inside is filled with the brush and the outer pixel belongs to the pen, so with a clear pen
// that border stays unpainted. The border is one solid pixel whatever the pen's width or dash
// style.
void TCanvas::Rectangle(const TRect& R) {
  if (!FPainter) return;
  FillRect(Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
  if (FPen->Style() == psClear) return;
  QPainter* P = FPainter->Painter;
  QColor C = ToQColor(FPen->Color());
  P->fillRect(QRect(R.Left, R.Top, R.Width(), 1), C);
  P->fillRect(QRect(R.Left, R.Bottom - 1, R.Width(), 1), C);
  P->fillRect(QRect(R.Left, R.Top, 1, R.Height()), C);
  P->fillRect(QRect(R.Right - 1, R.Top, 1, R.Height()), C);
}

void TCanvas::TextOut(int32_t X, int32_t Y, const String& Text) {
  if (!FPainter) return;
  QPainter* P = FPainter->Painter;
  TTextFace Face(FFont);
  QString S = QStr(Text);
  const TLineMetrics Line = LineMetrics(FFont, Face.Font());
  // The background covers just the text's width and line height, and must be painted before the
  // text.
  if (FBrush->Style() != bsClear)
    P->fillRect(QRect(X, Y, Face.Width(S), Line.Height), ToQColor(FBrush->Color()));
  P->save();
  P->setPen(ToQColor(FFont->Color()));
  Face.Draw(P, X, Y + Line.Ascent, S);
  P->restore();
  // The position ends to the right of the text at the same Y, so a following call can continue
  // from it. Without a painter it does not move.
  FPenPos = {X + Face.Width(S), Y};
}

void TCanvas::TextRect(const TRect& R, int32_t X, int32_t Y, const String& Text) {
  if (!FPainter) return;
  QPainter* P = FPainter->Painter;
  P->save();
  // The clip can only shrink the one already set, and the restore below brings that one back.
  // Unlike TextOut, the fill covers the whole rectangle and the drawing position stays where it
  // was.
  P->setClipRect(ToQRect(R), Qt::IntersectClip);
  if (FBrush->Style() != bsClear) P->fillRect(ToQRect(R), ToQColor(FBrush->Color()));
  TTextFace Face(FFont);
  P->setPen(ToQColor(FFont->Color()));
  Face.Draw(P, X, Y + LineMetrics(FFont, Face.Font()).Ascent, QStr(Text));
  P->restore();
}

// Lines are broken first, then cleared of ampersands and tabs, then measured and drawn. The answer
// is the height of all the lines together, whether or not they fit in R.
int32_t TCanvas::DrawText(const String& Text, TRect& R, TTextFormat Format) {
  TTextFace M(FFont);
  const QFont& F = M.Font();
  bool Prefix = !Format.Contains(tfNoPrefix);
  QStringList Lines = LayoutLines(QStr(Text), Format, M, R.Width());
  std::vector<TShownLine> Shown;
  int Widest = 0;
  for (const QString& L : Lines) {
    TShownLine S = StripPrefix(L, Prefix);
    if (Format.Contains(tfExpandTabs)) S.Text = ExpandTabs(S.Text, M);
    Widest = std::max(Widest, M.Width(S.Text));
    Shown.push_back(std::move(S));
  }
  const TLineMetrics Metrics = LineMetrics(FFont, F);
  const int LineHeight = Metrics.Height;
  const int Total = LineHeight * int(Shown.size());
  // Measuring changes only the right and bottom edges and paints nothing. It comes before the test
  // for a painter, so it works outside painting as well. With tfWordBreak the width R came with
  // sets where the lines break.
  if (Format.Contains(tfCalcRect)) {
    R.Right = R.Left + Widest;
    R.Bottom = R.Top + Total;
    return Total;
  }
  if (!FPainter) return Total;
  QPainter* P = FPainter->Painter;
  P->save();
  if (!Format.Contains(tfNoClip)) P->setClipRect(ToQRect(R), Qt::IntersectClip);
  P->setPen(ToQColor(FFont->Color()));
  int Y = R.Top;
  // Vertical placing applies to single-line text only; other text starts at the top. A line taller
  // than R sticks out on both sides when centred: 15 in a height of 10 starts 2 pixels above the
  // top.
  if (Format.Contains(tfSingleLine) && Format.Contains(tfVerticalCenter))
    Y = R.Top + (R.Height() - LineHeight) / 2;
  else if (Format.Contains(tfSingleLine) && Format.Contains(tfBottom))
    Y = R.Bottom - LineHeight;
  for (const TShownLine& S : Shown) {
    int W = M.Width(S.Text);
    int X = R.Left;
    // Right alignment wins when both flags are given. Each line is placed by its own width: 40
    // pixels centred in 100 start 30 from the left.
    if (Format.Contains(tfRight))
      X = R.Right - W;
    else if (Format.Contains(tfCenter))
      X = R.Left + (R.Width() - W) / 2;
    M.Draw(P, X, Y + Metrics.Ascent, S.Text);
    if (S.Underline >= 0 && S.Underline < S.Text.size()) {
      // The underline starts after the width of the text before the marked character and is as
      // wide as that character alone. It is drawn as a filled bar at least one pixel below the
      // baseline and one pixel thick.
      int UX = X + M.Width(S.Text.left(S.Underline));
      int UW = M.Width(S.Text.mid(S.Underline, 1));
      int UY = Y + Metrics.Ascent + std::max(1, qRound(M.Metrics().underlinePos()));
      P->fillRect(QRect(UX, UY, UW, std::max(1, qRound(M.Metrics().lineWidth()))), ToQColor(FFont->Color()));
    }
    Y += LineHeight;
  }
  P->restore();
  return Total;
}

// The painter knows nothing of the drawing position, so that is kept on a stack of its own, which
// is filled even when there is no painter.
void TCanvas::Save() {
  FSavedPenPos.push_back(FPenPos);
  if (FPainter) FPainter->Painter->save();
}

void TCanvas::Restore() {
  // A Restore without a matching Save is ignored, so it cannot undo a state the painter's owner
  // saved. The painter must not be set or removed between a Save and its Restore, or the two
  // stacks no longer match.
  if (FSavedPenPos.empty()) return;
  FPenPos = FSavedPenPos.back();
  FSavedPenPos.pop_back();
  if (FPainter) FPainter->Painter->restore();
}

void TCanvas::IntersectClip(const TRect& R) {
  // The clip can only get smaller; Restore to an earlier Save is the way to widen it again.
  if (FPainter) FPainter->Painter->setClipRect(ToQRect(R), Qt::IntersectClip);
}

void TCanvas::MoveOrigin(int32_t DX, int32_t DY) {
  // Moves add up, and after a Zoom they count in zoomed units: 10 after a zoom of 2 shifts the
  // drawing by 20 pixels.
  if (FPainter) FPainter->Painter->translate(DX, DY);
}

void TCanvas::Zoom(double Factor) {
  // Factors multiply with those already in force. Zero and negative factors are ignored.
  if (FPainter && Factor > 0) FPainter->Painter->scale(Factor, Factor);
}

// Saves the canvas for the length of a scope. The painter is remembered separately so that Abandon
// can reach it without the canvas.
TCanvasState::TCanvasState(TCanvas* Canvas) : FCanvas(Canvas), FPainter(Canvas->Painter()) {
  Canvas->Save();
}
TCanvasState::~TCanvasState() {
  if (FCanvas) FCanvas->Restore();
}
// Ends the scope early without touching the canvas object: only the painter's state is put back,
// so the painter must still exist. The cleared pointer makes the destructor do nothing, and a
// second call is harmless.
void TCanvasState::Abandon() {
  if (FCanvas && FPainter) FPainter->Painter->restore();
  FCanvas = nullptr;
}

// Built from width and height because a QRect made from corner points would count the right and
// bottom edges as part of the rectangle, while TRect leaves them out.
QRect ToQRect(const TRect& R) {
  return QRect(R.Left, R.Top, R.Width(), R.Height());
}
