// The development server's documents: each parses and carries what the ad framework reads from
// it, its addresses point back at the server, and the media they name are there.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/application.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kRoot = engine::Application::DefaultContentDir() / "dev-server";
constexpr std::string_view kServer = "http://127.0.0.1:8765/";

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

json ReadJson(const std::string& relative) {
  const fs::path file = kRoot / relative;
  EXPECT_TRUE(fs::is_regular_file(file)) << relative;
  return json::parse(ReadText(file), nullptr, false);
}

// The ad configuration reads every value as text: a string as is, a number or a flag as written.
std::string AsText(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

bool IsLowerHex(const std::string& s, std::size_t length) {
  return s.size() == length && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

TEST(DevServerDocuments, RemoteAdConfigurationsGiveEveryMemberInAFormTheGameAccepts) {
  const std::regex decimal(R"(\d+(\.\d+)?)");
  for (const char* name : {"ads/remote_config.json", "ads/remote_config_ads_off.json"}) {
    SCOPED_TRACE(name);
    const json doc = ReadJson(name);
    ASSERT_TRUE(doc.is_object());
    ASSERT_TRUE(doc.contains("Android") && doc["Android"].is_array());
    ASSERT_FALSE(doc["Android"].empty());
    for (const json& entry : doc["Android"]) {
      ASSERT_TRUE(entry.is_object());
      for (const char* id : {"AppLovinBannerId", "AppLovinBanner2Id", "AppLovinInterstitialId",
                             "AppLovinRVId", "AppLovinNativeBannerId"}) {
        ASSERT_TRUE(entry.contains(id)) << id;
        EXPECT_TRUE(IsLowerHex(AsText(entry[id]), 16)) << id;
      }
      ASSERT_TRUE(entry.contains("IronSourceAppKey"));
      EXPECT_TRUE(IsLowerHex(AsText(entry["IronSourceAppKey"]), 9));
      for (const char* member :
           {"ad_miss_count", "Ads_Percentage", "ad_provider", "ad_provider_Banner", "smart_type",
            "Disable_Inhouse_Ads", "Disable_Ads", "TimeInSec", "CoolDownTime"}) {
        ASSERT_TRUE(entry.contains(member)) << member;
        EXPECT_TRUE(entry[member].is_string() || entry[member].is_number()) << member;
      }
      EXPECT_TRUE(std::regex_match(AsText(entry["ad_miss_count"]), std::regex(R"(\d+)")));
      for (const char* provider : {"ad_provider", "ad_provider_Banner"}) {
        const std::set<std::string> known{"ironsource", "is", "max", "applovin"};
        EXPECT_TRUE(known.contains(Lower(AsText(entry[provider])))) << provider;
      }
      const std::set<std::string> smartTypes{"1", "2", "50"};
      EXPECT_TRUE(smartTypes.contains(AsText(entry["smart_type"])));
      for (const char* status : {"Disable_Inhouse_Ads", "Disable_Ads"}) {
        EXPECT_TRUE(Lower(AsText(entry[status])) == "yes" || Lower(AsText(entry[status])) == "no")
            << status;
      }
      // Plain digits read the same under every number format.
      for (const char* seconds : {"TimeInSec", "CoolDownTime"}) {
        EXPECT_TRUE(std::regex_match(AsText(entry[seconds]), decimal)) << seconds;
      }
    }
  }
}

TEST(DevServerDocuments, TheCountryLookupFindsTheGeolocationOfTheEchoedAddress) {
  const std::string ip = ReadText(kRoot / "ads/ip.txt");
  // The text goes into the next address as received: a newline would break it.
  ASSERT_TRUE(std::regex_match(ip, std::regex(R"(\d{1,3}(\.\d{1,3}){3})"))) << "[" << ip << "]";
  // The lookup asks for <base>/<ip>/json/; the server drops the last empty segment.
  const json geo = ReadJson("ads/geo/" + ip + "/json");
  ASSERT_TRUE(geo.is_object());
  ASSERT_TRUE(geo.contains("country_name") && geo["country_name"].is_string());
  EXPECT_FALSE(geo["country_name"].get<std::string>().empty());
  EXPECT_EQ(geo["ip"], ip);
}

struct App {
  std::string title, url, id;
};

std::vector<App> Catalogue(const std::string& name) {
  const json doc = ReadJson(name);
  std::vector<App> apps;
  EXPECT_TRUE(doc.is_object()) << name;
  if (!doc.is_object() || !doc.contains("AppsList-Android")) return apps;
  const json& list = doc["AppsList-Android"];
  EXPECT_TRUE(list.is_array()) << name;
  for (const json& item : list) {
    for (const char* member : {"AppTitle", "IconUrl", "Id"}) {
      EXPECT_TRUE(item.contains(member) && item[member].is_string()) << name << " " << member;
    }
    apps.push_back({item.value("AppTitle", ""), item.value("IconUrl", ""), item.value("Id", "")});
  }
  return apps;
}

bool HasMagic(const std::string& bytes, std::string_view extension) {
  if (extension == ".png") return bytes.starts_with("\x89PNG\r\n\x1a\n");
  if (extension == ".jpg") return bytes.starts_with("\xff\xd8\xff");
  if (extension == ".mp4") return bytes.size() > 8 && bytes.substr(4, 4) == "ftyp";
  return false;
}

TEST(DevServerDocuments, CataloguesNameSafeIdsAndMediaOnThisServer) {
  struct Case {
    const char* name;
    const char* folder;
    std::set<std::string> extensions;
  };
  const Case cases[] = {
      {"inhouse/apps_main.json", "pictures", {".png", ".jpg"}},
      {"inhouse/apps_banners.json", "pictures", {".png", ".jpg"}},
      {"inhouse/videos.json", "videos", {".mp4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<App> apps = Catalogue(c.name);
    EXPECT_GE(apps.size(), 2u) << "rotation needs two apps to choose between";
    std::set<std::string> ids;
    for (const App& app : apps) {
      SCOPED_TRACE(app.id);
      EXPECT_FALSE(app.title.empty());
      // The id becomes part of a file name on the device.
      EXPECT_TRUE(engine::Application::IsPackageIdentifier(app.id));
      EXPECT_TRUE(ids.insert(app.id).second) << "listed twice";
      ASSERT_TRUE(app.url.starts_with(kServer));
      const fs::path media = fs::path(app.url.substr(kServer.size())).lexically_normal();
      EXPECT_EQ(*media.begin(), c.folder);
      EXPECT_TRUE(c.extensions.contains(media.extension().string()));
      // The media arrive in their own change; once the folder is there, every name must be.
      if (!fs::is_directory(kRoot / c.folder)) continue;
      ASSERT_TRUE(fs::is_regular_file(kRoot / media)) << media;
      EXPECT_TRUE(HasMagic(ReadText(kRoot / media), media.extension().string())) << media;
    }
  }
}

TEST(DevServerDocuments, TheVideoListPromotesTheFirstAppsOfTheMainCatalogueInItsOrder) {
  // Full-screen and app-open slots take the icon by index from one list and the video by the
  // same index from the other.
  const std::vector<App> main = Catalogue("inhouse/apps_main.json");
  const std::vector<App> videos = Catalogue("inhouse/videos.json");
  ASSERT_LE(videos.size(), main.size());
  for (std::size_t i = 0; i < videos.size(); ++i) {
    EXPECT_EQ(videos[i].id, main[i].id) << "index " << i;
    EXPECT_EQ(videos[i].title, main[i].title) << "index " << i;
  }
}

}  // namespace
