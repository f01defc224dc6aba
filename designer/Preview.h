// The preview: the form as the application would run it, not designing, read from its text form
// now, beside copies of the open data modules (each loading its book as at the program's start),
// its handlers not bound as their code is not here. Closing the preview frees the copies and
// leaves the modules being designed as they were.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "designer/Module.h"

class TPreview {
 public:
  // Shows Form's preview; DataModules are the open data modules its references may name.
  TPreview(const TDesignModule& Form, const std::vector<const TDesignModule*>& DataModules);
  ~TPreview();
  TPreview(const TPreview&) = delete;
  TPreview& operator=(const TPreview&) = delete;

  TCustomForm* Form() const { return FForm; }
  const std::vector<TComponent*>& DataModules() const { return FData; }
  // The form was closed by the person (its window's close button): the preview is over.
  bool Closed() const { return FForm == nullptr; }
  // After the person closed it and the copies went.
  std::function<void()> OnClosed;

 private:
  void FreeData();
  TCustomForm* FForm = nullptr;
  std::vector<TComponent*> FData;
};

// A text form without its handler names, as a preview reads it.
String WithoutHandlers(const String& Utf8Text);
