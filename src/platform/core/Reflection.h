/*
 * Turns component types and nested structs into run-time lists of named fields and methods that
 * JSON can fill and scene events can call. Registering a component runs its Describe on a
 * TypeBuilder, which wraps each member pointer in closures stored in a ComponentType. Those
 * closures choose a FieldCodec from the member's C++ type at compile time, and the codecs for
 * vectors and structs go on to the codecs of what they contain, passing the same context along. A
 * read answers false when the JSON does not fit. The registry owns the descriptions and finds them
 * by name or by C++ type.
 */
#pragma once
// Component types describe their fields and bindable methods once; the scene
// loader, cloning and the inspector all go through these descriptions.
//
//   static void Describe(auto& type) {
//       type.Field("speed", &Door::speed);
//       type.Method("Open", &Door::Open);
//   }
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace plat {

using Json = nlohmann::json;

// Codec templates name the JSON type through JsonFor<T>, so this header needs
// only the forward declaration; the full one is needed where a codec is used
// (type registration, loaders).
template <class>
struct JsonType {
    using type = Json;
};
template <class T>
using JsonFor = typename JsonType<T>::type;

class Assets;
class Log;
class GameObject;

// What a load in progress needs: where refs point, what to fix up later.
struct LoadContext {
    World* world = nullptr;
    Assets* assets = nullptr;
    std::string file;
    int64_t objectId = 0;
    std::function<GameObject*(int64_t)> objectById;
    std::vector<std::function<void()>> fixups;
    bool ok = true;
    std::string error;

    void Fail(std::string_view what);
    void Warn(std::string_view what);
};

// What a save (or clone) needs: the ids of objects inside the saved subtree.
struct SaveContext {
    std::function<std::optional<int64_t>(const GameObject*)> localId;
};

// A bound scene-event argument, or the value a widget passes on.
using EventArg = std::variant<std::monostate, int, float, std::string, bool, Ref<GameObject>>;

struct FieldInfo {
    std::string name;
    // What the void pointer must be depends on the builder: closures from TypeBuilder cast it to
    // Component first and then down to the type, those from StructBuilder cast it straight to the
    // struct. Pass a Component* for a component's fields, not a pointer to the derived type, since
    // the two addresses can differ.
    std::function<bool(void*, const Json&, LoadContext&)> read;
    std::function<Json(const void*, SaveContext&)> write;
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&, const EventArg&)> invoke;
};

