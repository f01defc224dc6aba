// Printing to a PDF file: pages drawn on a canvas as a form's controls draw, 96 pixels to the inch
// on A4 paper. The file appears only once the document is complete.
#pragma once

#include "platform/ui/Graphics.h"

KIV_EXCEPTION(EPrinter, Exception);

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The document's title, kept in the file.
  String Title;
  // How the paper lies; set before BeginDoc.
  TPrinterOrientation Orientation = poPortrait;
  // Starts a document written to FileName (EPrinter when it cannot be written); the canvas then
  // draws on the first page.
  void BeginDoc(const String& FileName);
  void NewPage();
  // Ends the document and puts the file in place (EPrinter when that fails; nothing is left).
  void EndDoc();
  // Drops the document; nothing is written.
  void Abort();
  bool Printing() const { return FImpl != nullptr; }
  int32_t PageNumber() const { return FPage; }

  TCanvas* Canvas() const { return FCanvas; }
  // The printable area in canvas pixels (the margins of the page are outside it); before a
  // document, that of the paper in the orientation set.
  int32_t PageWidth() const;
  int32_t PageHeight() const;

 private:
  struct TImpl;
  TImpl* FImpl = nullptr;
  TCanvas* FCanvas;
  int32_t FPage = 0;
};
