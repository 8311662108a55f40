#pragma once
// Private to the UI facility: the UI components of one object, found in one pass over its
// components. The kind of each C++ type is worked out once and cached, because the hit test and
// the layout pass visit every object of every canvas and a failed dynamic_cast is not cheap.

#include "platform/scene/game_object.h"

namespace engine::ui {

class AspectRatioFitter;
class CanvasGroup;
class ContentSizeFitter;
class Graphic;
class LayoutGroup;
class RectTransform;
class SafeArea;

struct UiParts {
  RectTransform* rect = nullptr;
  Graphic* graphic = nullptr;
  CanvasGroup* group = nullptr;
  /// An enabled RectMask2D.
  bool mask = false;
  // Enabled layout components.
  LayoutGroup* layout = nullptr;
  SafeArea* safeArea = nullptr;
  AspectRatioFitter* aspect = nullptr;
  ContentSizeFitter* fitter = nullptr;
};

UiParts PartsOf(const GameObject& go);

}  // namespace engine::ui