struct ComponentType {
    std::string name;
    // A type_index has no default constructor, so void stands in until Register sets the real
    // type.
    std::type_index typeIndex = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    bool hasUpdate = false, hasLateUpdate = false, hasFixedStep = false;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

// ---- field codecs -------------------------------------------------------

template <class T, class Enable = void>
struct FieldCodec;  // Read(const Json&, T&, LoadContext&) -> bool; Write(const T&, SaveContext&) -> Json

// Enum names: define `constexpr auto EnumEntries(MyEnum*)` returning an array
// of {name, value} pairs next to the enum; the loader takes names or numbers.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumEntries(static_cast<E*>(nullptr)); };

template <class S>
class StructBuilder;

// Only asks whether the call to Describe is well formed. With an `auto&` parameter and a void
// return type the body is not looked at here, so a mistake inside it shows up as a compile error
// later, not as a type without fields.
template <class S>
concept StructWithFields = requires(StructBuilder<S>& b) { S::Describe(b); };

template <class T>
bool ReadField(const Json& j, T& out, LoadContext& ctx) {
    return FieldCodec<T>::Read(j, out, ctx);
}
template <class T>
JsonFor<T> WriteField(const T& v, SaveContext& ctx) {
    return FieldCodec<T>::Write(v, ctx);
}

template <>
struct FieldCodec<bool> {
    static bool Read(const Json& j, bool& v, LoadContext&);
    static Json Write(const bool& v, SaveContext&);
};

// Takes whole JSON numbers only: 3.0 is refused even though it has no fraction. A refused value
// leaves the field as it was.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const JsonFor<T>& j, T& v, LoadContext&) {
        if (j.is_number_integer()) {
            auto x = j.template get<int64_t>();
            // The upper bound is compared unsigned so that it also works for 64-bit unsigned
            // types, and x > 0 keeps negatives out of that comparison. For int8_t, -1 would
            // otherwise become 2^64-1 and be refused as above 127. For uint8_t, 300 fails the
            // upper bound and -1 the lower one.
            if (x < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                (x > 0 && static_cast<uint64_t>(x) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
                return false;
            v = static_cast<T>(x);
            return true;
        }
        return false;
    }
    static JsonFor<T> Write(const T& v, SaveContext&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Read(const JsonFor<T>& j, T& v, LoadContext&) {
        // Whole numbers pass too, so a float field can be written as 3 in the data.
        if (!j.is_number()) return false;
        v = j.template get<T>();
        return true;
    }
    static JsonFor<T> Write(const T& v, SaveContext&) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(const Json& j, std::string& v, LoadContext&);
    static Json Write(const std::string& v, SaveContext&);
};

bool ReadFloats(const Json& j, float* out, size_t n);

template <>
struct FieldCodec<Vector2> {
    static bool Read(const Json& j, Vector2& v, LoadContext&);
    static Json Write(const Vector2& v, SaveContext&);
};
template <>
struct FieldCodec<Vector3> {
    static bool Read(const Json& j, Vector3& v, LoadContext&);
    static Json Write(const Vector3& v, SaveContext&);
};
template <>
struct FieldCodec<Vector4> {
    static bool Read(const Json& j, Vector4& v, LoadContext&);
    static Json Write(const Vector4& v, SaveContext&);
};
// Rotations as Euler degrees [x, y, z] or a quaternion {"q": [x, y, z, w]}.
template <>
struct FieldCodec<Quaternion> {
    static bool Read(const Json& j, Quaternion& q, LoadContext&);
    static Json Write(const Quaternion& q, SaveContext&);
};
// Colours as [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB(AA)" / a colour name.
template <>
struct FieldCodec<Color> {
    static bool Read(const Json& j, Color& c, LoadContext&);
    static Json Write(const Color& c, SaveContext&);
};

// A 32-bit layer mask, written as a list of layer numbers.
struct LayerMask {
    // Bit n stands for layer n, so layers 0 and 3 give 1 + 8 = 9.
    uint32_t value = 0;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    static LayerMask Of(std::initializer_list<int> layers) {
        LayerMask m;
        // Numbers outside 0..31 are skipped, as shifting a 32-bit value that far is undefined.
        // Of({0, 3, 40}) is 9.
        for (int l : layers)
            if (l >= 0 && l < 32) m.value |= 1u << l;
        return m;
    }
};
template <>
struct FieldCodec<LayerMask> {
    static bool Read(const Json& j, LayerMask& m, LoadContext&);
    static Json Write(const LayerMask& m, SaveContext&);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<NamedEnum<E>>> {
    static bool Read(const JsonFor<E>& j, E& v, LoadContext&) {
        constexpr auto entries = EnumEntries(static_cast<E*>(nullptr));
        if (j.is_string()) {
            // Names must match exactly, including case, and an unknown one leaves the value
            // untouched.
            for (auto& [name, value] : entries)
                if (j.template get<std::string>() == name) {
                    v = value;
                    return true;
                }
            return false;
        }
        if (j.is_number_integer()) {
            auto n = j.template get<int64_t>();
            // A number is taken only if some entry has that value, so data cannot put an unlisted
            // value into the enum.
            for (auto& [name, value] : entries)
                if (static_cast<int64_t>(value) == n) {
                    v = value;
                    return true;
                }
        }
        return false;
    }
    static JsonFor<E> Write(const E& v, SaveContext&) {
        constexpr auto entries = EnumEntries(static_cast<E*>(nullptr));
        // If several entries share a value, the first one listed gives the name that is written;
        // any of their names can still be read.
        for (auto& [name, value] : entries)
            if (value == v) return std::string(name);
        return static_cast<int64_t>(v);
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const JsonFor<T>& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) return false;
        v.clear();
        // Sized in full before the first element is read, because a Ref element's codec keeps the
        // element's address for a later assignment. Growing the vector element by element would
        // move them and leave those addresses dangling. If an element fails, the old contents are
        // already gone and the elements after it hold default values.
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            if (!FieldCodec<T>::Read(j[i], v[i], ctx)) return false;
        return true;
    }
    static JsonFor<T> Write(const std::vector<T>& v, SaveContext& ctx) {
        JsonFor<T> out = JsonFor<T>::array();
        for (auto& x : v) out.push_back(FieldCodec<T>::Write(x, ctx));
        return out;
    }
};

// Resolves {"ref": id} or {"ref": id, "component": "Type", "index": n} once
// every object of the load exists; {"handle": [index, generation]} names a
// live object outside a cloned subtree.
bool ReadRefTarget(const Json& j, LoadContext& ctx, std::function<void(Referenceable*)> assign,
                   std::function<Referenceable*(GameObject*, const Json&)> pick);
Json WriteRefTarget(const Referenceable* target, const GameObject* owner, SaveContext& ctx);
Referenceable* PickComponent(GameObject* obj, const Json& j, const std::function<bool(Component*)>& accepts);

template <class T>
struct FieldCodec<Ref<T>> {
    // The old target is dropped first, so a reference that cannot be resolved does not keep
    // pointing at it. The assignment may run after this returns and writes through the address of
    // r, so the object holding the field must neither move nor die before the load's fixups have
    // run.
    static bool Read(const Json& j, Ref<T>& r, LoadContext& ctx) {
        r.Reset();
        Ref<T>* target = &r;
        return ReadRefTarget(
            j, ctx,
            [target](Referenceable* found) {
                // These two kinds share a path: the picker below returns the object itself, which
                // is what makes the static_cast valid, and AsTarget then steps to its transform
                // where needed. Both lambdas must keep the same condition.
                if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>) {
                    target->Reset(AsTarget(static_cast<GameObject*>(found)));
                } else {
                    // Gives null if the found component is not a T, so the reference ends up empty
                    // instead of wrongly typed.
                    target->Reset(dynamic_cast<T*>(found));
                }
            },
            [](GameObject* obj, const Json& refJson) -> Referenceable* {
                if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>) {
                    return obj;
                } else {
                    return PickComponent(obj, refJson, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
                }
            });
    }
    static JsonFor<T> Write(const Ref<T>& r, SaveContext& ctx) {
        T* t = r.Get();
        // An empty reference, or one whose target Get no longer yields, is written as JSON null.
        if (!t) return nullptr;
        // A transform is saved as a reference to its object, matching Read, which looks up the
        // object and takes its transform.
        if constexpr (std::is_same_v<T, Transform>) {
            return WriteRefTarget(t->gameObject, t->gameObject, ctx);
        } else if constexpr (std::is_same_v<T, GameObject>) {
            return WriteRefTarget(t, t, ctx);
        } else {
            return WriteRefTarget(t, t->gameObject, ctx);
        }
    }

private:
    static auto AsTarget(GameObject* obj) {
        if constexpr (std::is_same_v<T, Transform>) return obj ? &obj->transform : nullptr;
        else return obj;
    }
};

// A nested value type with its own `static void Describe(auto& s)`.
template <class S>
class StructBuilder {
public:
    // C may be a base of S, so a struct can list fields it inherits.
    template <class M, class C>
    StructBuilder& Field(std::string name, M C::*member) {
        fields.push_back(FieldInfo{
            std::move(name),
            [member](void* o, const Json& j, LoadContext& ctx) {
                return FieldCodec<M>::Read(j, static_cast<S*>(o)->*member, ctx);
            },
            [member](const void* o, SaveContext& ctx) {
                return FieldCodec<M>::Write(static_cast<const S*>(o)->*member, ctx);
            }});
        return *this;
    }
    std::vector<FieldInfo> fields;
};

bool ReadStructFields(const std::vector<FieldInfo>& fields, void* obj, const Json& j, LoadContext& ctx,
                      std::string_view what);
Json WriteStructFields(const std::vector<FieldInfo>& fields, const void* obj, SaveContext& ctx);

template <class S>
struct FieldCodec<S, std::enable_if_t<StructWithFields<S>>> {
    // Built on first use and then shared by all reads and writes of S, so Describe runs once per
    // struct type and must not depend on a particular instance.
    static const std::vector<FieldInfo>& Fields() {
        static const std::vector<FieldInfo> fields = [] {
            StructBuilder<S> b;
            S::Describe(b);
            return b.fields;
        }();
        return fields;
    }
    static bool Read(const Json& j, S& v, LoadContext& ctx) { return ReadStructFields(Fields(), &v, j, ctx, "struct"); }
    static JsonFor<S> Write(const S& v, SaveContext& ctx) { return WriteStructFields(Fields(), &v, ctx); }
};

// ---- methods ------------------------------------------------------------

// Turns a bound argument into a method's parameter type; a mismatch skips the call.
template <class P>
std::optional<P> ConvertArg(const EventArg& arg) {
    // bool is an integral type as well, so it has to be tested before the integral branch. Here a
    // float argument is a mismatch, while any int other than 0 gives true.
    if constexpr (std::is_same_v<P, bool>) {
        if (auto* b = std::get_if<bool>(&arg)) return *b;
        if (auto* i = std::get_if<int>(&arg)) return *i != 0;
    } else if constexpr (std::is_integral_v<P>) {
        if (auto* i = std::get_if<int>(&arg)) return static_cast<P>(*i);
        if (auto* b = std::get_if<bool>(&arg)) return static_cast<P>(*b);
        // The cast drops the fraction: 2.9 arrives as 2.
        if (auto* f = std::get_if<float>(&arg)) return static_cast<P>(*f);
    } else if constexpr (std::is_floating_point_v<P>) {
        if (auto* f = std::get_if<float>(&arg)) return static_cast<P>(*f);
        if (auto* i = std::get_if<int>(&arg)) return static_cast<P>(*i);
    } else if constexpr (std::is_same_v<P, std::string> || std::is_same_v<P, std::string_view>) {
        // For a string_view parameter the result points into the argument's own string, so it is
        // good only as long as that argument lives.
        if (auto* s = std::get_if<std::string>(&arg)) return P(*s);
    } else if constexpr (std::is_same_v<P, GameObject*>) {
        // A reference that is empty still counts as a match: the method is called with a null
        // pointer, not skipped.
        if (auto* r = std::get_if<Ref<GameObject>>(&arg)) return r->Get();
    }
    return std::nullopt;
}

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : type(t) {}

