/*
 * Turns the enabled root canvases into batches of coloured, textured triangles in the frame's ui
 * list. BuildUiPass collects and sorts the canvases, then DrawTree walks each one depth first,
 * painting an object before its children and passing the combined group alpha down. Images, raw
 * images and text are laid out in canvas units with y up, converted to pixels by CanvasMap and
 * handed to one shared UiBuilder. The clip rectangle is state on that builder, so DrawTree has to
 * put the old one back before it returns to a sibling.
 */
#include "platform/render/ui_pass.h"

#include <optional>

#include <algorithm>
#include <cmath>

#include "platform/render/font_atlas.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"

namespace engine::render {
namespace {

// Sideways shift per unit of height above the baseline: a point 10 units up moves 2 to the right,
// a point 5 units below moves 1 to the left.
constexpr float kItalicShear = 0.2f;

/// Maps canvas units of one root canvas to target pixels.
struct CanvasMap {
  const ui::Canvas* canvas;
  float scale;
  Vec2 operator()(Vec2 p) const {
    if (!canvas->isWorldSpace()) return p * scale;
    // When the projection gives no value, the point is sent far off the target instead.
    return canvas->CanvasToScreen(p).value_or(Vec2{-1e6f, -1e6f});
  }
};

struct Quad {
  /// Corners bottom-left, bottom-right, top-right, top-left, in pixels.
  Vec2 p[4];
  /// Texture coordinates with t from the top row of the texture.
  Vec2 t[4];
};

class UiBuilder {
 public:
  explicit UiBuilder(RenderFrame& frame) : frame_(frame) {}

  // Extends the last batch only if kind, texture and font all match. Earlier batches are not
  // searched, because that would change what is painted over what: textures A, B, A give three
  // batches.
  void Push(UiTexture kind, const Texture* texture, int font, const Vec2* pos, const Vec2* uv,
            int count, const Color& color) {
    if (frame_.ui.empty() || frame_.ui.back().kind != kind || frame_.ui.back().texture != texture ||
        frame_.ui.back().font != font) {
      frame_.ui.push_back({kind, texture, font, {}});
    }
    auto& v = frame_.ui.back().vertices;
    for (int i = 0; i < count; ++i) v.push_back({pos[i], uv[i], color});
  }
  // The quad is taken by value because Clip rewrites it. Corners 0-1-2 and 0-2-3 form the two
  // triangles.
  void PushQuad(UiTexture kind, const Texture* texture, int font, Quad q, const Color& c) {
    if (clip_ && !Clip(q)) return;
    const Vec2 pos[6] = {q.p[0], q.p[1], q.p[2], q.p[0], q.p[2], q.p[3]};
    const Vec2 uv[6] = {q.t[0], q.t[1], q.t[2], q.t[0], q.t[2], q.t[3]};
    Push(kind, texture, font, pos, uv, 6, c);
  }

  /// Pixels outside `clip` are not drawn until the clip is restored (a RectMask2D's subtree).
  std::optional<ui::Rect> clip() const { return clip_; }
  void SetClip(std::optional<ui::Rect> clip) { clip_ = clip; }

 private:
  /// Cuts a quad to the clip; false when nothing is left. A quad that is not axis-aligned (an
  /// italic glyph) is kept whole unless it lies wholly outside.
  bool Clip(Quad& q) const {
    const ui::Rect& c = *clip_;
    Vec2 lo = q.p[0], hi = q.p[0];
    for (const Vec2& p : q.p) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // Touching an edge counts as outside, since no area would be left to draw.
    if (hi.x <= c.x || lo.x >= c.x + c.width || hi.y <= c.y || lo.y >= c.y + c.height) return false;
    // Requiring right > left and top > bottom also keeps the divisions in u and v below from
    // dividing by zero.
    const bool aligned = q.p[0].y == q.p[1].y && q.p[0].x == q.p[3].x && q.p[2].x == q.p[1].x &&
                         q.p[2].y == q.p[3].y && q.p[1].x > q.p[0].x && q.p[3].y > q.p[0].y;
    if (!aligned) return true;
    // Texture coordinates are cut in proportion to the corners. A quad spanning x 0..100 with u
    // 0..1, clipped at x = 25, starts at u = 0.25, so the picture is cropped and not squeezed.
    const float x0 = std::max(q.p[0].x, c.x), x1 = std::min(q.p[1].x, c.x + c.width);
    const float y0 = std::max(q.p[0].y, c.y), y1 = std::min(q.p[3].y, c.y + c.height);
    auto u = [&](float x) {
      return q.t[0].x + (x - q.p[0].x) / (q.p[1].x - q.p[0].x) * (q.t[1].x - q.t[0].x);
    };
    auto v = [&](float y) {
      return q.t[0].y + (y - q.p[0].y) / (q.p[3].y - q.p[0].y) * (q.t[3].y - q.t[0].y);
    };
    // Corners and coordinates both from the uncut quad.
    const Quad cut{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}},
                   {{u(x0), v(y0)}, {u(x1), v(y0)}, {u(x1), v(y1)}, {u(x0), v(y1)}}};
    q = cut;
    return true;
  }

