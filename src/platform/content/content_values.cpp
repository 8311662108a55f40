// Field values of content files: numbers, vectors, colours, masks, enums, lists, records,
// assets, object and component references ("#id", "#id:Type", "prefab:Name") and event calls.
// Decoded once every object of the file exists, so a reference may point forward.

#include <cstdint>
#include <string>
#include <variant>

#include "platform/content/content_loader.h"
#include "platform/content/json_reader.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"

namespace engine::content_internal {
namespace {

// Any object or component: a call's target, or its argument when the method takes an object.
const ValueType& AnyRef() {
  // Built on first use and then shared. Its test accepts whatever it is given, so ResolveRef skips
  // its conversion step with this type and "#id" stays the game object itself.
  static const ValueType kAnyRef = [] {
    ValueType t;
    t.kind = ValueKind::ObjectRef;
    t.accepts = [](const Object*) { return true; };
    return t;
  }();
  return kAnyRef;
}

// "#id" names the object; a method it lacks is looked up on its components, and the first
// component that has it becomes the target.
const MethodInfo* FindCallMethod(Object*& target, const std::string& method) {
  // A target that is neither a component nor a game object leaves the type null, and so finds no
  // method.
  const TypeInfo* tt = nullptr;
  if (auto* comp = dynamic_cast<Component*>(target)) tt = comp->GetTypeInfo();
  if (dynamic_cast<GameObject*>(target)) tt = TypeInfoOf<GameObject>();
  const MethodInfo* m = tt ? tt->FindMethod(method) : nullptr;
  // The game object's own methods win over those of its components. The target changes only on a
  // match; when nothing matches, the method stays null and ReadCall reports it.
  if (auto* go = dynamic_cast<GameObject*>(target); go && !m) {
    for (Component* comp : go->components()) {
      const TypeInfo* ct = comp->GetTypeInfo();
      if (ct && (m = ct->FindMethod(method))) {
        target = comp;
        break;
      }
    }
  }
  return m;
}

// A call's own argument, when it has one, wins over the one the event is invoked with.
void InvokeCall(const PersistentCall& pc, const ArgValue& dynamicArg) {
  // The target is looked up again at each invocation, and a call whose target no longer resolves
  // does nothing.
  Object* o = pc.target.GetObject();
  if (!o) return;
  // The cast relies on ReadCall having stored a MethodInfo here.
  const auto* mi = static_cast<const MethodInfo*>(pc.method);
  mi->call(*o, std::holds_alternative<std::monostate>(pc.argument) ? dynamicArg : pc.argument);
}

}  // namespace

// Works in two steps: the form of the string finds an object, then that object is fitted to what
// the field accepts. The result is not null, because each miss fails. A JSON null is refused too,
// so Decode handles a cleared reference before it calls this.
Object* FileLoader::ResolveRef(const json& v, const ValueType& type, const std::string& path,
                               const std::string& field) {
  if (!v.is_string()) Fail(path, field, "expected a reference string or null");
  const std::string s = v.get<std::string>();
  Object* found = nullptr;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  if (s.rfind("prefab:", 0) == 0) {
    GameObject* tpl = Content::GetPrefab(s.substr(7));
    if (!tpl) Fail(path, field, "unknown template \"" + s.substr(7) + "\"");
    found = tpl;
  } else if (!s.empty() && s[0] == '#') {
    // For "#door:Light" the colon is at 5, so the id is the 4 characters "door" and the type name
    // is "Light". Without a colon the id runs to the end of the string.
    const auto colon = s.find(':');
    const std::string id = s.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
    auto it = ids_.find(id);
    // An id that is known but whose object is gone counts as dangling as well.
    if (it == ids_.end() || !it->second) Fail(path, field, "dangling reference \"" + s + "\"");
    found = it->second.Get();
    if (colon != std::string::npos) {
      const std::string typeName = s.substr(colon + 1);
      const TypeInfo* t = FindType(typeName);
      if (!t) Fail(path, field, "unknown type in reference \"" + s + "\"");
      found = it->second->GetComponent(*t);
      if (!found) Fail(path, field, "object \"#" + id + "\" has no " + typeName);
    }
  } else {
    Fail(path, field, "a reference is \"#id\", \"#id:Type\" or \"prefab:Name\", not \"" + s + "\"");
  }
  // An object where a component is wanted: take its component of that type.
  if (type.accepts && !type.accepts(found)) {
    // The other direction works too: a component given where a game object is wanted yields the
    // object it sits on. A pair that fits neither case becomes null and fails below.
    if (auto* go = dynamic_cast<GameObject*>(found); go && type.target && type.target()) {
      found = go->GetComponent(*type.target());
    } else if (auto* comp = dynamic_cast<Component*>(found); comp && type.targetIsGameObject) {
      found = comp->gameObject();
    } else {
      found = nullptr;
    }
    // Null is tested first, so the type's test does not see a null from a failed component lookup.
    // The second test confirms that the converted object really fits.
    if (!found || !type.accepts(found))
      Fail(path, field, "reference \"" + s + "\" has the wrong type");
  }
  return found;
}

// The list in the file replaces the calls the event already had, and the calls keep the order of
// the file.
void FileLoader::DecodeEvent(const json& v, EventBase& ev, const std::string& path,
                             const std::string& field) {
  if (!v.is_array()) Fail(path, field, "expected a list of calls");
  ev.persistentCalls().clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    ev.persistentCalls().push_back(ReadCall(v[i], i, path, field));
  }
}

