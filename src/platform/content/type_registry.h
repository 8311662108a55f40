#pragma once
// Reflection: each component or record type registers once with its game name and a Reflect
// function beside the class:
//
//   void Hanger::Reflect(engine::Reflector<Hanger>& r) {
//     r.Field("Hook", &Hanger::Hook);
//     r.Method("MoveSequence", &Hanger::MoveSequence);
//   }
//   ORCHARD_REGISTER_TYPE(FP::Hanger, "FP::Hanger")
//
// The registry serves content loading, template cloning, binding scene events and animation
// events to methods by name, and the debug inspector. Value layouts are described by ValueType
// so that the JSON codec and the cloner are written once, not per type.
//
// Sections: descriptions (ValueType, FieldInfo, MethodInfo, TypeInfo, the registry) / ValueType
// descriptions per C++ type / the Reflector / registration and lookup.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/event/event.h"
#include "platform/runtime/routine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

class Behaviour;
class Component;
class GameObject;
class TypeInfo;

enum class ValueKind {
  Bool,
  Int,
  Float,
  String,
  Enum,
  Vec2,
  Vec3,
  Vec4,
  Quat,
  Color,
  LayerMask,
  ObjectRef,
  List,
  Record,
  Event,
  Asset
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, std::int64_t>> values;
  const std::string* NameOf(std::int64_t v) const;
  bool ValueOf(std::string_view n, std::int64_t& out) const;
};

/// How a value of one C++ type is laid out, for the codec and the cloner.
struct ValueType {
  ValueKind kind{};
  std::string name;
  /// Assignment for every kind but ObjectRef, List, Record and Event (those are walked).
  void (*assign)(void* dst, const void* src) = nullptr;
  // Int, Enum, Bool
  std::int64_t (*getInt)(const void*) = nullptr;
  void (*setInt)(void*, std::int64_t) = nullptr;
  std::int64_t minInt = 0, maxInt = 0;
  // Float
  double (*getFloat)(const void*) = nullptr;
  void (*setFloat)(void*, double) = nullptr;
  // Enum
  std::uint32_t enumKey = 0;
  // List
  const ValueType* element = nullptr;
  std::size_t (*size)(const void*) = nullptr;
  void (*resize)(void*, std::size_t) = nullptr;
  void* (*at)(void*, std::size_t) = nullptr;
  // Record
  const TypeInfo* (*record)() = nullptr;
  // ObjectRef: what the handle may point at. Null target: a GameObject.
  const TypeInfo* (*target)() = nullptr;
  bool targetIsGameObject = false;
  bool (*accepts)(const Object*) = nullptr;
  RefBase* (*asRef)(void*) = nullptr;
  // Event
  EventBase* (*asEvent)(void*) = nullptr;
  // Asset
  std::string assetPrefix;
  std::shared_ptr<void> (*getAsset)(const void*) = nullptr;
  void (*setAsset)(void*, std::shared_ptr<void>) = nullptr;
};

struct FieldInfo {
  std::string name;
  const ValueType* type = nullptr;
  /// From a pointer to the declaring type to the member.
  std::function<void*(void*)> access;
};

enum class ArgKind { None, Bool, Int, Float, String, Object };

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  /// Calls the method on `self` (any object of the declaring type) with a converted argument.
  std::function<void(Object& self, const ArgValue& arg)> call;
};

class TypeInfo {
 public:
  std::string name;
  std::uint32_t typeKey = 0;
  /// The registered base whose fields and methods this type inherits (0: none).
  std::uint32_t baseKey = 0;
  const TypeInfo* Base() const;
  /// Object types: from an object to a pointer to this type (null when it is not one).
  void* (*cast)(Object*) = nullptr;
  /// Record types: from a pointer to this type to a pointer to its base part.
  void* (*toBase)(void*) = nullptr;
  /// Component types that can be added.
  Component* (*create)(GameObject&) = nullptr;
  bool isComponent = false;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  bool IsInstance(const Object& o) const { return cast && cast(const_cast<Object*>(&o)); }
  /// Field or method by name on this type or its bases.
  const FieldInfo* FindField(std::string_view n) const;
  const MethodInfo* FindMethod(std::string_view n) const;
  /// True when this type is `other` or derives from it.
  bool IsA(const TypeInfo& other) const;