  RenderFrame& frame_;
  std::optional<ui::Rect> clip_;
};

// Positions run upwards while t runs down from the texture's top row, so the two bottom corners
// take uv.w and the two top ones uv.y.
Quad RectQuad(const CanvasMap& map, const ui::Rect& r, Vec4 uv /* u0, tTop, u1, tBottom */) {
  Quad q;
  q.p[0] = map({r.x, r.y});
  q.p[1] = map({r.x + r.width, r.y});
  q.p[2] = map({r.x + r.width, r.y + r.height});
  q.p[3] = map({r.x, r.y + r.height});
  q.t[0] = {uv.x, uv.w};
  q.t[1] = {uv.z, uv.w};
  q.t[2] = {uv.z, uv.y};
  q.t[3] = {uv.x, uv.y};
  return q;
}

Color WithAlpha(Color c, float alpha) {
  c.a *= alpha;
  return c;
}

/// A point on the rect's border at `angle` (radians, 0 = up, clockwise) from its centre.
Vec2 BorderPoint(const ui::Rect& r, float angle) {
  const Vec2 c = r.center();
  const Vec2 d{std::sin(angle), std::cos(angle)};
  // Distances along the ray to the side edges and to the top or bottom edge; the nearer one is the
  // border. In a 200 x 100 rect, angle 0 gives sx = 1e9 and sy = 50, a point 50 above the centre.
  // The 1e-6 test avoids dividing by zero when the ray runs parallel to an edge.
  const float sx = std::abs(d.x) > 1e-6f ? (r.width * 0.5f) / std::abs(d.x) : 1e9f;
  const float sy = std::abs(d.y) > 1e-6f ? (r.height * 0.5f) / std::abs(d.y) : 1e9f;
  return c + d * std::min(sx, sy);
}

void DrawRadial(UiBuilder& out, const CanvasMap& map, const ui::Image& img, const ui::Rect& r,
                const Texture* tex, Vec4 uv, const Color& color) {
  // Origins 0..3: bottom, right, top, left, as angles clockwise from up.
  constexpr float kPi = 3.14159265f;
  // Each origin steps a quarter turn back from straight down: 0 gives pi, 1 gives pi/2 (right), 2
  // gives 0 (up), 3 gives -pi/2 (left).
  const float start = kPi + static_cast<float>(img.fillOrigin % 4) * (kPi / 2.f) * -1.f + 0.f;
  const float sweep = 2.f * kPi * img.fillAmount() * (img.fillClockwise ? 1.f : -1.f);
  // One triangle per pi/32 of sweep, rounded up, so a quarter fill uses 16. At least one step
  // keeps the divisions below valid.
  const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 32.f))));
  // Works in canvas units, before mapping to pixels. The height fraction is measured from the
  // bottom, hence the blend from uv.w towards uv.y; an empty rect yields fraction 0 instead of a
  // division by zero.
  const auto toUv = [&](Vec2 p) {
    const float fx = r.width > 0 ? (p.x - r.x) / r.width : 0.f;
    const float fy = r.height > 0 ? (p.y - r.y) / r.height : 0.f;
    return Vec2{uv.x + (uv.z - uv.x) * fx, uv.w + (uv.y - uv.w) * fy};
  };
  const Vec2 c = r.center();
  const UiTexture kind = tex ? UiTexture::Texture : UiTexture::White;
  for (int i = 0; i < steps; ++i) {
    const Vec2 a =
        BorderPoint(r, start + sweep * static_cast<float>(i) / static_cast<float>(steps));
    const Vec2 b =
        BorderPoint(r, start + sweep * static_cast<float>(i + 1) / static_cast<float>(steps));
    const Vec2 pos[3] = {map(c), map(a), map(b)};
    const Vec2 tuv[3] = {toUv(c), toUv(a), toUv(b)};
    out.Push(kind, tex, 0, pos, tuv, 3, color);
  }
}

