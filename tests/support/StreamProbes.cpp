// The streams' probe classes, their global lookup, and the builders of bytes and trees.
#include "tests/support/StreamProbes.h"

#include <map>

// Supplies the classes that stream tests write and read, and the helpers that build their input
// and expected bytes. Nodes enter a global index when they are named and leave it when they are
// renamed or destroyed, and FindNodeGlobally answers from that index. Static switches make a node
// fail, destroy a component or retry references at a chosen moment of loading. MakeTree builds a
// tree of edge values and references, and MakeJournal builds a second root that refers into it, so
// that tree must exist first.
const TTypeInfo* TypeInfoFor(TypeTag<TStKind>) {
  static const TTypeInfo I = EnumTypeInfo("TStKind", {"skNone", "skDebit", "skCredit"});
  return &I;
}
const TTypeInfo* TypeInfoFor(TypeTag<TStAnswer>) {
  // Three names repeat words of the text form in varied case, so reading a value by name can be
  // confused with them.
  static const TTypeInfo I = EnumTypeInfo("TStAnswer", {"saMaybe", "TRUE", "false", "Nil"});
  return &I;
}

// Raised in the constructor and lowered in Destroy, so a test can tell whether nodes were left
// behind.
int TStNode::Live = 0;
namespace {
// Live named nodes by name in upper case, each name's nodes by serial (the order of creation).
std::map<String, std::map<uint64_t, TStNode*>>& NodesByName() {
  static std::map<String, std::map<uint64_t, TStNode*>> Nodes;
  return Nodes;
}
// Only counts up, so a serial is not reused when a node goes and the order within a name stays the
// order of creation.
uint64_t NodeSerial = 0;

void Index(TStNode* N) {
  if (!N->Name().empty()) NodesByName()[UpperCase(N->Name())][N->Serial] = N;
}
// Must run while the node still has the name it was indexed under. A named node is taken to be in
// the index, so the result of find is used unchecked.
void Unindex(TStNode* N) {
  if (N->Name().empty()) return;
  auto It = NodesByName().find(UpperCase(N->Name()));
  It->second.erase(N->Serial);
  // FindNodeGlobally takes the first node of an entry without a check, so an entry must not stay
  // behind empty.
  if (It->second.empty()) NodesByName().erase(It);
}
}  // namespace

// Case does not matter, and of several nodes with one name the oldest wins: with "Cash" at serial
// 3 and "CASH" at 7, either spelling gives serial 3. Null when no live node has the name.
TComponent* FindNodeGlobally(const String& Name) {
  auto It = NodesByName().find(UpperCase(Name));
  return It == NodesByName().end() ? nullptr : It->second.begin()->second;
}
std::vector<String> TStNode::LoadLog;
// This switch and the two after it are off while empty. Being static, they act on every node until
// they are cleared.
String TStNode::FailLoaded;
String TStNode::FreeInLoaded;
String TStNode::RetryOnName;

TClass TStInner::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TStInner>()
                                     .Property("Level", &TStInner::FLevel)
                                     .Default(0)
                                     .Property("Link", &TStInner::FLink)
                                     .Build();
  return &Info;
}

TStNote::TStNote() : FInner(new TStInner) {}
// The note made FInner in its constructor and owns it, so it goes first, while the note is still
// whole.
void TStNote::Destroy() {
  FInner->Destroy();
  TPersistent::Destroy();
}
TClass TStNote::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TStNote>()
                                     .Property("Text", &TStNote::FText)
                                     .Property("Count", &TStNote::FCount)
                                     .Default(0)
                                     .Property("Inner", &TStNote::FInner)
                                     .Build();
  return &Info;
}

void TStLine::Destroy() {
  FInner->Destroy();
  TCollectionItem::Destroy();
}
TClass TStLine::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TStLine>()
                                     .Property("Caption", &TStLine::FCaption)
                                     .Property("Amount", &TStLine::FAmount)
                                     .Property("Target", &TStLine::FTarget)
                                     .Property("Inner", &TStLine::FInner)
                                     .Build();
  return &Info;
}

