// The preview: the form as the application would run it, not designing, read from its text form
// now, its handlers not bound as their code is not here. Its references land in the data modules
// open beside it, which hold the book (one book lives at a time, so it is theirs that the preview
// shows). Closing it ends the preview; the window then puts back what the preview changed in them.
#pragma once

#include <functional>
#include <memory>

#include "designer/Module.h"

class TPreview {
 public:
  explicit TPreview(const TDesignModule& Form);
  ~TPreview();
  TPreview(const TPreview&) = delete;
  TPreview& operator=(const TPreview&) = delete;

  TCustomForm* Form() const { return FForm; }
  // The form was closed by the person (its window's close button): the preview is over.
  bool Closed() const { return FForm == nullptr; }
  // After the person closed it.
  std::function<void()> OnClosed;

 private:
  TCustomForm* FForm = nullptr;
};

// A text form without its handler names, as a preview reads it.
String WithoutHandlers(const String& Utf8Text);