void DrawImage(UiBuilder& out, const CanvasMap& map, const ui::Image& img, ui::Rect r,
               float alpha) {
  const Texture* tex = img.sprite && img.sprite->texture ? img.sprite->texture.get() : nullptr;
  Vec4 uv = img.sprite ? img.sprite->uv() : Vec4{0, 0, 1, 1};
  const Color color = WithAlpha(img.color, alpha);
  if (img.type == ui::ImageType::Filled) {
    if (img.fillAmount() <= 0.f) return;
    // A radial fill that is complete falls through to the plain quad, which needs no fan.
    if (img.fillMethod != ui::FillMethod::Horizontal &&
        img.fillMethod != ui::FillMethod::Vertical && img.fillAmount() < 1.f) {
      DrawRadial(out, map, img, r, tex, uv, color);
      return;
    }
    // Used as left, bottom, right, top fractions of the rect. For {0, 0, 1, 0.5} the lower half
    // remains; with tTop 0 and tBottom 1 the new t range is 0.5 to 1, the lower half of the
    // texture, so the image is revealed and not shrunk.
    const Vec4 f = img.FilledFraction();
    const ui::Rect whole = r;
    r = {whole.x + whole.width * f.x, whole.y + whole.height * f.y, whole.width * (f.z - f.x),
         whole.height * (f.w - f.y)};
    const float u0 = uv.x, u1 = uv.z, tTop = uv.y, tBottom = uv.w;
    uv = {u0 + (u1 - u0) * f.x, tBottom + (tTop - tBottom) * f.w, u0 + (u1 - u0) * f.z,
          tBottom + (tTop - tBottom) * f.y};
  }
  out.PushQuad(tex ? UiTexture::Texture : UiTexture::White, tex, 0, RectQuad(map, r, uv), color);
}

// uvRect holds its origin in x, y and its size in z, w. With {0, 0.25, 1, 0.5} the top becomes 1 -
// 0.75 = 0.25 and the bottom 1 - 0.25 = 0.75.
void DrawRawImage(UiBuilder& out, const CanvasMap& map, const ui::RawImage& img, const ui::Rect& r,
                  float alpha) {
  const Texture* tex = img.texture.get();
  // uvRect counts v from the bottom; the texture's first row is its top.
  const Vec4 uv{img.uvRect.x, 1.f - (img.uvRect.y + img.uvRect.w), img.uvRect.x + img.uvRect.z,
                1.f - img.uvRect.y};
  out.PushQuad(tex ? UiTexture::Texture : UiTexture::White, tex, 0, RectQuad(map, r, uv),
               WithAlpha(img.color, alpha));
}

/// The next code point of UTF-8 text (invalid bytes read as themselves).
std::uint32_t NextCodePoint(std::string_view s, std::size_t& i) {
  // Needs i < s.size(). At least one byte is consumed per call, which is what lets LayOut's loop
  // end.
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80 || i >= s.size()) return b;
  // Two-byte form: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  if ((b & 0xE0) == 0xC0) return ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
  int extra = (b & 0xF0) == 0xE0 ? 2 : 3;
  // The lead byte keeps 4 or 3 payload bits, and each further byte adds 6. The loop stops at the
  // end of the text, so a sequence cut short never reads past it.
  std::uint32_t cp = b & (extra == 2 ? 0x0Fu : 0x07u);
  while (extra-- > 0 && i < s.size()) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
  return cp;
}

// The run pointer refers into the vector given to LayOut. That vector must outlive the lines and
// must not be resized meanwhile.
struct Glyph {
  std::uint32_t cp;
  const ui::TextRun* run;
  float advance;
};

// Size is the largest run size met on the line and sets its height. It stays 0 if no character
// reached the line, and DrawText then uses the text's own font size.
struct Line {
  std::vector<Glyph> glyphs;
  float width = 0.f;
  float size = 0.f;
};

const FontAtlas& AtlasFor(const ui::TextRun& run) {
  return FontAtlas::Get(run.bold ? FontStyle::Bold : FontStyle::Regular);
}

