// The data object picker: the live tree below a root object on the left, the published properties
// of the object selected there on the right, with their types and values and the objects they
// refer to indented below them. OK answers the selected object.
#pragma once

#include <vector>

#include "core/DataObj.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/TreeView.h"

namespace KivEditDlgMsg {
inline constexpr const char* TooFewColumns = "KivEditDlg.txt: StringGrid1 の列が 3 つ必要です (%s 列)";
}  // namespace KivEditDlgMsg

class TKivEditDlg : public TForm {
  KIV_CLASS(TKivEditDlg, TForm)
 public:
  explicit TKivEditDlg(TComponent* AOwner);
  // A dialog read from its stored form, owned by AOwner (FormCreate has run). A stored form that
  // lacks one of the components below, or whose grid has fewer than 3 columns, raises EReadError
  // that says so.
  static TKivEditDlg* Create(TComponent* AOwner);
  // A node's text: the object's name (else its class) and its identifier (else its place among
  // its owner's objects), "*" before a fixed one; a component that is no data object in brackets.
  static String NodeText(TComponent* C);

  // Its components, bound by name when the stored form is read.
  TTreeView* TreeView1 = nullptr;
  TSplitter* Splitter1 = nullptr;
  TPanel* Panel1 = nullptr;
  TStringGrid* StringGrid1 = nullptr;
  TPanel* Panel3 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TButton* OKBtn = nullptr;
  TButton* BuCancelBtn = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;

  // In: the object to preselect; out after OK: the object chosen.
  TDataObject* SelectedObject = nullptr;
  // True while the tree is rebuilt: selection changes then leave the property list alone.
  bool Updating = false;
  // The object at the root of the tree.
  TDataObject* RootObject = nullptr;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void UpdateInstancePane();
  void TreeView1Change(TObject* Sender, TTreeNode* Node);
  void ListupProps();
  void ListUpPropsInner(TPersistent* Obj, const String& Indent);
  // Sets SelectedObject's published property of that plain name from text; no such property:
  // nothing happens.
  void SetComponentProp(const String& PropName, const String& Value);

 private:
  static constexpr int32_t CellPadding = 8;  // the grid's text inset on both sides, and a gap
  void CheckStoredForm();
  void FitColumns();
  void AddObjectNodes(TTreeNode* Parent, TComponent* Obj);
  void ListUpPropsInner(TPersistent* Obj, const String& Indent, std::vector<const TObject*>& Path);
  void AddRow(const String& Name, const String& Type, const String& Value);
  int32_t FStoredWidths[3] = {};  // the list's columns as stored, while it lists nothing
};