// Builds one call that is ready to run: target, method and argument are resolved here, so a bad
// name fails at load rather than when the event fires.
PersistentCall FileLoader::ReadCall(const json& c, std::size_t index, const std::string& path,
                                    const std::string& field) {
  // The order of the tests matters: indexing a constant JSON object with a missing key is
  // undefined, so "method" is read only after it is known to exist.
  if (!c.is_object() || !c.contains("target") || !c.contains("method") ||
      !c["method"].is_string()) {
    Fail(path, field, "each call needs \"target\" and \"method\"");
  }
  // The index goes into the path, so a stray key in the second call of onClick is reported under
  // "onClick[1].".
  if (auto key = json_reader::UnknownKey(c, {"target", "method", "arg"})) {
    Fail(path, field + "[" + std::to_string(index) + "]." + *key, "unknown key");
  }
  Object* target = ResolveRef(c["target"], AnyRef(), path, field);
  const std::string method = c["method"].get<std::string>();
  // This may move the target from the game object to one of its components, so the target must be
  // stored after this lookup, not before.
  const MethodInfo* m = FindCallMethod(target, method);
  if (!m) Fail(path, field, "no method \"" + method + "\" on the target");
  PersistentCall call;
  call.target = RefBase(target);
  call.methodName = method;
  call.method = m;
  call.invoke = InvokeCall;
  // Without "arg" the argument stays as the call was created. InvokeCall passes on the event's own
  // argument when it finds the empty alternative there.
  if (c.contains("arg")) call.argument = CallArgument(c["arg"], *m, path, field);
  return call;
}

// The JSON type picks the stored type: 3 becomes an int and 3.0 a float. The method's declared
// argument matters in two places: it decides whether a string is text or a reference, and it
// rejects an argument where none is taken.
ArgValue FileLoader::CallArgument(const json& a, const MethodInfo& m, const std::string& path,
                                  const std::string& field) {
  ArgValue arg;
  // Integers are tested before numbers in general, because the general test is also true for
  // integers and would turn them into floats.
  if (a.is_boolean())
    arg = a.get<bool>();
  else if (a.is_number_integer())
    arg = IntArgument(a, path, field);
  else if (a.is_number())
    arg = a.get<float>();
  else if (a.is_string() && m.arg == ArgKind::Object)
    arg = RefBase(ResolveRef(a, AnyRef(), path, field));
  else if (a.is_string())
    arg = a.get<std::string>();
  else
    Fail(path, field, "a call argument is a bool, number, string or reference");
  if (m.arg == ArgKind::None) Fail(path, field, "method \"" + m.name + "\" takes no argument");
  return arg;
}

int FileLoader::IntArgument(const json& a, const std::string& path, const std::string& field) {
  // The unsigned test comes first because a value above the int64 range would wrap when read as
  // signed: 18446744073709551615 would read as -1 and pass both limits.
  const bool fits = !(a.is_number_unsigned() && a.get<std::uint64_t>() > INT32_MAX) &&
                    a.get<std::int64_t>() >= INT32_MIN && a.get<std::int64_t>() <= INT32_MAX;
  if (!fits) Fail(path, field, "a call argument is out of the int range");
  return static_cast<int>(a.get<std::int64_t>());
}

