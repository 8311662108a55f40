/*
 * Turns marked-up text into styled runs in three passes. Tokenize cuts the text into literals and
 * well-formed tags, MatchTags pairs opening and closing tags, and ParseRichText walks the tokens
 * with a list of the tags in effect, giving each piece of visible text its style. Pairing comes
 * before styling because an opening tag that is never closed must be shown as text, which is known
 * only once the rest has been read. Tokens are views into the caller's text; the finished runs own
 * their strings.
 */
#include "platform/ui/rich_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "platform/content/json_reader.h"

namespace engine::ui {
namespace {

// The values index the per-kind stacks in MatchTags, so a new kind needs a larger array there as
// well as a case in ParseRichText.
enum class Kind { Bold, Italic, Color, Size };

struct Token {
  std::string_view literal;  // the text, or the tag as typed
  bool isTag = false;
  Kind kind = Kind::Bold;
  bool open = false;
  Color color;
  int size = 0;
  bool matched = false;
};

struct NamedColor {
  const char* name;
  Color color;
};

constexpr Color Rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1.f}; }

// Names must be lower case, as ParseColor lowers its input before comparing. The count must equal
// the number of entries: a spare slot would hold a null name, which cannot be compared with a
// string.
constexpr std::array<NamedColor, 22> kNamedColors{{
    {"aqua", Rgb(0, 255, 255)},        {"black", Rgb(0, 0, 0)},      {"blue", Rgb(0, 0, 255)},
    {"brown", Rgb(165, 42, 42)},       {"cyan", Rgb(0, 255, 255)},   {"darkblue", Rgb(0, 0, 160)},
    {"fuchsia", Rgb(255, 0, 255)},     {"green", Rgb(0, 128, 0)},    {"grey", Rgb(128, 128, 128)},
    {"lightblue", Rgb(173, 216, 230)}, {"lime", Rgb(0, 255, 0)},     {"magenta", Rgb(255, 0, 255)},
    {"maroon", Rgb(128, 0, 0)},        {"navy", Rgb(0, 0, 128)},     {"olive", Rgb(128, 128, 0)},
    {"orange", Rgb(255, 165, 0)},      {"purple", Rgb(128, 0, 128)}, {"red", Rgb(255, 0, 0)},
    {"silver", Rgb(192, 192, 192)},    {"teal", Rgb(0, 128, 128)},   {"white", Rgb(255, 255, 255)},
    {"yellow", Rgb(255, 255, 0)},
}};

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which bytes above 127 can become.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<Color> ParseColor(std::string_view v) {
  // Quotes are optional but must come as a pair; the length check keeps a lone quote from counting
  // as both ends.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (!v.empty() && v[0] == '#') return json_reader::ParseHexColor(v);
  const std::string name = Lower(v);
  for (const auto& n : kNamedColors) {
    if (name == n.name) return n.color;
  }
  return std::nullopt;
}

std::optional<int> ParseSize(std::string_view v) {
  // Four digits at most, so n cannot exceed 9999 or overflow. Signs, units and zero are refused
  // too, which leaves the tag as literal text.
  if (v.empty() || v.size() > 4) return std::nullopt;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n > 0 ? std::optional<int>(n) : std::nullopt;
}

/// The tag inside "<...>", or nothing when it is not one we know.
std::optional<Token> ParseTag(std::string_view inner) {
  Token t;
  t.isTag = true;
  t.open = inner.empty() || inner[0] != '/';
  const std::string_view body = t.open ? inner : inner.substr(1);
  const auto eq = body.find('=');
  // Without '=' the whole body is the name. Case is ignored but spaces are not trimmed, so "B" is
  // a tag and "b " is not.
  const std::string name = Lower(body.substr(0, eq));
  const bool hasValue = eq != std::string_view::npos;
  if (!t.open && hasValue) return std::nullopt;
  if (name == "b" || name == "i") {
    if (hasValue) return std::nullopt;
    t.kind = name == "b" ? Kind::Bold : Kind::Italic;
    return t;
  }
  if (name == "color") {
    t.kind = Kind::Color;
    if (!t.open) return t;
    if (!hasValue) return std::nullopt;
    const auto c = ParseColor(body.substr(eq + 1));
    if (!c) return std::nullopt;
    t.color = *c;
    return t;
  }
  if (name == "size") {
    t.kind = Kind::Size;
    if (!t.open) return t;
    if (!hasValue) return std::nullopt;
    const auto n = ParseSize(body.substr(eq + 1));
    if (!n) return std::nullopt;
    t.size = *n;
    return t;
  }
  return std::nullopt;
}

