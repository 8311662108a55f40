#pragma once
// PerEngine<T>(): state the ad framework keeps "for the whole run". A run is the life of the
// current engine, and tests run many engines in one process, so the state starts over, value
// initialised, whenever a new engine is current.

#include <cstdint>

#include "platform/runtime/engine.h"

template <class T>
T& PerEngine() {
  static std::uint64_t engineSerial = 0;
  static T state{};
  const std::uint64_t serial =
      engine::Engine::HasCurrent() ? engine::Engine::Current().serial() : 0;
  if (serial != engineSerial) {
    engineSerial = serial;
    state = T{};
  }
  return state;
}
