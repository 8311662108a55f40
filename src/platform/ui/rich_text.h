#pragma once
// Rich text: <b>, <i>, <color=#RRGGBB | #RRGGBBAA | name>, <size=N>, each closed by its </tag>.
// Tags may nest and overlap; the innermost open colour and size win. A tag without its partner,
// an unknown tag or a malformed value is shown literally, as typed.

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/math.h"

namespace engine::ui {

struct TextRun {
  std::string text;
  bool bold = false;
  bool italic = false;
  Color color;
  int size = 14;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

/// Splits `text` into runs of one style each (adjacent runs differ; no empty runs). `base` gives
/// the style outside every tag (its text is ignored).
std::vector<TextRun> ParseRichText(std::string_view text, const TextRun& base);
/// The same text with every matched tag removed.
std::string StripRichText(std::string_view text);

}  // namespace engine::ui
