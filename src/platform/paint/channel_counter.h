#pragma once
// ChannelCounter: how much of a part's PaintableTexture (same object) is painted, per channel, in
// the texels its mask marks. A read-back runs each frame while the counter is enabled; counts are
// kept incrementally by the stamps, so a read-back costs no scan.
//
// Read-back factor: counts are taken at full resolution (readbackStep 1, factor 1): with
// incremental counts a coarser grid saves nothing. A step of k counts every k-th column and row
// and multiplies all counts by k * k, so they keep meaning "texels of the full picture".

#include <memory>

#include "platform/event/signal.h"
#include "platform/media/texture.h"
#include "platform/scene/behaviour.h"

namespace engine {

template <class T>
class Reflector;

class ChannelCounter final : public Behaviour {
 public:
  /// A texel counts in a channel when its byte is at least threshold * 255, truncated.
  float threshold = 0.5f;
  /// Texels whose mask red byte is 128 or more are counted; same size as the painted picture.
  std::shared_ptr<Texture> maskTexture;
  int readbackStep = 1;
  /// Counting happens only while this is set.
  bool checkingCounter = true;

  int total = 0;
  int countR = 0;
  int countG = 0;
  int countB = 0;
  int countA = 0;

  /// After each read-back that counted, before the listeners: the owner's own rules (goals,
  /// finishing) may adjust the counts here.
  Signal<> onRead;
  /// The counts changed (after every read-back that counted).
  Signal<> onCountsChanged;

  /// A first read-back, so the counts (and the owner's goal) are known before the first paint.
  void Start() override;
  void Update() override;
  /// One read-back now.
  void ReadBack();
  /// The byte a channel must reach.
  std::uint8_t ThresholdByte() const;
  /// Read-back factor: how many texels of the picture one counted texel stands for.
  int Factor() const { return readbackStep * readbackStep; }

  static void Reflect(Reflector<ChannelCounter>& r);

 private:
  const Texture* boundMask_ = nullptr;
  std::uint8_t boundThreshold_ = 0;
  int boundStep_ = 0;
};

}  // namespace engine
