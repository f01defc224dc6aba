// The PDF printer: the toolkit's PDF writer under a canvas, into a temporary file beside the
// target that is renamed over it when the document ends.
#include "platform/ui/Printers.h"

#include <QtCore/QFile>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <cstdio>

#include "platform/ui/UiInternal.h"

namespace {
// Writes a document under a temporary name and gives it its real one only at the end. BeginDoc
// points the canvas at the PDF writer, and EndDoc or Abort takes it away again; FImpl is set just
// between these and marks a document as open. The canvas must lose its painter before FImpl is
// deleted, since the painter lives inside it.
constexpr int Resolution = 96;
const char* CannotWrite = "ファイルに書き込めません: ";

QPageLayout PaperLayout(TPrinterOrientation Orientation) {
  return QPageLayout(QPageSize(QPageSize::A4),
                     Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}
}  // namespace

// The order of the members counts: Painter is destroyed before the Writer it draws on.
struct TPrinter::TImpl {
  String FileName, TempName;
  QPdfWriter Writer;
  QPainter Painter;
  TCanvasPainter CanvasPainter{&Painter};
  explicit TImpl(const String& Temp) : TempName(Temp), Writer(QStr(Temp)) {}
};

TPrinter::TPrinter() : FCanvas(new TCanvas()) {}

TPrinter::~TPrinter() {
  Abort();
  FCanvas->Destroy();
}

void TPrinter::BeginDoc(const String& FileName) {
  Abort();
  EnsureToolkit();
  // "out/a.pdf" is written as "out/.a.pdf.printing"; staying in the same directory lets a plain
  // rename finish the job.
  String Temp = ExtractFilePath(FileName) + "." + ExtractFileName(FileName) + ".printing";
  auto* Impl = new TImpl(Temp);
  Impl->FileName = FileName;
  Impl->Writer.setResolution(Resolution);
  Impl->Writer.setTitle(QStr(Title));
  Impl->Writer.setCreator("Kiv");
  Impl->Writer.setPageLayout(PaperLayout(Orientation));
  if (!Impl->Painter.begin(&Impl->Writer)) {
    delete Impl;
    QFile::remove(QStr(Temp));
    throw EPrinter(CannotWrite + FileName);
  }
  FImpl = Impl;
  FPage = 1;
  FCanvas->SetPainter(&FImpl->CanvasPainter);
}

void TPrinter::NewPage() {
  if (!FImpl) return;
  FImpl->Writer.newPage();
  ++FPage;
}

void TPrinter::EndDoc() {
  if (!FImpl) return;
  FCanvas->SetPainter(nullptr);
  bool Ended = FImpl->Painter.end();
  // Copied out, as both names die with FImpl.
  String Temp = FImpl->TempName, Target = FImpl->FileName;
  delete FImpl;
  FImpl = nullptr;
  FPage = 0;
  if (!Ended || std::rename(Temp.c_str(), Target.c_str()) != 0) {
    QFile::remove(QStr(Temp));
    throw EPrinter(CannotWrite + Target);
  }
}

void TPrinter::Abort() {
  if (!FImpl) return;
  FCanvas->SetPainter(nullptr);
  FImpl->Painter.end();
  String Temp = FImpl->TempName;
  delete FImpl;
  FImpl = nullptr;
  FPage = 0;
  QFile::remove(QStr(Temp));
}

// Upright A4 leaves 210 - 30 = 180 mm between the margins, about 680 pixels at 96 to the inch.
int32_t TPrinter::PageWidth() const {
  return FImpl ? FImpl->Writer.width() : PaperLayout(Orientation).paintRectPixels(Resolution).width();
}
int32_t TPrinter::PageHeight() const {
  return FImpl ? FImpl->Writer.height() : PaperLayout(Orientation).paintRectPixels(Resolution).height();
}