/// Breaks the runs into lines that fit `maxWidth` (canvas units), wrapping at spaces.
std::vector<Line> LayOut(const std::vector<ui::TextRun>& runs, float maxWidth) {
  // Starting with one line keeps lines.back() valid and gives empty text a single empty line.
  std::vector<Line> lines(1);
  // Index of the latest space in the current line, meaningful only while haveSpace is set.
  std::size_t lastSpace = 0;
  bool haveSpace = false;
  for (const ui::TextRun& run : runs) {
    const FontAtlas& atlas = AtlasFor(run);
    const float size = static_cast<float>(run.size);
    for (std::size_t i = 0; i < run.text.size();) {
      const std::uint32_t cp = NextCodePoint(run.text, i);
      Line* line = &lines.back();
      // Done before the newline test, so a blank line still gets the height of the run that holds
      // its newline.
      line->size = std::max(line->size, size);
      if (cp == '\n') {
        lines.emplace_back();
        haveSpace = false;
        continue;
      }
      const float adv = atlas.Glyph(cp, size).advance;
      // Spaces never cause a wrap and may hang over the edge. A glyph wider than maxWidth stays on
      // an empty line, since moving it down would not help.
      if (line->width + adv > maxWidth && !line->glyphs.empty() && cp != ' ') {
        Line next;
        // The word after the last space moves down and the space itself is dropped; with no space
        // the break falls inside the word. For "ab cd" with advances of 10 and maxWidth 40, the d
        // overflows: "ab" stays with width 20, and c moves down to be joined by d.
        if (haveSpace) {
          next.glyphs.assign(line->glyphs.begin() + static_cast<std::ptrdiff_t>(lastSpace) + 1,
                             line->glyphs.end());
          line->glyphs.resize(lastSpace);
        }
        line->width = 0;
        for (const Glyph& g : line->glyphs) line->width += g.advance;
        for (const Glyph& g : next.glyphs)
          next.width += g.advance, next.size = std::max(next.size, static_cast<float>(g.run->size));
        lines.push_back(std::move(next));
        // Fetched again because push_back may have moved the lines in memory.
        line = &lines.back();
        line->size = std::max(line->size, size);
        haveSpace = false;
      }
      if (cp == ' ') lastSpace = line->glyphs.size(), haveSpace = true;
      line->glyphs.push_back({cp, &run, adv});
      line->width += adv;
    }
  }
  return lines;
}

void DrawText(UiBuilder& out, const CanvasMap& map, const ui::Text& text, const ui::Rect& r,
              float alpha) {
  // A local vector, so the style flags merged in below stay out of the component. The glyphs point
  // into it until drawing ends.
  std::vector<ui::TextRun> runs = text.runs();
  const bool allBold =
      text.fontStyle == ui::FontStyle::Bold || text.fontStyle == ui::FontStyle::BoldAndItalic;
  const bool allItalic =
      text.fontStyle == ui::FontStyle::Italic || text.fontStyle == ui::FontStyle::BoldAndItalic;
  for (auto& run : runs) run.bold = run.bold || allBold, run.italic = run.italic || allItalic;
  const std::vector<Line> lines = LayOut(runs, r.width);
  // Heights and ascent come from the regular atlas even for bold runs, so mixed styles share one
  // baseline.
  const FontAtlas& regular = FontAtlas::Get(FontStyle::Regular);
  float total = 0.f;
  for (const Line& l : lines)
    total += regular.LineHeight(l.size > 0 ? l.size : static_cast<float>(text.fontSize));
  // Fractions of the free space placed before the text: x from the left, y from the top. A 40 high
  // text in a 100 high rect with y = 0.5 starts 30 below the top.
  const Vec2 anchor = ui::AnchorFractions(text.alignment);
  // Canvas units, y up: the top of the first line.
  float top = r.y + r.height - (r.height - total) * anchor.y;
  for (const Line& line : lines) {
    const float size = line.size > 0 ? line.size : static_cast<float>(text.fontSize);
    const float baseline = top - regular.Ascent(size);
    float pen = r.x + (r.width - line.width) * anchor.x;
    for (const Glyph& g : line.glyphs) {
      const FontAtlas& atlas = AtlasFor(*g.run);
      const auto q = atlas.Glyph(g.cp, static_cast<float>(g.run->size));
      if (q.x1 > q.x0 && g.cp != ' ') {
        const float shear = g.run->italic ? kItalicShear : 0.f;
        // Glyph offsets grow downwards from the baseline, so they are subtracted: y0 = -8 and y1 =
        // 2 reach from 8 above it to 2 below.
        const float yBottom = baseline - q.y1, yTop = baseline - q.y0;
        Quad quad;
        quad.p[0] = map({pen + q.x0 + shear * (yBottom - baseline), yBottom});
        quad.p[1] = map({pen + q.x1 + shear * (yBottom - baseline), yBottom});
        quad.p[2] = map({pen + q.x1 + shear * (yTop - baseline), yTop});
        quad.p[3] = map({pen + q.x0 + shear * (yTop - baseline), yTop});
        quad.t[0] = {q.s0, q.t1};
        quad.t[1] = {q.s1, q.t1};
        quad.t[2] = {q.s1, q.t0};
        quad.t[3] = {q.s0, q.t0};
        // The font number separates bold from regular, as the texture is null for both; Push
        // starts a new batch when it changes.
        out.PushQuad(UiTexture::Font, nullptr, g.run->bold ? 1 : 0, quad,
                     WithAlpha(g.run->color, alpha));
      }
      pen += g.advance;
    }
    top -= regular.LineHeight(size);
  }
}

