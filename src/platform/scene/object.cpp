/*
 * Gives each Object a table slot on construction and frees it on destruction, so a handle made of
 * index and generation stops resolving once its object is gone.
 */
#include "platform/scene/object.h"

namespace engine {
namespace detail {

ObjectTable& gObjects = *new ObjectTable();

ObjectTable::ObjectTable() { slots_.emplace_back(); }

void ObjectTable::Register(Object& object) {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  slots_[index].object = &object;
  object.slotIndex_ = index;
  object.slotGeneration_ = slots_[index].generation;
}

void ObjectTable::Unregister(Object& object) {
  const std::uint32_t index = object.slotIndex_;
  if (index == 0 || index >= slots_.size() || slots_[index].object != &object) return;
  ObjectSlot& s = slots_[index];
  s.object = nullptr;
  // The generation changes before the slot can be reused, so a handle holding 1 fails against 2;
  // zero is skipped on wrap because null handles carry it.
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(index);
  object.slotIndex_ = 0;
}

}  // namespace detail

namespace {
std::int64_t gNextInstanceId = 1;
}

Object::Object() : instanceId_(gNextInstanceId++) { detail::gObjects.Register(*this); }

Object::~Object() { detail::gObjects.Unregister(*this); }

}  // namespace engine