  /// Visits every field of an object (base fields first) with a pointer to the member.
  void ForEachField(Object& self, const std::function<void(const FieldInfo&, void*)>& fn) const;
  /// Visits every field of a record value.
  void ForEachField(void* self, const std::function<void(const FieldInfo&, void*)>& fn) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();
  TypeInfo& Add(std::string name, std::uint32_t typeKey);
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* FindByKey(std::uint32_t typeKey) const;
  const std::vector<std::unique_ptr<TypeInfo>>& all() const { return types_; }

  void AddEnum(std::uint32_t enumKey, EnumInfo info);
  const EnumInfo* FindEnum(std::uint32_t enumKey) const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::uint32_t, TypeInfo*> byKey_;
  std::unordered_map<std::uint32_t, EnumInfo> enums_;
};

// ---------------------------------------------------------------------------------------------
// ValueType descriptions per C++ type
// ---------------------------------------------------------------------------------------------

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsEvent : std::false_type {};
template <class... A>
struct IsEvent<Event<A...>> : std::true_type {};

template <class T>
concept Reflectable = requires {
  &T::Reflect;
};

template <class V>
const ValueType& ValueTypeOf();

template <class T>
const TypeInfo* TypeInfoOf();

namespace detail {

template <class V>
void Assign(void* d, const void* s) {
  *static_cast<V*>(d) = *static_cast<const V*>(s);
}

template <class V>
ValueType MakeValueType() {
  ValueType t;
  if constexpr (std::is_same_v<V, bool>) {
    t.kind = ValueKind::Bool;
    t.name = "bool";
    t.assign = &Assign<V>;
    t.getInt = [](const void* p) -> std::int64_t { return *static_cast<const bool*>(p) ? 1 : 0; };
    t.setInt = [](void* p, std::int64_t v) { *static_cast<bool*>(p) = v != 0; };
  } else if constexpr (std::is_enum_v<V>) {
    using U = std::underlying_type_t<V>;
    t.kind = ValueKind::Enum;
    t.name = "enum";
    t.assign = &Assign<V>;
    t.enumKey = TypeKey<V>();
    t.getInt = [](const void* p) -> std::int64_t {
      return static_cast<std::int64_t>(static_cast<U>(*static_cast<const V*>(p)));
    };
    t.setInt = [](void* p, std::int64_t v) {
      *static_cast<V*>(p) = static_cast<V>(static_cast<U>(v));
    };
  } else if constexpr (std::is_integral_v<V>) {
    t.kind = ValueKind::Int;
    t.name = std::is_signed_v<V> ? "int" : "unsigned int";
    t.assign = &Assign<V>;
    t.minInt = static_cast<std::int64_t>(std::numeric_limits<V>::min());
    t.maxInt = sizeof(V) >= 8 && std::is_unsigned_v<V>
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(std::numeric_limits<V>::max());
    t.getInt = [](const void* p) -> std::int64_t {
      return static_cast<std::int64_t>(*static_cast<const V*>(p));
    };
    t.setInt = [](void* p, std::int64_t v) { *static_cast<V*>(p) = static_cast<V>(v); };
  } else if constexpr (std::is_floating_point_v<V>) {
    t.kind = ValueKind::Float;
    t.name = "float";
    t.assign = &Assign<V>;
    t.getFloat = [](const void* p) -> double {
      return static_cast<double>(*static_cast<const V*>(p));
    };
    t.setFloat = [](void* p, double v) { *static_cast<V*>(p) = static_cast<V>(v); };
  } else if constexpr (std::is_same_v<V, std::string>) {
    t.kind = ValueKind::String;
    t.name = "string";
    t.assign = &Assign<V>;
  } else if constexpr (std::is_same_v<V, Vec2>) {
    t.kind = ValueKind::Vec2, t.name = "Vector2", t.assign = &Assign<V>;
  } else if constexpr (std::is_same_v<V, Vec3>) {
    t.kind = ValueKind::Vec3, t.name = "Vector3", t.assign = &Assign<V>;
  } else if constexpr (std::is_same_v<V, Vec4>) {
    t.kind = ValueKind::Vec4, t.name = "Vector4", t.assign = &Assign<V>;
  } else if constexpr (std::is_same_v<V, Quat>) {
    t.kind = ValueKind::Quat, t.name = "Quaternion", t.assign = &Assign<V>;
  } else if constexpr (std::is_same_v<V, Color>) {
    t.kind = ValueKind::Color, t.name = "Color", t.assign = &Assign<V>;
  } else if constexpr (std::is_same_v<V, LayerMask>) {
    t.kind = ValueKind::LayerMask, t.name = "LayerMask", t.assign = &Assign<V>;
  } else if constexpr (IsRef<V>::value) {
    using Target = typename IsRef<V>::Target;
    t.kind = ValueKind::ObjectRef;
    t.targetIsGameObject = std::is_same_v<Target, GameObject>;
    t.name = "reference";
    if constexpr (!std::is_same_v<Target, GameObject> && !std::is_same_v<Target, Object>) {
      t.target = &TypeInfoOf<Target>;
    }
    t.accepts = [](const Object* o) -> bool { return dynamic_cast<const Target*>(o) != nullptr; };
    t.asRef = [](void* p) -> RefBase* { return static_cast<V*>(p); };
  } else if constexpr (IsVector<V>::value) {
    using E = typename IsVector<V>::Element;
    t.kind = ValueKind::List;
    t.element = &ValueTypeOf<E>();
    t.name = "List<" + t.element->name + ">";
    t.size = [](const void* p) { return static_cast<const V*>(p)->size(); };
    t.resize = [](void* p, std::size_t n) { static_cast<V*>(p)->resize(n); };
    t.at = [](void* p, std::size_t i) -> void* { return &(*static_cast<V*>(p))[i]; };
  } else if constexpr (IsEvent<V>::value) {
    t.kind = ValueKind::Event;
    t.name = "Event";
    t.asEvent = [](void* p) -> EventBase* { return static_cast<V*>(p); };
  } else if constexpr (IsSharedPtr<V>::value) {
    using E = typename IsSharedPtr<V>::Element;
    t.kind = ValueKind::Asset;
    t.name = "asset";
    t.assetPrefix = E::kAssetPrefix;
    t.assign = &Assign<V>;
    t.getAsset = [](const void* p) -> std::shared_ptr<void> { return *static_cast<const V*>(p); };
    t.setAsset = [](void* p, std::shared_ptr<void> a) {
      *static_cast<V*>(p) = std::static_pointer_cast<E>(a);
    };
  } else if constexpr (Reflectable<V>) {
    t.kind = ValueKind::Record;
    t.record = &TypeInfoOf<V>;
    t.name = "record";
  } else {
    static_assert(sizeof(V) == 0, "this field type cannot be reflected");
  }
  return t;
}

TypeInfo& RegisterType(std::string name, std::uint32_t typeKey);

template <class A>
ArgKind ArgKindOf() {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, bool>)
    return ArgKind::Bool;
  else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
    return ArgKind::Int;
  else if constexpr (std::is_floating_point_v<D>)
    return ArgKind::Float;
  else if constexpr (std::is_convertible_v<std::string, D>)
    return ArgKind::String;
  else
    return ArgKind::Object;
}

