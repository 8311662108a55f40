// The end of an MS-NRBF read: every reference and library checked, the graph walked from the
// root for cycles and depth, then the values linked, each after everything it refers to.

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/serial/nrbf_graph_reader.h"

namespace engine::nrbf::reading {

// Checks every reference and declared library, then walks the graph from the root (depth
// first, on a stack of its own) for cycles and depth, then links the values.
Object GraphReader::Build(std::int32_t root_id) {
  CheckRoot(root_id);
  CheckLibraries();
  for (const auto& [id, node] : nodes_) CheckReferences(node);
  std::unordered_map<std::int32_t, Value> linked;
  for (std::int32_t id : Walk(root_id)) linked.emplace(id, Link(nodes_.at(id), linked));
  Object result = std::move(*std::get<ObjectPtr>(linked.at(root_id).storage()));
  return result;
}

void GraphReader::CheckRoot(std::int32_t root_id) const {
  auto root = nodes_.find(root_id);
  if (root == nodes_.end()) {
    Fail(in_.offset(), "the header's root id " + std::to_string(root_id) + " is never defined");
  }
  if (!std::holds_alternative<ObjectNode>(root->second.data)) {
    Fail(root->second.offset, "the root record is not a class instance");
  }
}

void GraphReader::CheckLibraries() const {
  for (const auto& [id, meta] : metas_) {
    const std::size_t at = nodes_.at(id).offset;
    if (!meta.system) LibraryName(meta.library_id, at);
    for (const TypeInfo& t : meta.member_types) {
      if (t.type == BinaryType::kClass) LibraryName(t.library_id, at);
    }
  }
}

// Each reference of an instance or array names a record that exists and fits the declared type.
void GraphReader::CheckReferences(const Node& node) const {
  const auto* object = std::get_if<ObjectNode>(&node.data);
  const auto* array = std::get_if<ArrayNode>(&node.data);
  if (object == nullptr && array == nullptr) return;
  if (array != nullptr && array->element.type == BinaryType::kClass) {
    LibraryName(array->element.library_id, node.offset);
  }
  const auto& slots = object != nullptr ? object->slots : array->items;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].ref == 0) continue;
    auto target = nodes_.find(slots[i].ref);
    if (target == nodes_.end()) {
      Fail(node.offset,
           "reference to id " + std::to_string(slots[i].ref) + ", which is never defined");
    }
    const TypeInfo& declared = object != nullptr ? object->meta->member_types[i] : array->element;
    if (!Accepts(declared, KindOf(target->second))) {
      Fail(node.offset, "reference to " + std::string(KindName(KindOf(target->second))) +
                            " where " + format::TypeName(declared) + " is declared");
    }
  }
}

// The value of an instance or array whose references are all linked already.
Value GraphReader::Link(const Node& node, const std::unordered_map<std::int32_t, Value>& linked) {
  if (const auto* o = std::get_if<ObjectNode>(&node.data)) {
    auto object = std::make_shared<Object>();
    object->className = o->meta->name;
    object->library = o->meta->system ? std::string(kSystemLibrary)
                                      : LibraryName(o->meta->library_id, node.offset);
    object->members.reserve(o->slots.size());
    for (std::size_t i = 0; i < o->slots.size(); ++i) {
      object->members.push_back(Member{o->meta->member_names[i], Resolve(o->slots[i], linked)});
    }
    return Value(std::move(object));
  }
  const auto& a = std::get<ArrayNode>(node.data);
  auto array = std::make_shared<Array>();
  array->elementClass = format::TypeName(a.element);
  array->elementLibrary = a.element.type == BinaryType::kClass
                              ? LibraryName(a.element.library_id, node.offset)
                              : std::string(kSystemLibrary);
  array->items.reserve(a.items.size());
  for (const Slot& s : a.items) array->items.push_back(Resolve(s, linked));
  return Value(std::move(array));
}

Value GraphReader::Resolve(const Slot& s, const std::unordered_map<std::int32_t, Value>& linked) {
  if (s.ref == 0) return s.value;
  const Node& target = nodes_.at(s.ref);
  if (const auto* str = std::get_if<StringNode>(&target.data)) {
    // Each use is a copy: count them before making them.
    if (str->text.size() > options_.maxTextBytes - text_bytes_) {
      Fail(target.offset,
           "more than " + std::to_string(options_.maxTextBytes) + " bytes of strings");
    }
    text_bytes_ += str->text.size();
    return Value(str->text);
  }
  return linked.at(s.ref);
}

// The instances and arrays reachable from the root, each after everything it refers to.
std::vector<std::int32_t> GraphReader::Walk(std::int32_t root_id) {
  struct Step {
    std::int32_t id;
    std::size_t next;
    std::size_t below;
  };
  std::unordered_map<std::int32_t, std::size_t> height;  // 0 while on the stack
  std::vector<std::int32_t> order;
  std::vector<Step> stack;
  auto too_deep = [&](std::int32_t id) {
    Fail(nodes_.at(id).offset,
         "the graph is nested deeper than " + std::to_string(options_.maxDepth));
  };
  height[root_id] = 0;
  stack.push_back(Step{root_id, 0, 0});
  while (!stack.empty()) {
    Step& step = stack.back();
    const Node& node = nodes_.at(step.id);
    const auto* object = std::get_if<ObjectNode>(&node.data);
    const auto& slots = object != nullptr ? object->slots : std::get<ArrayNode>(node.data).items;
    if (step.next == slots.size()) {
      const std::size_t h = step.below + 1;
      if (h > options_.maxDepth) too_deep(step.id);
      height[step.id] = h;
      order.push_back(step.id);
      stack.pop_back();
      if (!stack.empty()) stack.back().below = std::max(stack.back().below, h);
      continue;
    }
    const std::int32_t ref = slots[step.next++].ref;
    if (ref == 0 || std::holds_alternative<StringNode>(nodes_.at(ref).data)) continue;
    if (auto it = height.find(ref); it != height.end()) {
      if (it->second == 0)
        Fail(nodes_.at(ref).offset, "reference cycle through id " + std::to_string(ref));
      step.below = std::max(step.below, it->second);
      continue;
    }
    height[ref] = 0;
    stack.push_back(Step{ref, 0, 0});
    if (stack.size() > options_.maxDepth) too_deep(ref);
  }
  return order;
}

}  // namespace engine::nrbf::reading
