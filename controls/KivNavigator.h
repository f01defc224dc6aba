// The navigator: a bar of buttons over a selector — first, prior, next, last, insert, delete,
// refresh. The moves select the neighbour the selector answers (GetFirst ... GetLast); insert
// raises OnInsert, in which the application makes the object, and selects what it made; delete
// asks, then frees the object through the selector (DeleteObject): a refused delete (a deny-delete
// reference) goes to the application's error handler with nothing lost. Buttons enable by the
// position of the selector's object; VisibleButtons says which show.
#pragma once

#include "binding/Kiv.h"
#include "controls/KivBinding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

enum TNavigateBtn : uint8_t { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbRefresh };
const TTypeInfo* TypeInfoFor(TypeTag<TNavigateBtn>);
using TNavButtonSet = TSet<TNavigateBtn>;

// Sender, the object the application made (null: nothing made).
using TNavInsertEvent = TEvent<TObject*, TDataObject*& /*NewObject*/>;
using TNavClickEvent = TEvent<TObject*, TNavigateBtn>;

class TKivNavigator : public TCustomControl {
  KIV_CLASS(TKivNavigator, TCustomControl)
 public:
  explicit TKivNavigator(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  TNavButtonSet VisibleButtons() const { return FVisibleButtons; }
  void SetVisibleButtons(TNavButtonSet Value);
  // Delete asks first ("削除しますか?"); off, it deletes at once.
  bool ConfirmDelete() const { return FConfirmDelete; }
  void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }

  // Whether the button may be pressed now (the selector's position, its object, the handlers).
  bool ButtonEnabled(TNavigateBtn Button);
  // Where a shown button is drawn (empty for a hidden one).
  TRect ButtonRect(TNavigateBtn Button) const;
  // Does what the button does, as a click on it: an enabled button only. Then OnClick.
  void BtnClick(TNavigateBtn Button);

  // The link's callback: the buttons enable by the new position.
  void DataChange(TObject* Sender);
  TDataViewLink* DataLink() const { return FBinding.Link(); }

  TNavInsertEvent OnInsert;
  TNavClickEvent OnClick;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKivBinding FBinding;
  TNavButtonSet FVisibleButtons{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbRefresh};
  bool FConfirmDelete = true;
};

// Start and stop of the unit.
namespace KivNavigator {
void Initialize();
void Finalize();
}  // namespace KivNavigator