/// Converts an argument value to a parameter; false when it cannot.
template <class A>
bool ConvertArg(const ArgValue& v, std::remove_cvref_t<A>& out) {
  using D = std::remove_cvref_t<A>;
  auto number = [&](double& n) {
    if (auto* b = std::get_if<bool>(&v)) return n = *b ? 1 : 0, true;
    if (auto* i = std::get_if<int>(&v)) return n = *i, true;
    if (auto* f = std::get_if<float>(&v)) return n = *f, true;
    return false;
  };
  if constexpr (std::is_same_v<D, bool> || std::is_arithmetic_v<D> || std::is_enum_v<D>) {
    double n = 0;
    if (!number(n)) return false;
    // A number the parameter cannot hold is the wrong kind, not a wrapped value.
    using N = std::conditional_t<std::is_enum_v<D>, int, D>;
    if constexpr (std::is_same_v<D, bool>) {
      out = n != 0;
      return true;
    } else if constexpr (std::is_integral_v<N>) {
      // max + 1 is a power of two, exact as a double even where max itself is not.
      if (!(n >= static_cast<double>(std::numeric_limits<N>::lowest()) &&
            n < static_cast<double>(std::numeric_limits<N>::max()) + 1.0)) {
        return false;
      }
    } else if (n > std::numeric_limits<N>::max() || n < std::numeric_limits<N>::lowest()) {
      return false;
    }
    out = static_cast<D>(static_cast<N>(n));
    return true;
  } else if constexpr (std::is_convertible_v<std::string, D>) {
    if (auto* s = std::get_if<std::string>(&v)) return out = *s, true;
    return false;
  } else if constexpr (IsRef<D>::value) {
    using Target = typename IsRef<D>::Target;
    if (auto* r = std::get_if<RefBase>(&v)) {
      out = D(dynamic_cast<Target*>(r->GetObject()));
      return true;
    }
    return std::holds_alternative<std::monostate>(v) ? (out = D(), true) : false;
  } else if constexpr (std::is_pointer_v<D>) {
    using Target = std::remove_pointer_t<D>;
    if (auto* r = std::get_if<RefBase>(&v)) {
      out = dynamic_cast<Target*>(r->GetObject());
      return true;
    }
    return std::holds_alternative<std::monostate>(v) ? (out = nullptr, true) : false;
  } else {
    static_assert(sizeof(D) == 0, "this parameter type cannot be called by name");
  }
}

