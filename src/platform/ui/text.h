#pragma once
// Text: a string drawn in the graphic's colour, with optional rich-text tags (see rich_text.h).

#include <string>
#include <vector>

#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/rich_text.h"

namespace engine::ui {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;

  /// The styled runs to draw; one run of the raw text when richText is off.
  std::vector<TextRun> runs() const;
  /// The characters shown, tags removed.
  std::string displayedText() const;

  static void Reflect(Reflector<Text>& r);
};

}  // namespace engine::ui
