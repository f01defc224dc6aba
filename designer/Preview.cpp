// Running a designed form for a look.
#include "designer/Preview.h"

#include <regex>

namespace DesignerPreviewMsg {
// Reads a module's text, stripped of handler lines, into a live form and shows it. The form holds
// a reference to the preview's FForm and nulls it when destroyed, which is how Closed learns of
// it. If reading or showing fails, the form is destroyed and the exception passed on.
inline constexpr const char* Caption = "%s (プレビュー)";
}

namespace {
// The preview's form: its closing ends the preview.
class TPreviewForm : public TForm {
 public:
  explicit TPreviewForm(TCustomForm*& Self) : TForm(nullptr), FSelf(Self) {}
  void Destroy() override {
    FSelf = nullptr;
    // Moved to a local, so that it can still be called once TForm::Destroy has ended the form.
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
  // Drops "Button1.OnClick = Button1Click" but keeps "OnTop = 5", whose value is no identifier.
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

TPreview::TPreview(const TDesignModule& Form) {
  auto* F = new TPreviewForm(FForm);
  FForm = F;
  try {
    ReadComponentText(F, WithoutHandlers(Form.Text()));
    F->SetCaption(Format(DesignerPreviewMsg::Caption, F->Caption()));
    F->OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
    F->OnGone = [this] {
      if (OnClosed) OnClosed();
    };
    F->Show();
  } catch (...) {
    F->Destroy();
    throw;
  }
}

TPreview::~TPreview() {
  OnClosed = nullptr;
  if (auto* F = static_cast<TPreviewForm*>(FForm)) {
    // Ending the preview from here must not report a closing by the person.
    F->OnGone = nullptr;
    F->Destroy();
  }
}