void StartReturnedRoutine(Object& self, Routine routine);
void ReportBadArgument(const Object& self, std::string_view method);

}  // namespace detail

template <class V>
const ValueType& ValueTypeOf() {
  static const ValueType type = detail::MakeValueType<V>();
  return type;
}

// ---------------------------------------------------------------------------------------------
// The Reflector
// ---------------------------------------------------------------------------------------------

template <class T>
class Reflector {
 public:
  explicit Reflector(TypeInfo& info) : info_(info) {}

  template <class V>
  Reflector& Field(const char* name, V T::*member) {
    info_.fields.push_back(FieldInfo{name, &ValueTypeOf<V>(), [member](void* self) -> void* {
                                       return &(static_cast<T*>(self)->*member);
                                     }});
    return *this;
  }

  template <class R, class... A>
  Reflector& Method(const char* name, R (T::*method)(A...)) {
    static_assert(sizeof...(A) <= 1, "methods called by name take at most one argument");
    MethodInfo m;
    m.name = name;
    if constexpr (sizeof...(A) == 1) m.arg = detail::ArgKindOf<A...>();
    m.call = [method, n = std::string(name)](Object& obj, const ArgValue& arg) {
      T* self = dynamic_cast<T*>(&obj);
      if (!self) return;
      if constexpr (sizeof...(A) == 0 && std::is_void_v<R>) {
        (self->*method)();
      } else if constexpr (sizeof...(A) == 0) {
        Finish(obj, (self->*method)());
      } else {
        CallWith<R, A...>(obj, self, method, arg, n);
      }
    };
    info_.methods.push_back(std::move(m));
    return *this;
  }

