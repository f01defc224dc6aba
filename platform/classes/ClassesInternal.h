// The component's workings behind its public face, for the object model and the streams only: the
// owned list with its holes and name index, the state flags the streams set, the chain of a
// component's pending references, the fetches ahead of a tree's destruction, and the hooks by which
// a going component or collection item tells the streams.
#pragma once

#include <memory>
#include <string_view>

#include "platform/classes/Classes.h"

// The owned components in order. A component leaving from the middle leaves a hole, filled in by
// the next look at positions, so that taking many components out of a long list (the slips of an
// account from the slip folder) is linear rather than quadratic.
struct TOwnedList : ClassesImpl::TOwnedItems {
  struct TNameIndex;
  std::unique_ptr<TNameIndex> Index;  // built once the list is long (see FindComponent)
  TOwnedList();
  ~TOwnedList();
  size_t Count() const { return Items.size() - Holes; }
  // The list without holes; each component's place is its index in it.
  auto& Compact() {
    if (Holes) CloseHoles();
    return Items;
  }
  void CloseHoles();
  void Add(TComponent* C);
  void Take(TComponent* C);
  TComponent* Last();  // null when empty
  void PrefetchBeforeLast() const;
  void DropTrailingHoles();
  void IndexAdd(TComponent* C);
  void IndexRemove(TComponent* C);
  void BuildIndex();
};

struct TClassesInternals {
  static TOwnedList* Owned(const TComponent* C) { return static_cast<TOwnedList*>(C->FOwned.get()); }
  static const String& NameOf(const TComponent* C) { return C->FName; }
  static uint32_t& OwnedIndex(TComponent* C) { return C->FOwnedIndex; }
  static void SetState(TComponent* C, TComponentStateFlag Flag, bool On) { C->SetStateFlag(Flag, On); }
  // The head of the chain of a component's pending references in the streams' list (none:
  // UINT32_MAX). Kept in the component, as a map beside the list would cost a cache miss per
  // reference on large reads.
  static uint32_t& PendingHead(TComponent* C) { return C->FPendingHead; }
  // Starts fetching what Owner->FindComponent(Name) reads, so that a caller with other work to do
  // does not wait for those cache misses, in three stages a little apart, each once the one before
  // is at hand: the index slot (Stage 0), the component it names (1), that component's name (2).
  static void PrefetchName(const TComponent* Owner, std::string_view Name, int Stage = 0);
  // The same two with the name's hash (NameHash) taken once by a caller that looks up many names:
  // FindComponent's answer, and its fetches ahead, Stage 3 reaching what a reference to the
  // component found touches there (see PrefetchForReferrer).
  static uint32_t NameHash(std::string_view Name);
  static TComponent* FindComponent(const TComponent* Owner, std::string_view Name, uint32_t Hash);
  static void PrefetchName(const TComponent* Owner, std::string_view Name, uint32_t Hash, int Stage);
  static void PrefetchForDestroy(const TComponent* C);
  static void PrefetchForReferrer(const TComponent* C) { C->PrefetchForReferrer(); }
  static bool HasFixups(const TCollectionItem* Item) { return Item->FHasFixups; }
  static void SetHasFixups(TCollectionItem* Item, bool Value) { Item->FHasFixups = Value; }

  // What TComponent does through its fields, out of the public class.
  static void Insert(TComponent* Owner, TComponent* Component);
  static void Remove(TComponent* Owner, TComponent* Component);
  static void ChangeName(TComponent* C, const String& NewName);
  static void RemoveNotification(TComponent* C, TComponent* Component);
};

// --- Hooks into the streams (defined with them) ----------------------------------------------
// Drops the pending references recorded for properties of Instance; called by TComponent::Destroy
// for a component that carries csFixups.
void RemoveFixupsOfInstance(TComponent* Instance);
// Tells the readers at work that Component is going, so that none of them touches it again (a
// Loaded may free a component read after it, a failed read's cleanup may cascade). Called by
// TComponent::Destroy.
void ForgetLoadedComponent(TComponent* Component);
// Drops the references still waiting that were recorded within Item (for it or an object inside
// it); called by TCollectionItem::Destroy.
void RemoveFixupsInside(TCollectionItem* Item);
