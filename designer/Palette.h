// The palette: the pages the packages registered, each a heading over its components, every
// component with its picture (its package's bitmap, else one drawn for its kind of control) and
// its name, its full class name as the tooltip. One page is open at a time; a search field shows
// the components of every page whose name holds the text typed.
#pragma once

#include <functional>
#include <vector>

#include "platform/designer/Designer.h"
#include "platform/ui/BasicControls.h"

// One component of the palette.
class TPaletteButton : public TCustomControl {
 public:
  TPaletteButton(TComponent* AOwner, const TPaletteItem& Item, const String& Page);
  const TPaletteItem& Item() const { return FItem; }
  // Whether it shows the package's bitmap rather than one drawn for its kind.
  bool HasBitmap() const { return FHasImage; }
  void SetPicked(bool Value);

 protected:
  void Paint() override;

 private:
  TPaletteItem FItem;
  TBitmapImage FImage;
  bool FHasImage = false;
  bool FPicked = false;
};

class TPaletteView : public TPanel {
 public:
  explicit TPaletteView(TComponent* AOwner);
  // The pages again (a package came or went).
  void Rebuild();
  void ShowPage(const String& Page);
  const String& ShownPage() const { return FPage; }
  TEdit* Search() const { return FSearch; }
  void SetSearchText(const String& Text);
  TPaletteButton* Button(const String& ClassName) const;  // among those shown
  TButton* PageButton(const String& Page) const;
  const std::vector<TPaletteButton*>& Buttons() const { return FButtons; }
  // The component picked last stays marked until it is placed.
  void SetPicked(TClass Class);
  std::function<void(TPaletteButton*)> OnPick;

 private:
  void Layout();
  TEdit* FSearch = nullptr;
  TPanel* FBody = nullptr;
  std::vector<TButton*> FPageButtons;
  std::vector<TPaletteButton*> FButtons;
  String FPage;
  TClass FPicked = nullptr;
};
