// Running a designed form for a look.
#include "designer/Preview.h"

#include <regex>

namespace DesignerPreviewMsg {
inline constexpr const char* Caption = "%s (プレビュー)";
}

namespace {
// The copies' names win over the designed modules' while the preview is read, so that the form's
// references land in the copies.
std::vector<TComponent*>* Reading = nullptr;
TFindGlobalComponent Before = nullptr;

TComponent* FindInPreview(const String& Name) {
  if (Reading)
    for (TComponent* C : *Reading)
      if (SameText(C->Name(), Name)) return C;
  return Before ? Before(Name) : nullptr;
}

struct TLookupScope {
  explicit TLookupScope(std::vector<TComponent*>& Roots) {
    Reading = &Roots;
    Before = FindGlobalComponent;
    FindGlobalComponent = FindInPreview;
  }
  ~TLookupScope() {
    FindGlobalComponent = Before;
    Reading = nullptr;
  }
};

// The preview's form: its closing ends the preview.
class TPreviewForm : public TForm {
 public:
  explicit TPreviewForm(TCustomForm*& Self) : TForm(nullptr), FSelf(Self) {}
  void Destroy() override {
    FSelf = nullptr;
    std::function<void()> Gone = std::move(OnGone);
    TForm::Destroy();
    if (Gone) Gone();
  }
  std::function<void()> OnGone;

 private:
  TCustomForm*& FSelf;
};
}  // namespace

String WithoutHandlers(const String& Utf8Text) {
  static const std::regex Handler(R"(^\s*(?:[A-Za-z_]\w*\.)*On\w*\s*=\s*[A-Za-z_]\w*\s*$)");
  String Out;
  size_t Pos = 0;
  while (Pos < Utf8Text.size()) {
    size_t End = Utf8Text.find('\n', Pos);
    size_t Next = End == String::npos ? Utf8Text.size() : End + 1;
    String L = Utf8Text.substr(Pos, Next - Pos);
    String Bare = L;
    while (!Bare.empty() && (Bare.back() == '\n' || Bare.back() == '\r')) Bare.pop_back();
    if (!std::regex_match(Bare, Handler)) Out += L;
    Pos = Next;
  }
  return Out;
}

TPreview::TPreview(const TDesignModule& Form, const std::vector<const TDesignModule*>& DataModules) {
  try {
    for (const TDesignModule* M : DataModules) {
      auto* D = new TDataModule(nullptr);
      FData.push_back(D);
      TLookupScope Scope(FData);
      ReadComponentText(D, WithoutHandlers(M->Text()));
    }
    auto* F = new TPreviewForm(FForm);
    FForm = F;
    {
      TLookupScope Scope(FData);
      ReadComponentText(F, WithoutHandlers(Form.Text()));
    }
    F->SetCaption(Format(DesignerPreviewMsg::Caption, F->Caption()));
    F->OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
    F->OnGone = [this] {
      FreeData();
      if (OnClosed) OnClosed();
    };
    F->Show();
  } catch (...) {
    if (auto* F = static_cast<TPreviewForm*>(FForm)) {
      F->OnGone = nullptr;
      F->Destroy();
    }
    FreeData();
    throw;
  }
}

TPreview::~TPreview() {
  OnClosed = nullptr;
  if (auto* F = static_cast<TPreviewForm*>(FForm)) {
    F->OnGone = nullptr;
    F->Destroy();
  }
  FreeData();
}

void TPreview::FreeData() {
  // After the form: it points into the data modules.
  std::vector<TComponent*> Data = std::move(FData);
  FData.clear();
  for (auto It = Data.rbegin(); It != Data.rend(); ++It) (*It)->Destroy();
}
