/*
 * Answers what a Value holds, looks up and appends the members of an Object, and builds the shared
 * instances and arrays that a Value can carry.
 */
#include "platform/serial/nrbf_value.h"

#include <utility>

namespace engine::nrbf {

bool Value::isNull() const {
  if (std::holds_alternative<std::monostate>(storage_)) return true;
  // A variant can hold an ObjectPtr that is itself empty, so the alternative alone does not settle
  // it.
  if (const auto* o = std::get_if<ObjectPtr>(&storage_)) return *o == nullptr;
  if (const auto* a = std::get_if<ArrayPtr>(&storage_)) return *a == nullptr;
  return false;
}

const Object* Value::object() const {
  const auto* o = std::get_if<ObjectPtr>(&storage_);
  return o != nullptr ? o->get() : nullptr;
}

const Array* Value::array() const {
  const auto* a = std::get_if<ArrayPtr>(&storage_);
  return a != nullptr ? a->get() : nullptr;
}

// Add does not check for repeated names, so the first match wins. The pointer refers into members
// and may dangle after a later Add.
const Value* Object::Find(std::string_view name) const {
  for (const Member& m : members) {
    if (m.name == name) return &m.value;
  }
  return nullptr;
}

Object& Object::Add(std::string name, Value value) {
  members.push_back(Member{std::move(name), std::move(value)});
  return *this;
}

ObjectPtr MakeObject(std::string className, std::string library) {
  auto o = std::make_shared<Object>();
  o->className = std::move(className);
  o->library = std::move(library);
  return o;
}

ArrayPtr MakeArray(std::string elementClass, std::vector<Value> items, std::string elementLibrary) {
  auto a = std::make_shared<Array>();
  a->elementClass = std::move(elementClass);
  a->elementLibrary = std::move(elementLibrary);
  a->items = std::move(items);
  return a;
}

}  // namespace engine::nrbf