// The collection makes TStLine items, which the cast in MakeTree relies on.
TStNode::TStNode(TComponent* AOwner)
    : TComponent(AOwner), FNote(new TStNote), FLines(new TCollection(TStLine::StaticClass(), this)) {
  // Kept because the owner's loading state may have changed by the time a test looks; false
  // without an owner.
  OwnerWasLoading = AOwner && AOwner->InState(csLoading);
  ++Live;
  // Index files the node under its serial, so this must be set before the node gets a name.
  Serial = ++NodeSerial;
}
void TStNode::Destroy() {
  --Live;
  // Done before the base class takes the node apart, while Name still leads to its entry; from
  // here on the global lookup no longer finds it.
  Unindex(this);
  FNote->Destroy();
  FLines->Destroy();
  TComponent::Destroy();
}
void TStNode::Loaded() {
  TComponent::Loaded();
  // Logged before the failure below, so the node that fails is the last name in the log.
  LoadLog.push_back(Name());
  if (!FailLoaded.empty() && Name() == FailLoaded) throw EComponentError("Loaded failed");
  // Only a node without an owner does this, so the named component disappears while the root's own
  // Loaded is running.
  if (!Owner() && !FreeInLoaded.empty())
    if (TComponent* C = FindComponent(FreeInLoaded)) C->Destroy();
}
void TStNode::SetName(const String& NewName) {
  {
    // Unindex searches by the current name, so the old entry must go before the base class changes
    // it.
    Unindex(this);
    struct TReindex {
      TStNode* Node;
      ~TReindex() { Index(Node); }
    } Reindex{this};  // under the new name, or the old one when the name was refused
    TComponent::SetName(NewName);
  }
  // Runs after the block above has closed and Reindex has filed the node, so references being
  // retried can already find it under its new name.
  if (!RetryOnName.empty() && NewName == RetryOnName) GlobalFixupReferences();
}
void TStNode::Notification(TComponent* Component, TOperation Operation) {
  // Insertions stop here; other operations, such as removal, still reach the base class.
  if (Operation != opInsert) TComponent::Notification(Component, Operation);
}
void TStNode::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  TComponent::GetChildren(Proc, Root);
  // Passes on every owned component, named or not, so MakeTree's unnamed line is included.
  for (int I = 0; I < GetComponentCount(); ++I) Proc(ComponentAt(I));
}
TClass TStNode::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TStNode>()
                                     .Property("Int", &TStNode::FInt)
                                     .Default(0)
                                     .Property("Small", &TStNode::FSmall)
                                     .Default(0)
                                     .Property("Byte", &TStNode::FByte)
                                     .Default(0)
                                     .Property("Card", &TStNode::FCard)
                                     .Default(0)
                                     .Property("Big", &TStNode::FBig)
                                     .Default(0)
                                     .Property("Ch", &TStNode::FCh)
                                     .Default(0)
                                     .Property("Kind", &TStNode::FKind)
                                     .Default(skNone)
                                     .Property("Answer", &TStNode::FAnswer)
                                     .Default(saMaybe)
                                     .Property("Flag", &TStNode::FFlag)
                                     .Default(0)
                                     .Property("Kinds", &TStNode::FKinds)
                                     .Default(0)
                                     .Property("Ratio", &TStNode::FRatio)
                                     .Property("Single", &TStNode::FSingle)
                                     .Property("Ext", &TStNode::FExt)
                                     .Property("Amount", &TStNode::FAmount)
                                     .Property("When", &TStNode::FWhen)
                                     .Property("Comp", &TStNode::FComp)
                                     .Property("Caption", &TStNode::FCaption)
                                     .Property("Ref", &TStNode::FRef)
                                     .Property("Other", &TStNode::FOther)
                                     .Property("Note", &TStNode::FNote)
                                     .Property("Lines", &TStNode::FLines)
                                     .Property("OnPing", &TStNode::FOnPing)
                                     .Property("Hidden", &TStNode::FHidden)
                                     .Stored(false)
                                     .ReadOnly("Area", &TStNode::GetArea)
                                     .Build();
  return &Info;
}

int TStPlain::Live = 0;
void TStPlain::Destroy() {
  --Live;
  TComponent::Destroy();
}
TClass TStPlain::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TStPlain>()
                                     .Property("Code", &TStPlain::FCode)
                                     .Property("DataName", &TStPlain::FDataName)
                                     .Property("Value", &TStPlain::FValue)
                                     .Default(0)
                                     .Property("Amount", &TStPlain::FAmount)
                                     .Property("Date", &TStPlain::FDate)
                                     .Property("Peer", &TStPlain::FPeer)
                                     .Build();
  return &Info;
}

TClass TStRoot::StaticClass() {
  // Publishing the method by name is what lets MakeTree look up its address for OnPing.
  static const TClassInfo Info =
      TClassBuilder<TStRoot>().Method("PingHandler", &TStRoot::PingHandler).Build();
  return &Info;
}

// One length byte, then the text: "Cash" gives 04 43 61 73 68. Holds for up to 255 bytes, as the
// length is cut to one byte.
std::string Short(std::string_view S) {
  return std::string(1, char(S.size())) + std::string(S);
}
// Low byte first, negatives in two's complement: -200 is FF38 and gives 38 FF.
std::string Le16(int V) {
  return {char(V & 0xFF), char((V >> 8) & 0xFF)};
}
// Low half first: 100000 is 000186A0 and gives A0 86 01 00.
std::string Le32(uint32_t V) {
  return Le16(int(V & 0xFFFF)) + Le16(int(V >> 16));
}
// Takes ints so that bytes above 7F can be listed without a narrowing error; the count of ten is
// left to the caller.
std::string Ext(std::initializer_list<int> TenBytes) {
  std::string S;
  for (int B : TenBytes) S += char(B);
  return S;
}

