/*
 * Turns a label's string and style fields into styled runs, and joins those runs back into plain
 * characters. Nothing is cached: both results are built again on each call, so a changed field
 * shows in the next one.
 */
#include "platform/ui/text.h"

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Text, "Text")

namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<FontStyle>("FontStyle", {{"Normal", FontStyle::Normal},
                                          {"Bold", FontStyle::Bold},
                                          {"Italic", FontStyle::Italic},
                                          {"BoldAndItalic", FontStyle::BoldAndItalic}});
  }
} const kEnums;

}  // namespace

void Text::Reflect(Reflector<Text>& r) {
  r.Base<Graphic>();
  r.Field("text", &Text::text);
  r.Field("fontSize", &Text::fontSize);
  r.Field("fontStyle", &Text::fontStyle);
  r.Field("alignment", &Text::alignment);
  r.Field("richText", &Text::richText);
}

std::vector<TextRun> Text::runs() const {
  TextRun base;
  base.bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
  base.italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
  base.color = color;
  base.size = fontSize;
  if (!richText) {
    // Empty raw text gives no runs at all rather than one empty run, so a caller must not count on
    // a first element.
    if (text.empty()) return {};
    base.text = text;
    return {base};
  }
  return ParseRichText(text, base);
}

std::string Text::displayedText() const {
  std::string out;
  for (const TextRun& r : runs()) out += r.text;
  return out;
}

}  // namespace engine::ui
