#include "platform/sdk/native_rating.h"

#include <algorithm>

#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/sdk/native_rating_dialog.h"

namespace engine::sdk {

NativeRating& NativeRating::Get() { return Engine::Current().System<NativeRating>(); }

NativeRatingDialog* NativeRating::dialog() const { return dialog_.Get(); }

void NativeRating::ShowRatingDialog(std::function<void()> closed) {
  requests_.push_back({Time::realtimeSinceStartup});
  const std::size_t index = requests_.size() - 1;
  if (!showDialogs_ || IsShowing()) {
    Log::Info(IsShowing() ? "Rating dialog requested while one is up: not shown again"
                          : "Rating dialog requested: recorded, no window to show it in");
    pending_.push_back({index, std::move(closed), engine::detail::gFrameSerial, 0});
    return;
  }
  Log::Info("Rating dialog shown");
  requests_[index].shown = true;
  showing_ = static_cast<std::ptrdiff_t>(index);
  showingClosed_ = std::move(closed);
  dialog_ = NativeRatingDialog::Create();
}

void NativeRating::Finish(int stars) { Finish(stars, engine::detail::gFrameSerial); }

void NativeRating::Finish(int stars, std::int64_t frame) {
  if (!IsShowing()) return;
  const auto index = static_cast<std::size_t>(showing_);
  showing_ = -1;
  dialog_ = {};
  // The answer comes from inside a click: the game hears of it in the next frame, as it would
  // from the platform.
  pending_.push_back({index, std::move(showingClosed_), frame, std::clamp(stars, 0, 5)});
  showingClosed_ = nullptr;
}

void NativeRating::Poll() {
  // An overlay taken down by anyone else (in an earlier frame) counts as dismissed now.
  if (IsShowing() && !dialog_) Finish(0, engine::detail::gFrameSerial - 1);
  std::vector<Pending> due;
  const auto split = std::stable_partition(pending_.begin(), pending_.end(), [](const auto& p) {
    return p.queuedInFrame < engine::detail::gFrameSerial;
  });
  due.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(split));
  pending_.erase(pending_.begin(), split);
  for (Pending& p : due) {
    RatingRequest& request = requests_[p.request];
    request.closed = true;
    request.stars = p.stars;
    if (request.shown) {
      if (p.stars > 0) {
        Log::Info("Rating dialog closed: {} star(s) submitted", p.stars);
      } else {
        Log::Info("Rating dialog closed without a rating");
      }
    }
    if (p.closed) p.closed();
  }
}

}  // namespace engine::sdk
