/*
 * Records every rating request and brings its outcome to Close, which stores the stars and runs
 * the game's callback. A request that cannot be displayed posts its own Close, an answered overlay
 * posts one from Finish, and Poll notices an overlay that vanished unanswered. Requests are
 * tracked by index because the vector may reallocate while a Close is pending.
 */
#include "platform/sdk/native_rating.h"

#include <algorithm>
#include <utility>

#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/sdk/native_rating_dialog.h"
#include "platform/sdk/sdk_dispatcher.h"

namespace engine::sdk {

NativeRating& NativeRating::Get() { return Engine::Current().System<NativeRating>(); }

NativeRatingDialog* NativeRating::dialog() const { return dialog_.Get(); }

void NativeRating::ShowRatingDialog(std::function<void()> closed) {
  requests_.push_back({Time::realtimeSinceStartup});
  const std::size_t index = requests_.size() - 1;
  if (!showDialogs_ || IsShowing()) {
    Log::Info(IsShowing() ? "Rating dialog requested while one is up: not shown again"
                          : "Rating dialog requested: recorded, no window to show it in");
    SdkDispatcher::Get().Post(
        [this, index, closed = std::move(closed)] { Close(index, 0, closed); });
    return;
  }
  Log::Info("Rating dialog shown");
  requests_[index].shown = true;
  showing_ = static_cast<std::ptrdiff_t>(index);
  showingClosed_ = std::move(closed);
  dialog_ = NativeRatingDialog::Create();
}

void NativeRating::Finish(int stars) {
  if (!IsShowing()) return;
  const auto index = static_cast<std::size_t>(showing_);
  // Cleared before posting, so a second click is ignored and Poll does not close the same request
  // again.
  showing_ = -1;
  dialog_ = {};
  // The answer comes from inside a click: the game hears of it after the click, as it would
  // from the platform.
  SdkDispatcher::Get().Post(
      [this, index, stars = std::clamp(stars, 0, 5),
       closed = std::exchange(showingClosed_, nullptr)] { Close(index, stars, closed); });
}

void NativeRating::Poll() {
  // An overlay taken down by anyone else counts as dismissed, at once: it went in an earlier frame.
  if (!IsShowing() || dialog_) return;
  const auto index = static_cast<std::size_t>(showing_);
  // Reset before Close, since the callback may ask for a new dialog at once.
  showing_ = -1;
  Close(index, 0, std::exchange(showingClosed_, nullptr));
}

void NativeRating::Close(std::size_t index, int stars, const std::function<void()>& closed) {
  RatingRequest& request = requests_[index];
  request.closed = true;
  request.stars = stars;
  if (request.shown) {
    if (stars > 0) {
      Log::Info("Rating dialog closed: {} star(s) submitted", stars);
    } else {
      Log::Info("Rating dialog closed without a rating");
    }
  }
  // Runs last: the callback may add a request, which can reallocate the vector and invalidate
  // `request`.
  if (closed) closed();
}

}  // namespace engine::sdk
