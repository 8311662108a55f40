#pragma once
// GetRegion: the launch's country lookup. 2 s after first activation it asks the IP-echo
// endpoint for the device's address, then the geolocation endpoint for that address's country,
// and stores "IsRussia". Both endpoints are ad settings (AdSettings); a failure logs and ends.

#include <string>
#include <string_view>

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

class GetRegion : public engine::Behaviour {
 public:
  struct IpApiData {
    std::string country_name;
  };

  static constexpr float kStartDelaySeconds = 2.f;
  static constexpr std::string_view kIpError = "Failed to get IP address";
  static constexpr std::string_view kCountryError = "Failed to get country data";
  /// Seconds of real time each request may take.
  static constexpr double kRequestTimeout = 15.0;

  void Awake() override;
  void Start() override;
  engine::Routine LookUpCountry();

  static void Reflect(engine::Reflector<GetRegion>& r);
};
