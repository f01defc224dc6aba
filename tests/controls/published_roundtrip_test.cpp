// Every published class of the window layer and the bound controls, as a designer stores it: each
// property set to a value other than the one a new component has, the form written and read
// again, and the property compared. A value lost here is one a designer would lose on save (a
// property whose constructor value differs from its declared default is the usual cause).
#include <gtest/gtest.h>

#include "controls/KivCtrls.h"
#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/Forms.h"

namespace {
bool Simple(PPropInfo P) {
  switch (P->PropType->Kind) {
    case tkInteger:
    case tkInt64:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkString:
    case tkLString:
    case tkWString:
      return P->HasWriter && std::string_view(P->PropType->FName) != "TComponentName";
    default:
      return false;
  }
}

String ValueText(TObject* O, PPropInfo P) {
  if (P->PropType->Kind == tkString || P->PropType->Kind == tkLString || P->PropType->Kind == tkWString)
    return "'" + GetStrProp(O, P) + "'";
  return IntToStr(GetOrdProp(O, P));
}

// Sets P to something else than it holds, where the property takes another value.
void Change(TObject* O, PPropInfo P) {
  switch (P->PropType->Kind) {
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(O, P, GetStrProp(O, P) + "ab");
      break;
    case tkEnumeration: {
      int64_t N = int64_t(P->PropType->EnumNames.size());
      if (N < 2) return;
      SetOrdProp(O, P, (GetOrdProp(O, P) + 1) % N);
      break;
    }
    case tkSet:
      SetOrdProp(O, P, GetOrdProp(O, P) ^ 1);
      break;
    case tkChar:
      SetOrdProp(O, P, GetOrdProp(O, P) == 'x' ? 'y' : 'x');
      break;
    default:
      SetOrdProp(O, P, GetOrdProp(O, P) + 3);
      break;
  }
}

// An auto-sized control (a label, an edit's height, a combo box's) measures itself: sized by hand
// it takes its measure back, as the designer has it.
void MeasureAgain(TComponent* C) {
  if (auto* L = DynCast<TCustomLabel>(C); L && L->AutoSize()) {
    L->SetAutoSize(false);
    L->SetAutoSize(true);
  } else if (auto* E = DynCast<TCustomEdit>(C); E && E->AutoSize()) {
    E->SetAutoSize(false);
    E->SetAutoSize(true);
  }
}

// The components a designer places: registered, constructible, not a root or a data object.
// One that a form writes only inside its container (a menu's item) is left to its container's tests.
bool StoredByTheForm(TClass C) {
  auto* Form = new TForm(nullptr);
  Form->SetName("RoundTrip");
  TComponent* X = C->CreateComponent(Form);
  X->SetName("Probe1");
  if (auto* Ctl = DynCast<TControl>(X)) Ctl->SetParent(Form);
  bool Stored = WriteComponentText(Form).find("Probe1") != String::npos;
  Form->Destroy();
  return Stored;
}

std::vector<TClass> PlacedClasses() {
  std::vector<TClass> Out;
  for (TClass C : GetRegisteredClasses())
    if (C->CreateComponent && C->InheritsFrom(TComponent::StaticClass()) &&
        !C->InheritsFrom(TCustomForm::StaticClass()) && !C->InheritsFrom(TDataObject::StaticClass()) &&
        !C->InheritsFrom(TDataModule::StaticClass()) && StoredByTheForm(C))
      Out.push_back(C);
  return Out;
}
}  // namespace

TEST(PublishedRoundTrip, EveryPropertySetOnEveryPlacedClassReadsBackAsWritten) {
  // A root selector made active looks for its (empty) data file: nothing to tell here.
  TMessageSink Sink = MessageSink;
  MessageSink = [](TMessageKind, const String&) {};
  std::vector<String> Lost;
  int Checked = 0;
  for (TClass C : PlacedClasses()) {
    for (PPropInfo P : GetPropInfos(C)) {
      if (!Simple(P)) continue;
      auto* Form = new TForm(nullptr);
      Form->SetName("RoundTrip");
      TComponent* X = C->CreateComponent(Form);
      X->SetName("Probe1");
      if (auto* Ctl = DynCast<TControl>(X)) Ctl->SetParent(Form);
      String Set;
      try {
        String Was = ValueText(X, P);
        Change(X, P);
        // An auto-sized control measures itself: sized by hand it takes its measure back, as the
        // designer has it.
        MeasureAgain(X);
        if (ValueText(X, P) == Was) {
          Form->Destroy();
          continue;
        }
        Set = ValueText(X, P);
        String Text = WriteComponentText(Form);
        Form->Destroy();
        Form = new TForm(nullptr);
        std::string Cp932 = Cp932Encode(Text);
        TMemoryStream In(Cp932), Binary;
        ObjectTextToBinary(In, Binary);
        Binary.SetPosition(0);
        TReader Reader(Binary);
        Reader.ReadRootComponent(Form);
        TComponent* Y = Form->FindComponent("Probe1");
        ++Checked;
        if (!Y)
          Lost.push_back(C->ClassName + "." + P->Name + ": the component did not come back");
        else if (String Read = ValueText(Y, P); Read != Set)
          Lost.push_back(C->ClassName + "." + P->Name + ": set " + Set + ", read " + Read);
      } catch (const Exception& E) {
        Lost.push_back(C->ClassName + "." + P->Name + ": " + E.Message());
      }
      Form->Destroy();
    }
  }
  MessageSink = Sink;
  String All;
  for (const String& L : Lost) All += L + "\n";
  EXPECT_TRUE(Lost.empty()) << Lost.size() << " of " << Checked << " lost:\n" << All;
  EXPECT_GT(Checked, 100);
}

// The form itself, as a designer stores it: its own properties too come back as they were set.
TEST(PublishedRoundTrip, EveryPropertySetOnAFormReadsBackAsWritten) {
  std::vector<String> Lost;
  int Checked = 0;
  auto Make = [] {
    auto* Form = new TForm(nullptr);
    Form->SetDesigning(true);
    return Form;
  };
  for (PPropInfo P : GetPropInfos(TForm::StaticClass())) {
    if (!Simple(P)) continue;
    TForm* Form = Make();
    Form->SetName("RoundTrip");
    try {
      String Was = ValueText(Form, P);
      Change(Form, P);
      String Set = ValueText(Form, P);
      if (Set == Was) {
        Form->Destroy();
        continue;
      }
      String Text = WriteComponentText(Form);
      Form->Destroy();
      Form = Make();
      ReadComponentText(Form, Text);
      ++Checked;
      if (String Read = ValueText(Form, P); Read != Set)
        Lost.push_back(String(P->Name) + ": set " + Set + ", read " + Read + "\n" + Text);
    } catch (const Exception& E) {
      Lost.push_back(String(P->Name) + ": " + E.Message());
    }
    Form->Destroy();
  }
  String All;
  for (const String& L : Lost) All += L + "\n";
  EXPECT_TRUE(Lost.empty()) << Lost.size() << " of " << Checked << " lost:\n" << All;
  EXPECT_GT(Checked, 10);
}
