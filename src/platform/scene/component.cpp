#include "platform/scene/component.h"

namespace engine::detail {

std::uint32_t NextTypeKey() {
  static std::uint32_t next = 1;
  return next++;
}

}  // namespace engine::detail
