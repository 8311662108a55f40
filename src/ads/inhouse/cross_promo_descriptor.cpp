/*
 * Turns catalogue text into a list of checked entries, going from cheap tests on the whole
 * document to tests on single entries. Size and bracket depth are measured on the raw text, so the
 * JSON parser only sees bounded input. A failure before the entry loop returns an empty
 * descriptor, while a bad entry costs only itself.
 */
#include "ads/inhouse/cross_promo_descriptor.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <string>

#include "platform/app/application.h"
#include "platform/runtime/log.h"

using engine::Log;

namespace {

// Brackets nested deeper than the limit, counted before parsing so a bomb of "[[[[..." costs one
// pass over the text and no parser stack.
bool NestedTooDeep(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets inside texts are not counted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 16, the 17th bracket open at once ends the scan.
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      // Stray closers may push the depth below zero; the parser rejects such text at the first of
      // them, so the miscount does no harm.
      --depth;
    }
  }
  return false;
}

// A member that is absent or null reads as no value; any other non-string fails the entry.
bool ReadText(const nlohmann::json& entry, const char* key, std::string& out) {
  const auto it = entry.find(key);
  // `out` stays empty here: a missing title is accepted, while a missing IconUrl is refused later
  // by IsFetchableUrl.
  if (it == entry.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return out.size() <= CrossPromoDescriptor::kMaxTextBytes;
}

}  // namespace

bool CrossPromoDescriptor::IsFetchableUrl(std::string_view url) {
  auto startsWith = [&](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

CrossPromoDescriptor CrossPromoDescriptor::Parse(std::string_view json, std::string_view label) {
  CrossPromoDescriptor descriptor;
  if (json.size() > kMaxDocumentBytes) {
    Log::Warning("CrossPromo: {}: catalogue of {} bytes refused (limit {})", label, json.size(),
                 kMaxDocumentBytes);
    return descriptor;
  }
  if (NestedTooDeep(json, kMaxDepth)) {
    Log::Warning("CrossPromo: {}: catalogue nested deeper than {} levels refused", label,
                 kMaxDepth);
    return descriptor;
  }
  // With exceptions turned off, malformed text comes back as a discarded value, tested next.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::Warning("CrossPromo: {}: catalogue is not a JSON object", label);
    return descriptor;
  }
  const std::string key = std::string(KEY_APPLIST) + KEY_ANDROID;
  const auto list = doc.find(key);
  if (list == doc.end() || list->is_null()) return descriptor;
  if (!list->is_array()) {
    Log::Warning("CrossPromo: {}: \"{}\" is not an array", label, key);
    return descriptor;
  }
  std::size_t count = list->size();
  // The cut is made before entries are checked: of 70 entries with 3 bad ones among the first 64,
  // 61 are kept and the last 6 are never read.
  if (count > kMaxApps) {
    Log::Warning("CrossPromo: {}: {} entries trimmed to the first {}", label, count, kMaxApps);
    count = kMaxApps;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const nlohmann::json& entry = (*list)[i];
    AppItem item;
    if (!entry.is_object() || !ReadText(entry, "AppTitle", item.AppTitle) ||
        !ReadText(entry, "IconUrl", item.IconUrl) || !ReadText(entry, "Id", item.Id)) {
      Log::Warning("CrossPromo: {}: entry {} dropped: not an object of texts", label, i);
      continue;
    }
    // The Id names files in the data folder: only a plain package identifier may.
    if (!engine::Application::IsPackageIdentifier(item.Id)) {
      Log::Warning("CrossPromo: {}: entry {} dropped: Id is not a package identifier", label, i);
      continue;
    }
    if (!IsFetchableUrl(item.IconUrl)) {
      Log::Warning("CrossPromo: {}: entry {} ({}) dropped: IconUrl is not an http(s) address",
                   label, i, item.Id);
      continue;
    }
    // Kept entries close up: if entry 0 is dropped, entry 1 becomes Items[0], so the index in a
    // warning is the document's, not the one in Items.
    descriptor.Items.push_back(std::move(item));
  }
  descriptor.AppsCount = static_cast<std::int32_t>(descriptor.Items.size());
  return descriptor;
}
