#include "interaction/tools_manager.h"

#include "interaction/tools_manager_audio.h"
#include "platform/content/type_registry.h"

void ToolsManager::Reflect(engine::Reflector<ToolsManager>& r) {
  r.Field("Audio_source", &ToolsManager::Audio_source);
}

engine::AudioSource* ToolsManagerAudioSource() {
  return ToolsManager::Instance()->Audio_source.Get();
}

ORCHARD_REGISTER_TYPE(ToolsManager, "ToolsManager")