void DrawTree(UiBuilder& out, const CanvasMap& map, const GameObject& go,
              const ui::GroupState& parent) {
  if (!go.activeInHierarchy()) return;
  const ui::GroupState state = ui::ApplyGroup(parent, go.GetComponent<ui::CanvasGroup>());
  // Zero alpha skips only this object's graphic; the walk goes on, and each child's state is
  // worked out by its own ApplyGroup call.
  if (auto* g = go.GetComponent<ui::Graphic>(); g && g->isActiveAndEnabled() && state.alpha > 0.f) {
    const ui::Rect r = ui::CanvasRectOf(go);
    if (auto* img = dynamic_cast<const ui::Image*>(g)) {
      DrawImage(out, map, *img, r, state.alpha);
    } else if (auto* raw = dynamic_cast<const ui::RawImage*>(g)) {
      DrawRawImage(out, map, *raw, r, state.alpha);
    } else if (auto* text = dynamic_cast<const ui::Text*>(g)) {
      DrawText(out, map, *text, r, state.alpha);
    }
  }
  // Saved after the object's own graphic is drawn: a mask limits its children, not itself.
  const std::optional<ui::Rect> outer = out.clip();
  // World canvases are left out because the clip is an upright pixel rectangle, which a projected
  // rect need not be.
  if (const auto* mask = go.GetComponent<ui::RectMask2D>();
      mask && mask->isActiveAndEnabled() && !map.canvas->isWorldSpace()) {
    const ui::Rect r = ui::CanvasRectOf(go);
    const Vec2 lo = map(r.min()), hi = map(r.max());
    ui::Rect clip{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    // Nested masks intersect: an outer 0..100 and an inner 80..150 leave 80..100. Masks that do
    // not overlap get size 0, never a negative one.
    if (outer) {
      const Vec2 a = glm::max(clip.min(), outer->min()), b = glm::min(clip.max(), outer->max());
      clip = {a.x, a.y, std::max(b.x - a.x, 0.f), std::max(b.y - a.y, 0.f)};
    }
    out.SetClip(clip);
  }
  for (const Transform* child : go.transform()->children()) {
    // A nested canvas draws as part of its root.
    DrawTree(out, map, *child->gameObject(), state);
  }
  out.SetClip(outer);
}

}  // namespace

void BuildUiPass(RenderFrame& frame) {
  std::vector<const ui::Canvas*> canvases;
  Engine::Current().ForEachObject(
      [&](GameObject& go) {
        if (auto* c = go.GetComponent<ui::Canvas>();
            c && c->isActiveAndEnabled() && c->isRootCanvas()) {
          canvases.push_back(c);
        }
        return false;
      },
      false);
  // World canvases first (they belong to the scene), then screen canvases by sorting order.
  std::stable_sort(canvases.begin(), canvases.end(), [](const ui::Canvas* a, const ui::Canvas* b) {
    // The sort is stable, so canvases of equal order keep the order in which the scene walk found
    // them.
    if (a->isWorldSpace() != b->isWorldSpace()) return a->isWorldSpace();
    return a->sortingOrder < b->sortingOrder;
  });
  UiBuilder out(frame);
  for (const ui::Canvas* c : canvases) {
    const CanvasMap map{c, c->isWorldSpace() ? 1.f : c->scaleFactor()};
    // Groups above the canvas still count. The state is taken from the parent because DrawTree
    // applies the canvas object's own group itself.
    ui::GroupState parent;
    if (const Transform* up = c->transform()->parent())
      parent = ui::EffectiveGroupState(*up->gameObject());
    DrawTree(out, map, *c->gameObject(), parent);
  }
}

}  // namespace engine::render
