/*
 * Keeps one pointer per engine to the registered video list and answers the slots from it, with
 * counts of zero while none is registered.
 */
#include "ads/inhouse/in_house_videos.h"

#include "ads/per_engine.h"

namespace {
struct Registered {
  IInHouseVideoList* list = nullptr;
};
}  // namespace

void InHouseVideos::Register(IInHouseVideoList* list) { PerEngine<Registered>().list = list; }

// An old list leaving late cannot remove a newer one.
void InHouseVideos::Unregister(const IInHouseVideoList* list) {
  if (PerEngine<Registered>().list == list) PerEngine<Registered>().list = nullptr;
}

IInHouseVideoList* InHouseVideos::Get() { return PerEngine<Registered>().list; }

std::size_t InHouseVideos::AppCount() { return Get() ? Get()->VideoApps().size() : 0; }

std::size_t InHouseVideos::FileCount() { return Get() ? Get()->VideoFiles().size() : 0; }
