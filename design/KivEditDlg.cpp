// The data object picker dialog, read from its stored form (KivEditDlg.txt, carried inside the
// package).
#include "design/KivEditDlg.h"

#include <algorithm>
#include <string_view>

#include "binding/Kiv.h"

// Shows the object tree below a root and the published properties of the node selected in it. The
// unit's start registers the form text, from which the factory builds a dialog. The caller sets
// the root and an optional preselection before showing it, because the tree is built when the form
// shows. From then on each accepted selection change replaces the selected object and refills the
// grid. That object is shared state: it drives the property list and is what the caller reads
// back.
extern const std::string_view KivEditDlgFormText;

namespace {
const char* const Header[] = {" プロパティ名", " 型", " 値"};
}  // namespace

TClass TKivEditDlg::StaticClass() {
  // These strings are the names the stored form binds by, so a component or handler renamed here
  // must be renamed there too.
  static const TClassInfo Info = TClassBuilder<TKivEditDlg>()
                                     .Field("TreeView1", &TKivEditDlg::TreeView1)
                                     .Field("Splitter1", &TKivEditDlg::Splitter1)
                                     .Field("Panel1", &TKivEditDlg::Panel1)
                                     .Field("StringGrid1", &TKivEditDlg::StringGrid1)
                                     .Field("Panel3", &TKivEditDlg::Panel3)
                                     .Field("Label1", &TKivEditDlg::Label1)
                                     .Field("Label2", &TKivEditDlg::Label2)
                                     .Field("OKBtn", &TKivEditDlg::OKBtn)
                                     .Field("BuCancelBtn", &TKivEditDlg::BuCancelBtn)
                                     .Field("Label3", &TKivEditDlg::Label3)
                                     .Field("Label4", &TKivEditDlg::Label4)
                                     .Method("FormCreate", &TKivEditDlg::FormCreate)
                                     .Method("FormShow", &TKivEditDlg::FormShow)
                                     .Method("TreeView1Change", &TKivEditDlg::TreeView1Change)
                                     .Build();
  return &Info;
}

TKivEditDlg::TKivEditDlg(TComponent* AOwner) : TForm(AOwner) {}

TKivEditDlg* TKivEditDlg::Create(TComponent* AOwner) {
  auto* Dialog = new TKivEditDlg(AOwner);
  try {
    InitComponentFromText(Dialog);
    Dialog->CheckStoredForm();
    Dialog->DoCreate();
  } catch (...) {
    Dialog->Free();
    throw;
  }
  return Dialog;
}

void TKivEditDlg::CheckStoredForm() {
  // Every component is there (the reader checks the fields); the list needs its three columns.
  if (StringGrid1->ColCount() < 3)
    throw EReadError(Format(KivEditDlgMsg::TooFewColumns, IntToStr(StringGrid1->ColCount())));
  for (int C = 0; C < 3; ++C) FStoredWidths[C] = StringGrid1->ColWidths(C);
}

void TKivEditDlg::FormCreate(TObject*) {
  StringGrid1->SetRowCount(2);
  StringGrid1->SetFixedRows(1);
  for (int C = 0; C < 3; ++C) StringGrid1->SetCells(C, 0, Header[C]);
}

void TKivEditDlg::FormShow(TObject*) {
  UpdateInstancePane();
}

void TKivEditDlg::UpdateInstancePane() {
  Updating = true;
  TTreeNodes* Items = TreeView1->Items();
  Items->BeginUpdate();
  // The update ends also when reading a property's value raises.
  struct TEndUpdate {
    TTreeNodes* Items;
    ~TEndUpdate() { Items->EndUpdate(); }
  } End{Items};
  Items->Clear();
  if (RootObject) {
    TTreeNode* Root = Items->AddObject(nullptr, NodeText(RootObject), RootObject);
    TTreeNode* ToSelect = Root;
    AddObjectNodes(Root, RootObject);
    Updating = false;
    // Nodes in tree order; a preselection outside the tree gives way to the root.
    if (SelectedObject)
      for (int I = 0; I < Items->Count(); ++I)
        if (Items->Item(I)->Data() == SelectedObject) {
          ToSelect = Items->Item(I);
          break;
        }
    SelectedObject = DynCast<TDataObject>(ToSelect->Data());
    Root->Expand(false);
    TreeView1->SetSelected(ToSelect);
  } else {
    SelectedObject = nullptr;
    Updating = false;
  }
  ListupProps();
}

String TKivEditDlg::NodeText(TComponent* C) {
  // A component that is no data object shows in brackets, so that what it owns can be reached;
  // it cannot be chosen itself.
  auto* D = DynCast<TDataObject>(C);
  if (!D) return "[" + (C->Name().empty() ? C->ClassName() : C->Name()) + "]";
  // What a person knows the object by comes first, where the pane's edge does not cut it: its
  // name, else its class; then what identifies it, its identifier or, without one, its place
  // among its owner's objects (a journal line).
  String Text = (D->Fixed() ? "*" : "") + (D->DataName().empty() ? String(D->ClassName()) : D->DataName());
  if (!D->GetOID().empty()) return Text + "  " + D->GetOID();
  if (C->Owner()) return Text + "  #" + IntToStr(C->GetComponentIndex() + 1);
  return Text;
}

