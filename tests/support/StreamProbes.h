// Probe classes of the streams, shared by their tests and the fuzz targets: a component publishing
// one property of every kind the streams know, a nested non-component object two levels deep, a
// collection, references and an event; a plain leaf; a root with a published method. With them,
// builders of bytes and of trees, and conversions between the forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/Streams.h"

enum TStKind { skNone, skDebit, skCredit };
// Names that collide with the words True, False and nil, ignoring case.
enum TStAnswer { saMaybe, saTrue, saFalse, saNil };
const TTypeInfo* TypeInfoFor(TypeTag<TStKind>);
const TTypeInfo* TypeInfoFor(TypeTag<TStAnswer>);

class TStNode;

class TStInner : public TPersistent {
  KIV_CLASS(TStInner, TPersistent)
 public:
  int16_t FLevel = 0;
  TStNode* FLink = nullptr;  // a reference held two objects deep
};

class TStNote : public TPersistent {
  KIV_CLASS(TStNote, TPersistent)
 public:
  TStNote();
  void Destroy() override;
  String FText;
  int32_t FCount = 0;
  TStInner* FInner;
};

class TStLine : public TCollectionItem {
  KIV_CLASS(TStLine, TCollectionItem)
 public:
  explicit TStLine(TCollection* C) : TCollectionItem(C), FInner(new TStInner) {}
  void Destroy() override;
  String FCaption;
  Currency FAmount;
  TStNode* FTarget = nullptr;
  TStInner* FInner;  // an object inside an item
};

class TStNode : public TComponent {
  KIV_CLASS(TStNode, TComponent)
 public:
  explicit TStNode(TComponent* AOwner);
  void Destroy() override;
  void Loaded() override;
  void SetName(const String& NewName) override;
  // Like the model's wide owners, a node does not pass insertions on to what it owns.
  void Notification(TComponent* Component, TOperation Operation) override;
  TComponent* GetChildOwner() override { return this; }
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  int32_t FInt = 0;
  int16_t FSmall = 0;
  uint8_t FByte = 0;
  uint32_t FCard = 0;
  int64_t FBig = 0;
  char FCh = 0;
  TStKind FKind = skNone;
  TStAnswer FAnswer = saMaybe;
  bool FFlag = false;
  TSet<TStKind> FKinds;
  double FRatio = 0;
  float FSingle = 0;
  long double FExt = 0;
  Currency FAmount;
  TDateTime FWhen;
  Comp FComp;
  String FCaption;
  TStNode* FRef = nullptr;
  TComponent* FOther = nullptr;
  TStNote* FNote;
  TCollection* FLines;
  TNotifyEvent FOnPing;
  String FHidden;
  bool OwnerWasLoading = false;  // seen by the constructor

  int32_t GetArea() const { return FInt * 2; }
  static int Live;  // instances alive, to show that failed reads leave none
  uint64_t Serial;
  static std::vector<String> LoadLog;  // names in the order Loaded ran
  static String FailLoaded;            // Loaded of the object of that name raises
  static String FreeInLoaded;          // Loaded of a root frees its own component of that name
  static String RetryOnName;           // naming a node so retries the pending references, as the
                                       // end of a read nested in a property's setter does
};

// A leaf with a few plain values, like an account.
class TStPlain : public TComponent {
  KIV_CLASS(TStPlain, TComponent)
 public:
  explicit TStPlain(TComponent* AOwner) : TComponent(AOwner) { ++Live; }
  void Destroy() override;
  String FCode;
  String FDataName;
  int32_t FValue = 0;
  Currency FAmount;
  TDateTime FDate;
  TStNode* FPeer = nullptr;
  static int Live;
};

// A root class that publishes an event handler.
class TStRoot : public TStNode {
  KIV_CLASS(TStRoot, TStNode)
 public:
  explicit TStRoot(TComponent* AOwner) : TStNode(AOwner) {}
  void PingHandler(TObject*) { ++Pings; }
  int Pings = 0;
};

// The global lookup the tests install, as data objects do: the earliest created live node of a name
// (ignoring case), through an index.
TComponent* FindNodeGlobally(const String& Name);

// Byte-building helpers: a short string, little-endian numbers.
std::string Short(std::string_view S);
std::string Le16(int V);
std::string Le32(uint32_t V);
std::string Ext(std::initializer_list<int> TenBytes);
// Writes Root and answers the stream's bytes.
std::string WriteBytes(TComponent* Root);
// Reads bytes (null: constructs the root); the caller destroys the result.
TComponent* ReadBytes(std::string_view Bytes, TComponent* Instance = nullptr);
std::string BinToText(std::string_view Bytes);
std::string TextToBin(std::string_view Text);
// A tree of every kind of value, references inside and across owners.
TStRoot* MakeTree();
// A second root whose references point into Book (a tree of MakeTree) and into itself.
TStNode* MakeJournal(TStRoot* Book);
