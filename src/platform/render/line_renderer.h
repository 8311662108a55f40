#pragma once
// LineRenderer: a strip of quads through its positions, unlit. Widths and colours run from the
// start to the end along the line's length. Alignment View turns the strip to face the camera;
// TransformZ keeps it in the plane facing the object's +Z. Texture mode Stretch maps the texture
// once over the whole line, Tile once per world unit of length.

#include <vector>

#include "platform/render/renderer.h"
#include "platform/scene/math.h"

namespace engine {

enum class LineAlignment { View, TransformZ };
enum class LineTextureMode { Stretch, Tile };

class LineRenderer final : public Renderer {
 public:
  std::vector<Vec3> positions;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  /// False: positions are in the object's local space.
  bool useWorldSpace = true;
  bool loop = false;
  LineAlignment alignment = LineAlignment::View;
  LineTextureMode textureMode = LineTextureMode::Stretch;

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositionCount(int count);
  Vec3 GetPosition(int index) const;
  void SetPosition(int index, const Vec3& position);
  void SetPositions(std::vector<Vec3> p) { positions = std::move(p); }
  /// The positions in world space.
  std::vector<Vec3> WorldPositions() const;

  static void Reflect(Reflector<LineRenderer>& r);

 protected:
  const char* DefaultShader() const override { return "Lines"; }
};

}  // namespace engine