void TKivEditDlg::AddObjectNodes(TTreeNode* Parent, TComponent* Obj) {
  for (int I = 0; I < Obj->GetComponentCount(); ++I) {
    TComponent* C = Obj->ComponentAt(I);
    AddObjectNodes(TreeView1->Items()->AddChildObject(Parent, NodeText(C), C), C);
  }
}

void TKivEditDlg::TreeView1Change(TObject*, TTreeNode* Node) {
  if (Updating) return;
  // A bracketed node carries a component that is no data object, so the cast gives null: the
  // property list empties and the label reads "nil".
  SelectedObject = Node ? DynCast<TDataObject>(Node->Data()) : nullptr;
  ListupProps();
  Label2->SetCaption(SelectedObject ? SelectedObject->ClassName() : String("nil"));
}

void TKivEditDlg::ListupProps() {
  StringGrid1->SetRowCount(1);
  for (int C = 0; C < 3; ++C) StringGrid1->SetCells(C, 0, Header[C]);
  if (SelectedObject) ListUpPropsInner(SelectedObject, String());
  if (StringGrid1->RowCount() < 2) StringGrid1->SetRowCount(2);
  StringGrid1->SetFixedRows(1);
  FitColumns();
}

void TKivEditDlg::FitColumns() {
  // Each column as wide as its widest cell, so that names, types and values show whole and side by
  // side; with nothing listed, the stored widths.
  TCanvas* Canvas = StringGrid1->Canvas();
  Canvas->Font()->Assign(StringGrid1->Font());
  const bool Listed = SelectedObject != nullptr;
  for (int C = 0; C < 3; ++C) {
    int32_t Widest = Listed ? 0 : FStoredWidths[C];
    for (int32_t R = 0; R < StringGrid1->RowCount(); ++R)
      Widest = std::max(Widest, Canvas->TextWidth(StringGrid1->Cells(C, R)) + CellPadding);
    StringGrid1->SetColWidths(C, Widest);
  }
}

void TKivEditDlg::ListUpPropsInner(TPersistent* Obj, const String& Indent) {
  std::vector<const TObject*> Path;
  ListUpPropsInner(Obj, Indent, Path);
}

void TKivEditDlg::ListUpPropsInner(TPersistent* Obj, const String& Indent,
                                   std::vector<const TObject*>& Path) {
  // Path holds only the chain from the first object down to this one, not everything visited. If A
  // refers to B through two properties, B is expanded under both; B's reference back to A gets a
  // row but no expansion.
  Path.push_back(Obj);
  for (PPropInfo P : GetPropInfos(Obj->ClassType())) {
    if (P->PropType->Name() == "TComponentName" || PropKind(P) == tkMethod) continue;
    bool IsObject = false;
    String Value = PropValueToStr(Obj, P, IsObject);
    AddRow(Indent + "  " + P->Name, P->PropType->Name(), Value);
    if (!IsObject) continue;
    // An object already listed above this row would be listed without end: its row stays, with
    // nothing below it.
    auto* Ref = DynCast<TPersistent>(GetObjectProp(Obj, P));
    if (Ref && std::find(Path.begin(), Path.end(), Ref) == Path.end())
      ListUpPropsInner(Ref, Indent + "  ", Path);
  }
  Path.pop_back();
}

void TKivEditDlg::AddRow(const String& Name, const String& Type, const String& Value) {
  // Rows count from 0, so the old count is the new row's index: with only the heading present, the
  // count is 1 and the property lands in row 1.
  int32_t Row = StringGrid1->RowCount();
  StringGrid1->SetRowCount(Row + 1);
  StringGrid1->SetCells(0, Row, Name);
  StringGrid1->SetCells(1, Row, Type);
  StringGrid1->SetCells(2, Row, Value);
}

void TKivEditDlg::SetComponentProp(const String& PropName, const String& Value) {
  // Nested properties are out of reach here: a dotted name such as "Font.Size" is ignored, as is
  // any call without a selected object.
  if (!SelectedObject || PropName.find('.') != String::npos) return;
  if (PPropInfo P = GetPropInfo(SelectedObject, PropName)) StrToPropValue(SelectedObject, P, Value);
}

namespace KivReg {
void Initialize() {
  RegisterFormText(TKivEditDlg::StaticClass(), String(KivEditDlgFormText), false, "KivEditDlg.txt");
}
void Finalize() {
  UnregisterFormText(TKivEditDlg::StaticClass());
}
}  // namespace KivReg
