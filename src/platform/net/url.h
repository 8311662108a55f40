#pragma once
// Building web addresses from parts that may come from anywhere (catalogue ids, settings, user
// text): every path segment and query value is percent-encoded, so no value can add a segment,
// climb with "..", start a query or smuggle a "%" sequence.
//
//   engine::UrlBuilder(base).Path("catalogues").Path(id).Query("lang", lang).str()

#include <string>
#include <string_view>

#include "platform/runtime/result.h"

namespace engine {

/// Percent-encodes every byte outside RFC 3986's unreserved set (letters, digits, "-._~").
std::string UrlEncode(std::string_view text);

class UrlBuilder {
 public:
  /// `base` is used as given ("https://host/api", a query of its own is kept); a trailing "/"
  /// does not double the separator.
  explicit UrlBuilder(std::string_view base);

  /// Appends one path segment. "/" inside it is encoded, and a segment of "." or ".." is sent
  /// with its dots encoded so that no client or proxy folds it into a parent step. An empty
  /// segment ends the path with "/" (".../json/").
  UrlBuilder& Path(std::string_view segment);
  /// Appends key=value to the query, both encoded (a space becomes %20, never "+").
  UrlBuilder& Query(std::string_view key, std::string_view value);

  std::string str() const;

 private:
  std::string path_;
  std::string query_;
};

/// Checks an address to point the game at: http or https with a host, nothing after the path.
/// Returns the address without a trailing "/".
Result<std::string> ParseServerUrl(std::string_view text);

/// The address fit for a log: without user name, password, query or fragment.
std::string RedactUrl(std::string_view url);

}  // namespace engine
