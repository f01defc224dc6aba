// Bound controls that show one property of a selector's current object: a read-only text, an edit
// box that writes what is typed back into the object, and a tree of the objects below a
// selector's object. Each owns the view link through which it follows its selector; none keeps a
// copy of the data between passes.
//
// A control watches the object it shows (and the tree the objects of its nodes through their
// owners), so that an object freed without a pass empties the control at once: nothing here reads
// a freed object, whatever is freed first.
#pragma once

#include "binding/Kiv.h"
#include "controls/KivBinding.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/TreeView.h"

// --- TKivText ----------------------------------------------------------------------------------
// A label whose caption is the text of PropertyName of DataSelector's object. An ampersand in the
// data shows as itself, and the label keeps the size it was given unless AutoSize is set.
class TKivText : public TCustomLabel {
  KIV_CLASS(TKivText, TCustomLabel)
 public:
  explicit TKivText(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  String PropertyName() const { return FBinding.PropertyName(); }
  void SetPropertyName(const String& Value) { FBinding.SetPropertyName(Value); }
  // The link's text when there is an object; otherwise the control's name in design state and
  // the empty text at run time.
  String GetDisplayText();
  // The link's callback: the caption becomes GetDisplayText.
  void DataChange(TObject* Sender);
  void Loaded() override;
  // Without an object the name is the text in design state: a rename shows at once.
  void SetName(const String& NewName) override;

  TPropertyDataViewLink* DataLink() const { return FBinding.PropertyLink(); }
  // The caption; one that a pass left unread on a hidden form is read first.
  String GetText() const override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void FormShowing() override;

 private:
  void ReadStale();
  TKivBinding FBinding;
};

// --- TKivEdit ----------------------------------------------------------------------------------
// An edit box bound like TKivText; every change of its text, typed or set by a pass, is written
// back through the link, which then runs a pass over the whole selector tree. A text that does not
// convert into the property's type goes to the application's error handler: the edit keeps what
// was typed, the object its value, and no pass runs.
class TKivEdit : public TCustomEdit {
  KIV_CLASS(TKivEdit, TCustomEdit)
 public:
  explicit TKivEdit(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  String PropertyName() const { return FBinding.PropertyName(); }
  void SetPropertyName(const String& Value) { FBinding.SetPropertyName(Value); }
  String GetDisplayText();
  // The link's callback: the text becomes GetDisplayText (a different text is a change, and is
  // written back).
  void DataChange(TObject* Sender);
  void Loaded() override;
  void SetName(const String& NewName) override;

  TPropertyDataViewLink* DataLink() const { return FBinding.PropertyLink(); }

 protected:
  // Raises OnChange, then hands the whole text to the link.
  void Change() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKivBinding FBinding;
  bool FQuiet = false;  // the text changes without being written back
};

// --- TKivTreeView ------------------------------------------------------------------------------
// The current object of DataSelector as the root node and every object below it that the
// selector accepts, one node per object, labelled by PropertyName. Selecting a node makes its
// object (nothing for the root) the data of ChildSelector. Every pass walks the objects again; a
// walk that finds the same objects in the same places keeps the nodes and relabels them, any other
// makes them anew. Either way the node of ChildSelector's object is selected again.
//
// Updating is true while the tree rebuilds or moves ChildSelector; the passes that arrive then are
// the tree's own and are ignored. It is false again after either, also when one ends in an error:
// a tree that stayed deaf to its selector after one bad read would never follow the data again.
class TKivTreeView : public TCustomTreeView {
  KIV_CLASS(TKivTreeView, TCustomTreeView)
 public:
  explicit TKivTreeView(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  TCustomDataSelector* ChildSelector() const { return FChild.Selector(); }
  void SetChildSelector(TCustomDataSelector* Value);
  String PropertyName() const { return FBinding.PropertyName(); }
  void SetPropertyName(const String& Value) { FBinding.SetPropertyName(Value); }
  String GetDisplayText();
  // The link's callback: rebuilds the nodes unless Updating or the tree has no parent control.
  void DataChange(TObject* Sender);
  void Loaded() override;
  // Rebuilds every node from the data and selects the node of the remembered object again.
  void UpdateTree();
  bool Updating() const { return FUpdating; }

  // The object a node stands for, or null when it has been freed since the node was made (or the
  // node is not one of this tree's).
  TDataObject* NodeObject(TTreeNode* Node);

  TPropertyDataViewLink* DataLink() const { return FBinding.PropertyLink(); }
  TPropertyDataViewLink* ChildLink() const { return FChild.PropertyLink(); }

  // A node's text made from more than one property (an account's code, name and balance): Text
  // comes as the property gives it and is shown as the handler leaves it, at every pass.
  using TGetNodeTextEvent = TEvent<TObject*, TDataObject* /*Obj*/, String& /*Text*/>;
  TGetNodeTextEvent OnGetText;

 protected:
  // The selection moved: ChildSelector follows, then OnChange.
  void Change(TTreeNode* Node) override;
  void Delete(TTreeNode* Node) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // One entry per node, in tree order: where its object stood in its owner's list when the node
  // was made, so that the object can be checked through live owners before it is used.
  struct TNodeEntry {
    TDataObject* Object;
    TTreeNode* Node;
    int32_t Parent;  // entry of the parent node, -1 for the root
    int32_t Index;   // place in the owner's list
  };
  // An object the walk accepted, with its node's text, before any node is made for it.
  struct TFound {
    TDataObject* Object;
    int32_t Parent;
    int32_t Index;
    String Text;
  };
  void FindChildren(std::vector<TFound>& Found, int32_t ParentEntry, TDataObject* Obj,
                    TObjectProperty* Converter, const TControlWatch& Call);
  // Whether Found stands for the objects of the nodes there are, in the same places.
  bool SameNodes(const std::vector<TFound>& Found) const;
  // Replaces every node by one for each of Found; false when a handler freed the tree meanwhile.
  bool MakeNodes(const std::vector<TFound>& Found, const TControlWatch& Call);
  void ClearNodes();
  // The text Obj's node shows: the property's, as OnGetText leaves it.
  String NodeText(TDataObject* Obj, String Text);
  int32_t EntryOf(TTreeNode* Node) const;
  TDataObject* LiveObject(int32_t Entry);

  TKivBinding FBinding;  // DataSelector; the root's object is the one shown
  TKivBinding FChild;    // ChildSelector, without a callback
  std::vector<TNodeEntry> FEntries;
  uint32_t FGeneration = 0;  // counts the times the nodes were cleared
  bool FUpdating = false;
  bool FRebuilding = false;  // nodes are being added: a root freed meanwhile is cleared after
};

// Start and stop of the unit: its classes are registered so stored forms can name them.
namespace KivCtrls {
void Initialize();
void Finalize();
}  // namespace KivCtrls
