#pragma once
// NativeRating: the desktop stand-in for the platform's in-app rating dialog. The game only asks
// for the dialog; as on a phone it is never told whether the player rated, only that the dialog
// has gone.
//   NativeRating::Get().ShowRatingDialog([] { /* the game goes on */ });
// With dialogs shown (the desktop runner turns them on) an overlay asks for one to five stars,
// with "Not now" and "Submit". Otherwise (tests, headless runs, bots) the request is recorded and
// logged, and the dialog counts as closed in the next frame. Either way `closed` runs on the main
// thread, once, never inside ShowRatingDialog.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/scene/object.h"

namespace engine::sdk {

class NativeRatingDialog;

struct RatingRequest {
  /// Real seconds since the engine started.
  double time = 0.0;
  /// The overlay was put up for this request.
  bool shown = false;
  bool closed = false;
  /// 1 to 5 when submitted; 0 when dismissed or never shown.
  int stars = 0;
};

class NativeRating final : public EngineSystem {
 public:
  static constexpr int kOrder = 510;

  /// The rating dialog of the current engine.
  static NativeRating& Get();

  /// Asks for the rating dialog. While one is up, another request shows nothing and closes in
  /// the next frame.
  void ShowRatingDialog(std::function<void()> closed = {});
  /// On: requests put up the overlay (a desktop window). Off (the default): they are recorded.
  void SetShowDialogs(bool show) { showDialogs_ = show; }
  bool IsShowing() const { return showing_ >= 0; }
  /// The dialog on screen, or null.
  NativeRatingDialog* dialog() const;
  /// Every request of this engine, in order.
  const std::vector<RatingRequest>& requests() const { return requests_; }

  /// The overlay's answer: `stars` 1 to 5, or 0 for "Not now".
  void Finish(int stars);

  void Poll() override;

 private:
  void Close(std::size_t request, int stars, const std::function<void()>& closed);

  bool showDialogs_ = false;
  std::vector<RatingRequest> requests_;
  // The request the overlay answers, or -1.
  std::ptrdiff_t showing_ = -1;
  std::function<void()> showingClosed_;
  Ref<NativeRatingDialog> dialog_;
};

}  // namespace engine::sdk
