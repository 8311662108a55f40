/*
 * Runs the country lookup against a local server and checks what it stores and what it logs. The
 * fixture points the two lookup addresses at files in a temporary folder: one echoes an address,
 * the other holds the country for that address. Each test writes those files, adds a GetRegion
 * component and lets the world run past the lookup's delay and both requests. The outcome is read
 * from the stored kIsRussia key, the two error messages and the server's request counts.
 */
#include "ads/get_region.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ads/ad_settings.h"
#include "ads/adds.h"
#include "platform/net/http.h"
#include "platform/prefs/prefs.h"
#include "shell/settings_keys.h"
#include "support/http_server.h"
#include "support/world.h"

using namespace engine;
using namespace engine::testing;

namespace {

class GetRegionTest : public ::testing::Test {
 protected:
  GetRegionTest() {
    AdSettings::Reset();
    // Settings are loaded first and the two addresses overwritten afterwards, so the lookup goes
    // to the local server and not to the loaded ones.
    AdSettings::EnsureLoaded();
    AdSettings::IpEchoUrl = server.Url("/ip.txt");
    AdSettings::GeoLocationUrl = server.Url("/geo/");
    HttpClient::Get().SetPollWait(20);
  }
  ~GetRegionTest() override { AdSettings::Reset(); }

  void Serve(const std::filesystem::path& name, std::string_view body) {
    std::filesystem::create_directories((served.path() / name).parent_path());
    std::ofstream(served.path() / name, std::ios::binary) << body;
  }
  void Country(const std::string& ip, const std::string& country) {
    Serve("geo/" + ip + "/json", R"({"ip": ")" + ip + R"(", "country_name": ")" + country + "\"}");
  }
  /// The lookup from first activation to its end (both requests answered or failed).
  void Run() {
    // Each call adds a fresh component, so a test can repeat the lookup; ten seconds cover the
    // two-second wait and both requests.
    world.Add<GetRegion>("Region");
    world.RunFor(10);
  }

  // Declared before the server, which is constructed from this folder's path.
  TempDir served;
  HttpServer server{served.path()};
  World world;
};

TEST_F(GetRegionTest, TheCountryOfTheEchoedAddressDecidesIsRussia) {
  // Only the exact, case-sensitive name gives 1: both "russia" and "Russian Federation" give 0.
  for (const auto& [country, russia] :
       {std::pair{"Russia", 1}, {"Portugal", 0}, {"russia", 0}, {"Russian Federation", 0}}) {
    SCOPED_TRACE(country);
    // The echoed text ends in a newline, yet the country file is stored under the bare address, so
    // the lookup has to trim it.
    Serve("ip.txt", "198.51.100.23\n");
    Country("198.51.100.23", country);
    // Without this, the key left by the previous country would satisfy the check that one was
    // stored.
    Prefs::DeleteAll();
    Run();
    ASSERT_TRUE(Prefs::HasKey(SettingsKeys::kIsRussia.name));
    EXPECT_EQ(SettingsKeys::kIsRussia.Get(), russia);
  }
  EXPECT_FALSE(world.Logged(GetRegion::kIpError));
  EXPECT_FALSE(world.Logged(GetRegion::kCountryError));
}

TEST_F(GetRegionTest, TheLookupWaitsTwoSecondsOfRealTime) {
  Serve("ip.txt", "2001:db8::7");
  Country("2001:db8::7", "Russia");
  world.Add<GetRegion>("Region");
  Time::timeScale = 0.f;  // a paused game does not hold the lookup back
  world.RunFor(1.9);
  EXPECT_EQ(server.RequestCount("/ip.txt"), 0);
  world.RunFor(8);
  EXPECT_EQ(server.RequestCount("/ip.txt"), 1);
  EXPECT_EQ(SettingsKeys::kIsRussia.Get(), 1);
  Time::timeScale = 1.f;
}

// One way for the lookup to break off, with the error it logs and the number of country requests
// made by then.
struct FailureCase {
  const char* what;
  const char* ip;   // served at /ip.txt, or none (404)
  const char* geo;  // served for 198.51.100.23, or none (404)
  const char* logged;
  int geoRequests;
};

TEST_F(GetRegionTest, EachFailedStepLogsItsErrorAndStoresNothing) {
  const FailureCase cases[] = {
      {"no address", nullptr, nullptr, GetRegion::kIpError.data(), 0},
      {"an echo that is no address", "../../secrets", nullptr, GetRegion::kIpError.data(), 0},
      {"no country", "198.51.100.23", nullptr, GetRegion::kCountryError.data(), 1},
      {"a country reply that is not JSON", "198.51.100.23", "<html>",
       GetRegion::kCountryError.data(), 1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(served.path() / "geo");
    std::filesystem::remove(served.path() / "ip.txt");
    if (c.ip) Serve("ip.txt", c.ip);
    if (c.geo) Serve("geo/198.51.100.23/json", c.geo);
    // The server's count runs on across the cases, so only the growth during this one is compared.
    const int before = server.RequestCount("/geo/198.51.100.23/json/");
    world.ClearLogs();
    Run();
    EXPECT_TRUE(world.Logged(c.logged));
    // The sum over both messages shows that a failed first step does not log the second step's
    // error as well.
    EXPECT_EQ(world.CountLogged(GetRegion::kIpError) + world.CountLogged(GetRegion::kCountryError),
              1);
    EXPECT_EQ(server.RequestCount("/geo/198.51.100.23/json/") - before, c.geoRequests);
    EXPECT_FALSE(Prefs::HasKey(SettingsKeys::kIsRussia.name));
  }
}

}  // namespace