// Writes one value into the storage at dst, guided by the type description. The casts below rely
// on dst pointing at a member of exactly the kind that the type names.
void FileLoader::Decode(const json& v, const ValueType& type, void* dst, const std::string& path,
                        const std::string& field, int depth) {
  // Lists and records each add one level when they call back into this method, so a record inside
  // a list costs two. The limit keeps a deeply nested file from exhausting the stack.
  if (depth > kMaxDepth) Fail(path, field, "values are nested too deeply");
  switch (type.kind) {
    case ValueKind::Bool:
      if (!v.is_boolean()) Fail(path, field, "expected a bool");
      type.setInt(dst, v.get<bool>() ? 1 : 0);
      return;
    case ValueKind::Int:
      type.setInt(dst, ReadInt(v, type, path, field));
      return;
    case ValueKind::Float:
      if (!v.is_number()) Fail(path, field, "expected a number");
      type.setFloat(dst, v.get<double>());
      return;
    case ValueKind::String:
      if (!v.is_string()) Fail(path, field, "expected a string");
      *static_cast<std::string*>(dst) = v.get<std::string>();
      return;
    case ValueKind::Enum:
      type.setInt(dst, ReadEnum(v, type, path, field));
      return;
    case ValueKind::Vec2:
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Quat:
      DecodeVector(v, type.kind, dst, path, field);
      return;
    case ValueKind::Color:
      *static_cast<Color*>(dst) = ReadColor(v, path, field);
      return;
    case ValueKind::LayerMask:
      *static_cast<LayerMask*>(dst) = ReadMask(v, path, field);
      return;
    // Null clears the reference. It is handled here because ResolveRef accepts only strings.
    case ValueKind::ObjectRef:
      *type.asRef(dst) = v.is_null() ? RefBase() : RefBase(ResolveRef(v, type, path, field));
      return;
    case ValueKind::List:
      DecodeList(v, type, dst, path, field, depth);
      return;
    case ValueKind::Record:
      DecodeRecord(v, type, dst, path, field, depth);
      return;
    case ValueKind::Event:
      DecodeEvent(v, *type.asEvent(dst), path, field);
      return;
    case ValueKind::Asset:
      DecodeAsset(v, type, dst, path, field);
      return;
  }
}

std::int64_t FileLoader::ReadInt(const json& v, const ValueType& type, const std::string& path,
                                 const std::string& field) const {
  // Both signed and unsigned storage pass this test, but 3.0 does not, since it is stored as a
  // float.
  if (!v.is_number_integer()) Fail(path, field, "expected an integer");
  // Above every int64 is out of range for all fields (maxInt never exceeds it).
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > 0x7fffffffffffffffULL) {
    Fail(path, field, "integer out of range");
  }
  const auto n = v.get<std::int64_t>();
  // Both limits are inclusive and come from the field's type. With limits of 0 and 255, for
  // example, 255 passes and 256 fails.
  if (n < type.minInt || n > type.maxInt) Fail(path, field, "integer out of range");
  return n;
}

std::int64_t FileLoader::ReadEnum(const json& v, const ValueType& type, const std::string& path,
                                  const std::string& field) const {
  // A number is taken as it stands; the registry is consulted only for names.
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (!v.is_string()) Fail(path, field, "expected an enum name or number");
  const EnumInfo* info = TypeRegistry::Get().FindEnum(type.enumKey);
  std::int64_t n = 0;
  // An enum that is not registered gives the same error as a name it does not have.
  if (!info || !info->ValueOf(v.get<std::string>(), n)) {
    Fail(path, field, "unknown enum value \"" + v.get<std::string>() + "\"");
  }
  return n;
}

