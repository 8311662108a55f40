/*
 * Holds the currently registered ad adapters and in-house ad registry, so callers can reach them
 * without knowing who created them. Get returns null while a slot is empty, and the in-house
 * helpers then do nothing or report false.
 */
#include "ads/i_ads_interface.h"
#include "ads/in_house_ads.h"
#include "ads/per_engine.h"

namespace {

// Non-owning pointers: nothing here deletes them, so an object must unregister before it is
// destroyed.
struct Registered {
  IAdsAdapter* appLovin = nullptr;
  IAdsAdapter* levelPlay = nullptr;
  IInHouseAds* inHouse = nullptr;
};

Registered& State() { return PerEngine<Registered>(); }

}  // namespace

// The latest registration replaces the earlier one; any network other than AppLovin uses the
// levelPlay slot.
void AdsAdapters::Register(AdsNetwork network, IAdsAdapter* adapter) {
  (network == AdsNetwork::AppLovin ? State().appLovin : State().levelPlay) = adapter;
}

// Clears a slot only if it still holds this adapter: when B has replaced A, a late Unregister(A)
// leaves B in place.
void AdsAdapters::Unregister(const IAdsAdapter* adapter) {
  if (State().appLovin == adapter) State().appLovin = nullptr;
  if (State().levelPlay == adapter) State().levelPlay = nullptr;
}

IAdsAdapter* AdsAdapters::Get(AdsNetwork network) {
  return network == AdsNetwork::AppLovin ? State().appLovin : State().levelPlay;
}

void InHouseAds::Register(IInHouseAds* registry) { State().inHouse = registry; }

void InHouseAds::Unregister(const IInHouseAds* registry) {
  if (State().inHouse == registry) State().inHouse = nullptr;
}

IInHouseAds* InHouseAds::Get() { return State().inHouse; }

void InHouseAds::Show(InHouseSlot slot) {
  if (IInHouseAds* r = Get()) r->ShowInHouseAd(slot);
}

void InHouseAds::Hide(InHouseSlot slot) {
  if (IInHouseAds* r = Get()) r->HideInHouseAd(slot);
}

bool InHouseAds::IsShowing(InHouseSlot slot) {
  const IInHouseAds* r = Get();
  return r != nullptr && r->IsShowing(slot);
}
