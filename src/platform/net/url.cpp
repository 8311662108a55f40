/*
 * Builds request addresses from raw parts, and checks or shortens complete ones. UrlBuilder keeps
 * path and query apart while parts are appended in call order, each passing through AppendEncoded,
 * and str joins the two with "?" once there is a query. ParseServerUrl and RedactUrl instead hand
 * the text to libcurl's URL parser and read the pieces back through Part.
 */
#include "platform/net/url.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>

namespace engine {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void AppendEncoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : text) {
    // A plain char can be negative for bytes above 0x7F, and c >> 4 would then index before kHex.
    // A space, 0x20, comes out as "%20".
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Copies one component out and frees libcurl's string. A missing component and a failed read both
// give an empty string.
std::string Part(CURLU* u, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, 0) != CURLUE_OK || !value) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

std::string UrlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEncoded(out, text);
  return out;
}

UrlBuilder::UrlBuilder(std::string_view base) {
  // The fragment is cut first, because a "?" behind "#" belongs to the fragment. "h/api?x=1#top"
  // leaves "h/api" in path_ and "x=1" in query_.
  if (const auto hash = base.find('#'); hash != std::string_view::npos) base = base.substr(0, hash);
  if (const auto q = base.find('?'); q != std::string_view::npos) {
    query_ = std::string(base.substr(q + 1));
    base = base.substr(0, q);
  }
  path_ = std::string(base);
}

UrlBuilder& UrlBuilder::Path(std::string_view segment) {
  if (path_.empty() || path_.back() != '/') path_ += '/';
  if (segment == "." || segment == "..") {
    for (std::size_t i = 0; i < segment.size(); ++i) path_ += "%2E";
  } else {
    AppendEncoded(path_, segment);
  }
  return *this;
}

UrlBuilder& UrlBuilder::Query(std::string_view key, std::string_view value) {
  if (!query_.empty()) query_ += '&';
  AppendEncoded(query_, key);
  query_ += '=';
  AppendEncoded(query_, value);
  return *this;
}

std::string UrlBuilder::str() const { return query_.empty() ? path_ : path_ + "?" + query_; }

Result<std::string> ParseServerUrl(std::string_view text) {
  const std::string s(text);
  for (const char c : s) {
    // This also stops a NUL byte, at which c_str() would end the address early for libcurl.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
      return Error{"the address holds a space or a control character"};
    }
  }
  UrlHandle u(curl_url());
  // With no flags set, libcurl refuses text that has no scheme, so "host/api" ends here.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, s.c_str(), 0) != CURLUE_OK) {
    return Error{"not a web address"};
  }
  const std::string scheme = Part(u.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    return Error{"the address must start with http:// or https://"};
  }
  if (Part(u.get(), CURLUPART_HOST).empty()) return Error{"the address has no host"};
  if (!Part(u.get(), CURLUPART_QUERY).empty() || !Part(u.get(), CURLUPART_FRAGMENT).empty()) {
    return Error{"the address must end at its path (no ? or #)"};
  }
  std::string out = s;
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string RedactUrl(std::string_view url) {
  const std::string s(url);
  UrlHandle u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, s.c_str(), 0) != CURLUE_OK) {
    return "(not a web address)";
  }
  std::string out = Part(u.get(), CURLUPART_SCHEME) + "://" + Part(u.get(), CURLUPART_HOST);
  // Without a flag asking for default ports, libcurl reports a port only when the address spells
  // one out.
  if (const std::string port = Part(u.get(), CURLUPART_PORT); !port.empty()) out += ":" + port;
  const std::string path = Part(u.get(), CURLUPART_PATH);
  // libcurl reports "/" for an address that has no path.
  if (path != "/") out += path;
  return out;
}

}  // namespace engine
