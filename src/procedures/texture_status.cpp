/*
 * Switches off the PaintableTexture of each listed part once at start, passing over empty entries
 * and parts that have no such component.
 */
#include "procedures/texture_status.h"

#include "platform/content/type_registry.h"
#include "platform/paint/paintable_texture.h"

using namespace engine;

void TextureStatus::Start() {
  for (const Ref<GameObject>& mesh : meshes) {
    if (GameObject* part = mesh.Get()) {
      if (auto* texture = part->GetComponent<PaintableTexture>()) texture->SetEnabled(false);
    }
  }
}

void TextureStatus::Reflect(Reflector<TextureStatus>& r) {
  r.Field("meshes", &TextureStatus::meshes);
}

ORCHARD_REGISTER_TYPE(TextureStatus, "TextureStatus")
