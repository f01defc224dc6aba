// What every bound control does alike, in one piece it holds: the view link through which it
// follows a selector (a free notification asked of the selector, which is let go when it goes),
// the property path, the object it shows, watched so that an object freed without a pass empties
// the control at once, and the text it shows without an object. A bound control holds one
// binding for each selector it follows, hands it its removal notifications and releases it
// first in its teardown; what is left in the control is its own behaviour.
#pragma once

#include "binding/Kiv.h"
#include "platform/ui/Controls.h"

class TKivBinding {
 public:
  // Binds Control through Link (made for Control, owned from now on); OnDataChange is the
  // control's callback for every pass, none for a link that only holds a selector.
  TKivBinding(TControl* Control, TDataViewLink* Link, TNotifyEvent OnDataChange = {});
  TKivBinding(const TKivBinding&) = delete;
  TKivBinding& operator=(const TKivBinding&) = delete;
  // The first step of the control's teardown: the calls under way on the control learn that it
  // goes, the link is freed and the watch dropped, so the notifications that come during the rest
  // of the teardown find nothing bound.
  void Release();
  bool Bound() const { return FLink != nullptr; }

  TDataViewLink* Link() const { return FLink.get(); }
  TPropertyDataViewLink* PropertyLink() const;  // null for a link without a path
  TCustomDataSelector* Selector() const { return FLink ? FLink->Selector() : nullptr; }
  void SetSelector(TCustomDataSelector* Value);
  String PropertyName() const;
  void SetPropertyName(const String& Value);

  // The selector's current object, or null.
  TDataObject* SelectorData() const;
  // The path's text of the selector's object; without an object, NoObjectText.
  String DisplayText() const;
  // What a control shows without an object: its own name while it is designed, else nothing.
  String NoObjectText() const;

  // The object the control shows: Watch moves the watch to Value (null, or an object being
  // destroyed, watches nothing) and answers what is watched.
  TDataObject* Shown() const { return FShown; }
  TDataObject* Watch(TDataObject* Value);

  // From the control's Notification: a selector that goes is let go of. Answers true when the
  // component removed is the object shown (no longer watched), for the control to empty itself.
  bool Removed(TComponent* AComponent, TOperation Operation);

  // A control on a form that is not on screen need not read its text at every pass: it marks
  // itself stale (Defer answers true then) and reads once it is asked for its text or its form
  // is shown (Refresh answers true once, when there is something to read). Nothing else changes:
  // the object shown is watched as before. In a designer and off a form it always reads.
  bool Defer();
  bool Stale() const { return FStale; }
  bool Refresh();

 private:
  TControl* FControl;
  TOwned<TDataViewLink> FLink;  // nulled before it is freed (see Release)
  TDataObject* FShown = nullptr;
  bool FStale = false;
};