    template <class M, class C>
    TypeBuilder& Field(std::string name, M C::*member) {
        type.fields.push_back(FieldInfo{
            std::move(name),
            [member](void* o, const Json& j, LoadContext& ctx) {
                return FieldCodec<M>::Read(j, static_cast<T*>(static_cast<Component*>(o))->*member, ctx);
            },
            [member](const void* o, SaveContext& ctx) {
                return FieldCodec<M>::Write(
                    static_cast<const T*>(static_cast<const Component*>(o))->*member, ctx);
            }});
        return *this;
    }

    // The overload for methods without parameters. It ignores the argument, so such a method runs
    // whatever the event passes on. Both overloads accept only non-const methods that return void.
    template <class C>
    TypeBuilder& Method(std::string name, void (C::*fn)()) {
        type.methods.push_back(
            MethodInfo{std::move(name), [fn](Component& c, const EventArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class C, class A>
    TypeBuilder& Method(std::string name, void (C::*fn)(A)) {
        using P = std::remove_cvref_t<A>;
        std::string n = name;
        // The test is whether a value came out, not whether it is true, so an argument of false or
        // 0 still makes the call.
        type.methods.push_back(MethodInfo{std::move(name), [fn](Component& c, const EventArg& arg) {
                                              if (auto v = ConvertArg<P>(arg)) (static_cast<T&>(c).*fn)(*v);
                                          }});
        return *this;
    }

private:
    ComponentType& type;
};

template <class T>
concept Describable = requires(TypeBuilder<T>& b) { T::Describe(b); };

class TypeRegistry {
public:
    template <class T>
    void Register(std::string name) {
        // The description lives on the heap so that pointers handed out by Find stay good while
        // more types are registered.
        auto type = std::make_unique<ComponentType>();
        type->name = name;
        type->typeIndex = typeid(T);
        // T must derive from Component and have a default constructor; the new object starts with
        // T's own defaults, and fields are read into it afterwards.
        type->create = [] { return std::unique_ptr<Component>(new T()); };
        type->hasUpdate = HookFlags<T>::update;
        type->hasLateUpdate = HookFlags<T>::lateUpdate;
        type->hasFixedStep = HookFlags<T>::fixedStep;
        // A type without Describe is still registered and can be created, with empty field and
        // method lists.
        if constexpr (Describable<T>) {
            TypeBuilder<T> builder(*type);
            T::Describe(builder);
        }
        // Has to come before the next line, which moves the owning pointer away and leaves `type`
        // null.
        byIndex[type->typeIndex] = type.get();
        byName[std::move(name)] = std::move(type);
    }

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index index) const;
    template <class T>
    const ComponentType* Find() const {
        return Find(std::type_index(typeid(T)));
    }
    std::vector<std::string> Names() const;

    // Registries of the other named types that data can hold (the render
    // pipeline's features and volume components live in render/), one of
    // each registry type, made on first use.
    template <class R>
    R& Registry() {
        // The map key is the type of R, which is what makes the cast from void below valid. The
        // shared_ptr was made as an R, so it still runs R's destructor although the slot forgets
        // the type.
        auto& slot = registries[std::type_index(typeid(R))];
        if (!slot) slot = std::make_shared<R>();
        return *static_cast<R*>(slot.get());
    }
    // Unlike Registry this creates nothing, so it works on a const registry and gives null until
    // something has called Registry for that type.
    template <class R>
    const R* FindRegistry() const {
        auto it = registries.find(std::type_index(typeid(R)));
        return it == registries.end() ? nullptr : static_cast<const R*>(it->second.get());
    }

private:
    // Owns the descriptions. The transparent comparison lets a string_view be looked up without
    // building a string.
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName;
    // Points into the descriptions byName owns, so an entry is valid only while its owner stays
    // there.
    std::map<std::type_index, const ComponentType*> byIndex;
    std::map<std::type_index, std::shared_ptr<void>> registries;
};

}  // namespace plat