std::string WriteBytes(TComponent* Root) {
  TMemoryStream S;
  S.WriteComponent(Root);
  // Copied into a string of its own, since the stream ends with this function.
  return std::string(S.Bytes());
}

TComponent* ReadBytes(std::string_view Bytes, TComponent* Instance) {
  TMemoryStream S(Bytes);
  return S.ReadComponent(Instance);
}

std::string BinToText(std::string_view Bytes) {
  TMemoryStream In(Bytes), Out;
  ObjectBinaryToText(In, Out);
  return std::string(Out.Bytes());
}

std::string TextToBin(std::string_view Text) {
  TMemoryStream In(Text), Out;
  ObjectTextToBinary(In, Out);
  return std::string(Out.Bytes());
}

// The root has no owner, so it belongs to the caller. Book owns Accounts and Slips, Accounts owns
// Cash and Bank, and Bank owns an unnamed line.
TStRoot* MakeTree() {
  auto* Root = new TStRoot(nullptr);
  Root->SetName("Book");
  Root->FInt = 200;
  Root->FSmall = -200;
  Root->FByte = 255;
  // Above 2147483647, so it is lost if it passes through a signed 32-bit value.
  Root->FCard = 4000000000u;
  Root->FBig = -900719925474099LL;  // beyond 32 bits, within the text form's 15 digits
  Root->FCh = 'Q';
  Root->FKind = skCredit;
  Root->FAnswer = saTrue;
  Root->FFlag = true;
  Root->FKinds = {skNone, skCredit};
  Root->FRatio = 0.1;
  Root->FSingle = 0.25f;
  Root->FExt = 1e-300L;
  Root->FAmount = Currency::FromScaled(12345000);  // 1234.5
  Root->FWhen = EncodeDate(2000, 1, 2);
  Root->FComp = Comp{-123456789012LL};
  // Two-byte characters, quotes, a line break and half-width kana in one string, each of which the
  // text form must carry through its quoting.
  Root->FCaption = "帳簿 'A'\r\nｶﾅ";
  Root->FHidden = "never stored";
  Root->FNote->FText = "note";
  Root->FNote->FInner->FLevel = 3;
  Root->FOnPing = TNotifyEvent::FromMethod(TMethod{Root->ClassType()->MethodAddress("PingHandler"), Root});
  // 20 in the high half and 10 in the low half, 1310730 in all.
  Root->SetDesignInfo(int32_t((20u << 16) | 10u));

  auto* A = new TStNode(Root);
  A->SetName("Accounts");
  A->FCaption = "資産";
  auto* Cash = new TStNode(A);
  Cash->SetName("Cash");
  Cash->FAmount = Currency(-5);
  Cash->FInt = -5;
  Cash->FAnswer = saFalse;  // the words False and nil as values
  auto* Bank = new TStNode(A);
  Bank->SetName("Bank");
  Bank->FInt = 100000;
  // One length byte counts to 255, so this needs a wider length; the caption of Slips below is the
  // longest that still fits.
  Bank->FCaption = std::string(300, 'b');
  Bank->FAnswer = saNil;
  auto* Line = new TStNode(Bank);  // no name, like a journal line
  Line->FRef = Cash;               // owned by another object: "Accounts.Cash"
  Line->FOther = Root;             // the root itself: "Owner"
  Line->FNote->FInner->FLink = Bank;
  auto* Slips = new TStNode(Root);
  Slips->SetName("Slips");
  Slips->FRef = A;  // owned by the root: "Accounts"
  Slips->FCaption = std::string(255, 's');
  auto* L1 = static_cast<TStLine*>(Slips->FLines->Add());
  L1->FCaption = "first";
  // One ten-thousandth, the smallest step of Currency.
  L1->FAmount = Currency::FromScaled(1);
  L1->FTarget = Bank;
  Slips->FLines->Add();  // an item with nothing to store
  return Root;
}

// Book must have the shape MakeTree gives it, since the lookups below are not checked for null.
// The journal is a root of its own and also belongs to the caller.
TStNode* MakeJournal(TStRoot* Book) {
  auto* Journal = new TStNode(nullptr);
  Journal->SetName("Journal");
  auto* J1 = new TStNode(Journal);
  J1->SetName("J1");
  J1->FRef =
      static_cast<TStNode*>(Book->FindComponent("Accounts")->FindComponent("Cash"));  // "Accounts.Cash"
  J1->FOther = Book;                                                                  // "Book.Owner"
  auto* Line = new TStNode(Journal);
  Line->FRef = J1;                                                                   // "J1"
  // Puts a reference to the other root two objects deep, inside the inner object of a note, and on
  // a node without a name.
  Line->FNote->FInner->FLink = static_cast<TStNode*>(Book->FindComponent("Slips"));  // "Book.Slips"
  return Journal;
}