void FileLoader::DecodeVector(const json& v, ValueKind kind, void* dst, const std::string& path,
                              const std::string& field) const {
  // Left unset on purpose: a successful ReadVector fills the first n entries, and each case reads
  // no more than it asked for.
  float f[4];
  switch (kind) {
    case ValueKind::Vec2:
      if (!json_reader::ReadVector(v, 2, f)) Fail(path, field, "expected [x, y]");
      *static_cast<Vec2*>(dst) = {f[0], f[1]};
      return;
    case ValueKind::Vec3:
      if (!json_reader::ReadVector(v, 3, f)) Fail(path, field, "expected [x, y, z]");
      *static_cast<Vec3*>(dst) = {f[0], f[1], f[2]};
      return;
    case ValueKind::Vec4:
      if (!json_reader::ReadVector(v, 4, f)) Fail(path, field, "expected [x, y, z, w]");
      *static_cast<Vec4*>(dst) = {f[0], f[1], f[2], f[3]};
      return;
    // A rotation is written as three angles, not as four quaternion components, so a list of four
    // numbers fails here.
    default:  // Quat
      if (!json_reader::ReadVector(v, 3, f)) Fail(path, field, "expected Euler degrees [x, y, z]");
      *static_cast<Quat*>(dst) = math::Euler({f[0], f[1], f[2]});
      return;
  }
}

void FileLoader::DecodeList(const json& v, const ValueType& type, void* dst,
                            const std::string& path, const std::string& field, int depth) {
  if (!v.is_array()) Fail(path, field, "expected a list");
  // The list takes the length of the file's list before any element is decoded, because the loop
  // writes straight into the element storage. An empty list in the file empties the field.
  type.resize(dst, v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    Decode(v[i], *type.element, type.at(dst, i), path, field + "[" + std::to_string(i) + "]",
           depth + 1);
  }
}

void FileLoader::DecodeRecord(const json& v, const ValueType& type, void* dst,
                              const std::string& path, const std::string& field, int depth) {
  if (!v.is_object()) Fail(path, field, "expected an object");
  const TypeInfo* rec = type.record();
  if (!rec) Fail(path, field, "record type is not registered");
  // All keys are checked before any member is written, so a misspelt key at this level fails with
  // the record still unchanged.
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!rec->FindField(it.key())) Fail(path, field + "." + it.key(), "unknown field");
  }
  // Members missing from the file keep the value they already have, so a file needs to state only
  // what differs from the defaults.
  rec->ForEachField(dst, [&](const FieldInfo& fi, void* member) {
    if (v.contains(fi.name)) {
      Decode(v[fi.name], *fi.type, member, path, field + "." + fi.name, depth + 1);
    }
  });
}

void FileLoader::DecodeAsset(const json& v, const ValueType& type, void* dst,
                             const std::string& path, const std::string& field) const {
  // Null clears the asset, and nothing is loaded.
  if (v.is_null()) {
    type.setAsset(dst, nullptr);
    return;
  }
  // With the asset prefix "mesh" the value must start with "mesh:", and "mesh:Crate" loads the
  // name "Crate".
  const std::string prefix = type.assetPrefix + ":";
  if (!v.is_string() || v.get<std::string>().rfind(prefix, 0) != 0) {
    Fail(path, field, "expected \"" + prefix + "Name\"");
  }
  auto asset = Content::LoadAsset(type.assetPrefix, v.get<std::string>().substr(prefix.size()));
  // The loader's own reason becomes the message, placed at this field.
  if (!asset) Fail(path, field, asset.error().message);
  type.setAsset(dst, std::move(asset.value()));
}

Color FileLoader::ReadColor(const json& v, const std::string& path, const std::string& field) {
  if (auto c = json_reader::ParseColor(v)) return *c;
  Fail(path, field, std::string(json_reader::kColorExpected));
}

// Accepts a number of up to 32 bits, the value -1, or a list of layers. Other negative numbers
// match no branch and fail at the end.
LayerMask FileLoader::ReadMask(const json& v, const std::string& path, const std::string& field) {
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xffffffffULL) {
    return LayerMask(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
  }
  // -1 is stored as a signed number, so the unsigned test above does not catch it.
  if (v.is_number_integer() && v.get<std::int64_t>() == -1) return LayerMask::Everything();
  if (v.is_array()) {
    LayerMask m;
    for (const json& l : v) {
      const int layer = LayerOf(l);
      if (layer < 0) Fail(path, field, "unknown layer in mask");
      // Each layer sets the bit of its own index: layers 0 and 3 add 1 and 8. Naming a layer twice
      // changes nothing.
      m.value |= 1u << layer;
    }
    return m;
  }
  Fail(path, field, "expected a mask number or a list of layers");
}

}  // namespace engine::content_internal
