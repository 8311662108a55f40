// libFuzzer target for rich text. Beyond not crashing: the runs hold the stripped text in order,
// none is empty and neighbours differ in style.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using engine::ui::TextRun;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TextRun base;
  const auto runs = engine::ui::ParseRichText(text, base);
  std::string joined;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].text.empty()) __builtin_trap();
    if (i > 0) {
      TextRun a = runs[i - 1], b = runs[i];
      a.text = b.text = "";
      if (a == b) __builtin_trap();
    }
    joined += runs[i].text;
  }
  if (joined != engine::ui::StripRichText(text)) __builtin_trap();
  return 0;
}