// The tokens in order cover the text completely, so nothing typed is lost. For "a<b>c" they are
// "a", the tag "<b>" and "c".
std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> out;
  std::size_t literalStart = 0;
  std::size_t i = 0;
  auto flush = [&](std::size_t end) {
    // Adjacent tags, or a tag at either end, leave no literal between them.
    if (end <= literalStart) return;
    Token t;
    t.literal = text.substr(literalStart, end - literalStart);
    out.push_back(t);
  };
  while (i < text.size()) {
    const std::size_t close = text[i] == '<' ? text.find('>', i + 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
      ++i;
      continue;
    }
    // A '<' inside the candidate means this '<' is a plain character.
    const std::string_view inner = text.substr(i + 1, close - i - 1);
    std::optional<Token> tag =
        inner.find('<') == std::string_view::npos ? ParseTag(inner) : std::nullopt;
    if (!tag) {
      // Only i advances, so the rejected '<' stays in the pending literal. In "1<2<b>" the first
      // '<' fails and the second is still found as a tag.
      ++i;
      continue;
    }
    flush(i);
    tag->literal = text.substr(i, close - i + 1);
    out.push_back(*tag);
    i = close + 1;
    literalStart = i;
  }
  flush(text.size());
  return out;
}

void MatchTags(std::vector<Token>& tokens) {
  // One stack per kind lets tags of different kinds overlap, as in "<b>x<i>y</b>z</i>". Within a
  // kind a closing tag takes the latest opening one, so in "<b><b>x</b>" the first "<b>" stays
  // unmatched and is shown.
  std::array<std::vector<std::size_t>, 4> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (!t.isTag) continue;
    auto& stack = open[static_cast<std::size_t>(t.kind)];
    if (t.open) {
      stack.push_back(i);
    } else if (!stack.empty()) {
      tokens[stack.back()].matched = true;
      t.matched = true;
      stack.pop_back();
    }
  }
}

void Append(std::vector<TextRun>& runs, std::string_view text, const TextRun& style) {
  if (text.empty()) return;
  if (!runs.empty()) {
    TextRun& last = runs.back();
    // Joining equal styles keeps neighbouring runs different: "a<b></b>b" becomes the single run
    // "ab".
    if (last.bold == style.bold && last.italic == style.italic && last.color == style.color &&
        last.size == style.size) {
      last.text.append(text);
      return;
    }
  }
  TextRun run = style;
  run.text = std::string(text);
  runs.push_back(std::move(run));
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, const TextRun& base) {
  std::vector<Token> tokens = Tokenize(text);
  MatchTags(tokens);
  // Points into tokens, which must not grow or move from here on.
  std::vector<const Token*> active;  // matched open tags in effect, in opening order
  std::vector<TextRun> runs;
  for (const Token& t : tokens) {
    if (t.isTag && t.matched) {
      if (t.open) {
        active.push_back(&t);
      } else {
        // The partner is the latest open tag of this kind still in effect.
        for (auto it = active.rbegin(); it != active.rend(); ++it) {
          if ((*it)->kind == t.kind) {
            // base() of a reverse iterator refers to the element after it, so one more step is
            // needed to erase the tag itself.
            active.erase(std::next(it).base());
            break;
          }
        }
      }
      continue;
    }
    // Rebuilt from the base for each literal, so closing a tag needs no undo: after an inner size
    // 30 closes inside a size 20, the next text gets 20 again. Later entries overwrite earlier
    // ones. Unmatched tags also arrive here and are output as typed.
    TextRun style = base;
    for (const Token* a : active) {
      switch (a->kind) {
        case Kind::Bold:
          style.bold = true;
          break;
        case Kind::Italic:
          style.italic = true;
          break;
        case Kind::Color:
          style.color = a->color;
          break;
        case Kind::Size:
          style.size = a->size;
          break;
      }
    }
    Append(runs, t.literal, style);
  }
  return runs;
}

std::string StripRichText(std::string_view text) {
  std::string out;
  // The style passed in does not matter, since only the text is kept.
  for (const TextRun& r : ParseRichText(text, TextRun{})) out += r.text;
  return out;
}

}  // namespace engine::ui