  /// Inherits the fields and methods of a registered base.
  template <class B>
  Reflector& Base() {
    static_assert(std::is_base_of_v<B, T>);
    info_.baseKey = detail::TypeKey<B>();
    if constexpr (!std::is_base_of_v<Object, T>) {
      // A record's base part need not start where the record does.
      info_.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    }
    return *this;
  }

 private:
  template <class R, class A>
  static void CallWith(Object& obj, T* self, R (T::*method)(A), const ArgValue& arg,
                       const std::string& n) {
    std::remove_cvref_t<A> value{};
    if (!detail::ConvertArg<A>(arg, value)) {
      detail::ReportBadArgument(obj, n);
      return;
    }
    if constexpr (std::is_void_v<R>) {
      (self->*method)(value);
    } else {
      Finish(obj, (self->*method)(value));
    }
  }
  template <class V>
  static void Finish(Object& obj, V&& result) {
    if constexpr (std::is_same_v<std::remove_cvref_t<V>, Routine>) {
      detail::StartReturnedRoutine(obj, std::forward<V>(result));
    } else {
      (void)obj;
      (void)result;
    }
  }
  static void Finish(Object&) {}

  TypeInfo& info_;
};

// ---------------------------------------------------------------------------------------------
// Registration and lookup
// ---------------------------------------------------------------------------------------------

namespace detail {

template <class T>
TypeInfo& BuildTypeInfo(std::string name) {
  TypeInfo& info = RegisterType(std::move(name), TypeKey<T>());
  if constexpr (std::is_base_of_v<Object, T>) {
    info.cast = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
  }
  if constexpr (std::is_base_of_v<Behaviour, T> && !std::is_same_v<Behaviour, T>) {
    info.baseKey = TypeKey<Behaviour>();  // Reflect may name a nearer base
  }
  if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> &&
                !std::is_abstract_v<T>) {
    info.isComponent = true;
    if constexpr (!std::is_same_v<T, Transform>) {
      info.create = [](GameObject& go) -> Component* { return go.template AddComponent<T>(); };
    }
  }
  if constexpr (Reflectable<T>) {
    Reflector<T> r(info);
    T::Reflect(r);
  }
  return info;
}

template <class T>
struct TypeRegistrar {
  explicit TypeRegistrar(const char* name) { BuildTypeInfo<T>(name); }
};

}  // namespace detail

/// The registered description of T (registered on first use under its C++ name if needed).
template <class T>
const TypeInfo* TypeInfoOf() {
  if (const TypeInfo* t = TypeRegistry::Get().FindByKey(detail::TypeKey<T>())) return t;
  return nullptr;
}

template <class E>
void RegisterEnum(std::string name, std::vector<std::pair<std::string, E>> values) {
  EnumInfo info;
  info.name = std::move(name);
  for (auto& [n, v] : values) info.values.emplace_back(std::move(n), static_cast<std::int64_t>(v));
  TypeRegistry::Get().AddEnum(detail::TypeKey<E>(), std::move(info));
}

const TypeInfo* FindType(std::string_view name);
/// Calls a registered method by name on an object (component or game object).
/// False when the object's type has no such method.
bool CallMethod(Object& target, std::string_view method, const ArgValue& arg = {});

}  // namespace engine

#define ORCHARD_CONCAT_INNER(a, b) a##b
#define ORCHARD_CONCAT(a, b) ORCHARD_CONCAT_INNER(a, b)
/// Registers a component or record type under its game name. Use once, in the type's .cpp.
#define ORCHARD_REGISTER_TYPE(Type, Name)                                        \
  namespace {                                                                    \
  const ::engine::detail::TypeRegistrar<Type> ORCHARD_CONCAT(orchardRegistrar_,  \
                                                             __COUNTER__){Name}; \
  }
