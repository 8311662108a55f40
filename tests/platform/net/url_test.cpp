// Addresses built from hostile parts: the exact encoding, and what a real server decodes from it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/net/game_server.h"
#include "platform/net/http.h"
#include "platform/net/url.h"
#include "support/http_server.h"
#include "support/world.h"

namespace {

using engine::UrlBuilder;

TEST(UrlBuilderTest, EncodesEverythingOutsideTheUnreservedSet) {
  struct Case {
    std::string segment, encoded;
  };
  const std::vector<Case> cases = {
      {"plain-name_1.~", "plain-name_1.~"},
      {"two words", "two%20words"},
      {"a/b", "a%2Fb"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"...", "..."},  // not a dot segment: nothing folds it
      {"100%", "100%25"},
      {"%2F", "%252F"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"?#&=+", "%3F%23%26%3D%2B"},
      {std::string("nul\0byte", 8), "nul%00byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segment);
    EXPECT_EQ(UrlBuilder("http://h/base").Path(c.segment).str(), "http://h/base/" + c.encoded);
    EXPECT_EQ(UrlBuilder("http://h").Query("k", c.segment).str(),
              "http://h?k=" + (c.segment == ".."  ? std::string("..")
                               : c.segment == "." ? std::string(".")
                                                  : c.encoded));
  }
}

TEST(UrlBuilderTest, JoinsOntoBasesWithSlashesAndQueries) {
  EXPECT_EQ(UrlBuilder("http://h/api/").Path("x").str(), "http://h/api/x");
  EXPECT_EQ(UrlBuilder("http://h").Path("a").Path("b").str(), "http://h/a/b");
  // An address echoed by a server, then a fixed tail ending in "/".
  EXPECT_EQ(UrlBuilder("https://geo.example/").Path("203.0.113.7").Path("json").Path("").str(),
            "https://geo.example/203.0.113.7/json/");
  EXPECT_EQ(UrlBuilder("https://share.example/f?dl=1#top").Query("v", "2").str(),
            "https://share.example/f?dl=1&v=2");
  EXPECT_EQ(UrlBuilder("http://h/f?dl=1").Path("x").str(), "http://h/f/x?dl=1");
  EXPECT_EQ(UrlBuilder("http://h").Query("a b", "c&d").Query("e", "").str(),
            "http://h?a%20b=c%26d&e=");
}

// What the server receives: each hostile value arrives as one segment or one query value, and
// decodes back to exactly what was given. Without the encoding "..", "/" or "?" would reshape the
// request (curl folds "/echo/../x" into "/x", which is not the echo at all).
TEST(UrlBuilderTest, HostileValuesReachTheServerIntact) {
  engine::testing::TempDir served;
  engine::testing::HttpServer server(served.path());
  engine::testing::World world;
  engine::HttpClient::Get().SetPollWait(20);
  const std::vector<std::string> values = {
      "two words", "a/b", "..", ".", "100%", "%2F", "caf\xC3\xA9 \xE6\xBC\xA2", "?x=1&y#z", "+"};
  UrlBuilder url(server.Url("/echo"));
  for (std::size_t i = 0; i < values.size(); ++i) {
    url.Path(values[i]).Query("q" + std::to_string(i), values[i]);
  }
  auto request = engine::Http::Get(url.str());
  ASSERT_TRUE(world.RunUntil([&] { return request.isDone(); }, 60.0));
  ASSERT_TRUE(request.response().ok()) << request.response().error;
  const auto echo = nlohmann::json::parse(request.response().body);
  std::vector<std::string> expected = {"echo"};
  expected.insert(expected.end(), values.begin(), values.end());
  EXPECT_EQ(echo["segments"].get<std::vector<std::string>>(), expected);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(echo["query"]["q" + std::to_string(i)], values[i]);
  }
}

TEST(ServerUrlTest, AcceptsOnlyWebAddressesEndingAtThePath) {
  struct Case {
    std::string text;
    std::string parsed;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8765", "http://127.0.0.1:8765"},
      {"https://cdn.example.com/orchard/", "https://cdn.example.com/orchard"},
      {"ftp://example.com", ""},
      {"127.0.0.1:8765", ""},
      {"http://", ""},
      {"http://host/a b", ""},
      {"http://host/?token=1", ""},
      {"http://host/#x", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = engine::ParseServerUrl(c.text);
    EXPECT_EQ(r.ok(), !c.parsed.empty());
    if (r.ok()) {
      EXPECT_EQ(r.value(), c.parsed);
    }
  }
}

TEST(ServerUrlTest, RedactsCredentialsAndQueriesForTheLog) {
  EXPECT_EQ(engine::RedactUrl("https://user:secret@host:8443/p/q?token=abc#f"),
            "https://host:8443/p/q");
  EXPECT_EQ(engine::RedactUrl("http://127.0.0.1:8765"), "http://127.0.0.1:8765");
  EXPECT_EQ(engine::RedactUrl("nonsense with spaces"), "(not a web address)");
}

TEST(ServerUrlTest, GameServerKeepsTheLastValidAddress) {
  engine::GameServer::Reset();
  EXPECT_EQ(engine::GameServer::BaseUrl(), "http://127.0.0.1:8765");
  EXPECT_TRUE(engine::GameServer::SetBaseUrl("https://example.com/game/").ok());
  EXPECT_FALSE(engine::GameServer::SetBaseUrl("file:///etc").ok());
  EXPECT_EQ(engine::GameServer::Url().Path("ads").Path("config.json").str(),
            "https://example.com/game/ads/config.json");
  EXPECT_EQ(engine::GameServer::Rebase("http://127.0.0.1:8765/videos/a.mp4"),
            "https://example.com/game/videos/a.mp4");
  EXPECT_EQ(engine::GameServer::Rebase("http://127.0.0.1:87650/a"), "http://127.0.0.1:87650/a");
  EXPECT_EQ(engine::GameServer::Rebase("https://cdn.example.org/a.png"),
            "https://cdn.example.org/a.png");
  engine::GameServer::Reset();
}

}  // namespace
