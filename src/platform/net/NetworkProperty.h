/*
 * Keeps each shared value twice, as the current value and as the copy last shared, so a change is
 * found by comparing the two. A normal write passes CheckWrite, alters the value and calls
 * Written, which tells the behaviour; Encode then gives the bytes and MarkSent brings the shared
 * copy up to date. An incoming value goes through Decode, which checks the whole input before it
 * sets both copies. Raw goes round the entry checks, and the FieldCodec specializations at the end
 * use it to load and save template values.
 */
#pragma once
// Networked properties: members of a NetworkBehaviour that the session
// shares. Each registers with its behaviour when constructed, so the order
// of the members is the order of the state (change detection, wire index):
//
//   class Item : public plat::net::NetworkBehaviour {
//       plat::net::NetProp<int32_t> volumeInInventory{this, "volumeInInventory"};
//       plat::net::NetProp<float> charge{this, "charge"};
//       plat::net::NetString<36> access{this, "access"};
//   };
//
// Writes on the state authority are shared at the next serialization point;
// writes elsewhere stay local until the next authority value replaces them.
// Before the object enters the session reads give the template value (and
// log once) and writes are ignored (and logged).
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/net/Wire.h"

namespace plat::net {

class NetworkBehaviour;

class NetPropertyBase {
public:
    // Adds this property's address to the owner's list. Nothing removes it again, so a property
    // has to be a member that lives as long as its behaviour.
    NetPropertyBase(NetworkBehaviour* owner, const char* name);
    virtual ~NetPropertyBase() = default;
    // A copy would not be in the owner's list, and the list holds addresses, so properties are
    // neither copied nor assigned as objects.
    NetPropertyBase(const NetPropertyBase&) = delete;
    NetPropertyBase& operator=(const NetPropertyBase&) = delete;

    std::string_view Name() const { return name; }
    NetworkBehaviour* Owner() const { return owner; }

    // The value's bytes, as shared and as the change detector compares them.
    virtual void Encode(std::vector<uint8_t>& out) const = 0;
    // Takes a value from the session; false (value kept) when malformed.
    virtual bool Decode(std::span<const uint8_t> in) = 0;
    // Compared with the value last shared.
    virtual bool ChangedSinceSent() const = 0;
    // Takes the current value as the shared one, after which ChangedSinceSent is false until the
    // value differs again.
    virtual void MarkSent() = 0;

protected:
    // False before the object entered the session (logged once).
    bool CheckRead() const;
    // False before entry, and the setters then leave the value untouched.
    bool CheckWrite();
    // Called after the value has changed. It reports a write even when the new value equals the
    // old one; ChangedSinceSent tells whether there is a difference.
    void Written();
    // Each kind of message has its own flag, so a property can log one early read and one early
    // write, but not the same message twice.
    void LogOnce(bool& flag, std::string_view what) const;

private:
    NetworkBehaviour* owner;
    // Kept as a pointer, not copied, so the text must outlive the property; a string literal does.
    // The views that DetectChanges returns point to it as well.
    const char* name;
    // Mutable because the reading methods are const and still have to remember that they logged.
    mutable bool loggedRead = false;
    bool loggedWrite = false;
};

namespace detail {
// Values are copied as raw bytes, which needs a trivially copyable type. Pointers are excluded
// because an address means nothing to another peer.
template <class T>
concept NetValue = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && sizeof(T) <= 64 &&
                   (!std::is_enum_v<T> || sizeof(T) == 4);

// Booleans travel as 32-bit words.
template <class T>
void EncodeValue(std::vector<uint8_t>& out, const T& v) {
    // True becomes a 32-bit word of value 1, so it takes four bytes whatever the size of bool is
    // here.
    if constexpr (std::is_same_v<T, bool>) {
        uint32_t w = v ? 1 : 0;
        auto* b = reinterpret_cast<const uint8_t*>(&w);
        out.insert(out.end(), b, b + 4);
    } else {
        // The bytes go out as they lie in memory, with no change of byte order; padding inside a
        // struct would be included.
        auto* b = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), b, b + sizeof(T));
    }
}
// Has to agree with EncodeValue, since the decoders use it to cut the input into pieces.
template <class T>
constexpr size_t EncodedSize() {
    return std::is_same_v<T, bool> ? 4 : sizeof(T);
}
// Accepts input of exactly the encoded size. An int32_t needs four bytes; three or five are
// refused and v is left alone.
template <class T>
bool DecodeValue(std::span<const uint8_t> in, T& v) {
    if (in.size() != EncodedSize<T>()) return false;
    if constexpr (std::is_same_v<T, bool>) {
        uint32_t w;
        std::memcpy(&w, in.data(), 4);
        // A word such as 2 is refused, so each bool has one valid form for each of its values.
        if (w > 1) return false;
        v = w == 1;
    } else {
        std::memcpy(&v, in.data(), sizeof(T));
    }
    return true;
}
// Compares representation, not meaning: 0.0f and -0.0f count as different, while a NaN equals a
// NaN with the same bits. With == a NaN would look changed for ever.
template <class T>
bool SameBits(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, bool>) return a == b;
    else return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace detail

// A number, bool, enum (32-bit) or small vector.
template <detail::NetValue T>
class NetProp final : public NetPropertyBase {
public:
    // Both copies start equal, so a fresh property does not count as changed. Loading through Raw
    // alters just the value, so a template value that differs from the initial one does count
    // until MarkSent or Decode.
    NetProp(NetworkBehaviour* owner, const char* name, T initial = T{})
        : NetPropertyBase(owner, name), value(initial), sent(initial) {}

    // Before entry this logs once and still returns the stored value.
    const T& Get() const {
        CheckRead();
        return value;
    }
    // Lets a property be used like a plain T, with the same entry check as Get.
    operator T() const { return Get(); }
    void Set(const T& v) {
        if (!CheckWrite()) return;
        value = v;
        Written();
    }
    NetProp& operator=(const T& v) {
        Set(v);
        return *this;
    }
    // Reads the value directly, so use before entry logs the ignored write but no early read. The
    // sum is cast back to T: a uint8_t holding 250 plus 10 gives 260, which is stored as 4.
    NetProp& operator+=(const T& v)
        requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
    {
        Set(static_cast<T>(value + v));
        return *this;
    }
    NetProp& operator-=(const T& v)
        requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
    {
        Set(static_cast<T>(value - v));
        return *this;
    }

    // The stored value without the entry checks (loading, cloning, tests).
    T& Raw() { return value; }
    const T& Raw() const { return value; }

    void Encode(std::vector<uint8_t>& out) const override { detail::EncodeValue(out, value); }
    // Decodes into a local first, so malformed input leaves the property as it was.
    bool Decode(std::span<const uint8_t> in) override {
        T v;
        if (!detail::DecodeValue(in, v)) return false;
        // Setting both copies keeps a received value from counting as a local change. Written is
        // not called, so nothing is queued in answer to it.
        value = sent = v;
        return true;
    }
    bool ChangedSinceSent() const override { return !detail::SameBits(value, sent); }
    void MarkSent() override { sent = value; }

private:
    T value;
    T sent;
};

// A string of at most N code points; longer writes are cut (logged once).
template <size_t N>
class NetString final : public NetPropertyBase {
public:
    // The initial text is cut without a log entry. The shared copy is built from the cut value,
    // which relies on value being declared before sent.
    NetString(NetworkBehaviour* owner, const char* name, std::string initial = {})
        : NetPropertyBase(owner, name), value(Utf8Prefix(initial, N)), sent(value) {}

    static constexpr size_t Capacity() { return N; }
    const std::string& Get() const {
        CheckRead();
        return value;
    }
    // The reference follows later writes and is valid as long as the property is.
    operator const std::string&() const { return Get(); }
    bool Empty() const { return Get().empty(); }
    void Set(std::string_view v) {
        if (!CheckWrite()) return;
        std::string_view cut = Utf8Prefix(v, N);
        // A shorter byte length shows that text was lost: with N of 3, "abcde" leaves 3 of 5
        // bytes. The cut text is still stored and shared.
        if (cut.size() != v.size()) LogOnce(loggedCut, "a value longer than the capacity was cut");
        value.assign(cut);
        Written();
    }
    NetString& operator=(std::string_view v) {
        Set(v);
        return *this;
    }

    std::string& Raw() { return value; }
    const std::string& Raw() const { return value; }

    // Writes no length and no terminator, so the carrier of these bytes must keep their size.
    void Encode(std::vector<uint8_t>& out) const override { out.insert(out.end(), value.begin(), value.end()); }
    // The whole input is the string. Text that is not valid UTF-8 or has more than N code points
    // is refused, where Set would have cut it.
    bool Decode(std::span<const uint8_t> in) override {
        std::string_view s(reinterpret_cast<const char*>(in.data()), in.size());
        auto len = Utf8Length(s);
        if (!len || *len > N) return false;
        value.assign(s);
        sent = value;
        return true;
    }
    bool ChangedSinceSent() const override { return value != sent; }
    void MarkSent() override { sent = value; }

private:
    std::string value;
    std::string sent;
    bool loggedCut = false;
};

// A dictionary of at most N entries, in insertion order, sent whole. An
// absent key reads as V{}.
template <class K, class V, size_t N>
    requires detail::NetValue<K> && detail::NetValue<V>
class NetDict final : public NetPropertyBase {
public:
    using Entry = std::pair<K, V>;
    // Both lists start empty, so a new dictionary has nothing to share.
    NetDict(NetworkBehaviour* owner, const char* name) : NetPropertyBase(owner, name) {}

    static constexpr size_t Capacity() { return N; }
    size_t Count() const {
        CheckRead();
        return entries.size();
    }
    bool Contains(const K& k) const {
        CheckRead();
        return Find(k) != nullptr;
    }
    // A missing key and a key stored with V{} look the same here; Contains tells them apart.
    V Get(const K& k) const {
        CheckRead();
        const Entry* e = Find(k);
        return e ? e->second : V{};
    }
    // Inserts or overwrites; a new key when full is refused.
    bool Set(const K& k, const V& v) {
        if (!CheckWrite()) return false;
        if (Entry* e = Find(k)) {
            e->second = v;
        } else {
            // The limit applies to new keys alone. With N of 2 and keys 1 and 2 present, setting
            // key 2 still overwrites, while key 3 is refused and nothing is marked as written.
            if (entries.size() >= N) {
                LogOnce(loggedFull, "a new key was refused because the dictionary is full");
                return false;
            }
            entries.emplace_back(k, v);
        }
        Written();
        return true;
    }
    // False for an absent key as well as before entry; in both cases nothing is reported as
    // written.
    bool Remove(const K& k) {
        if (!CheckWrite()) return false;
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (detail::SameBits(it->first, k)) {
                // The entries behind move up one place and keep their order. The iterator is
                // invalid afterwards, so the method returns at once.
                entries.erase(it);
                Written();
                return true;
            }
        return false;
    }
    void Clear() {
        if (!CheckWrite()) return;
        entries.clear();
        Written();
    }
    auto begin() const {
        CheckRead();
        return entries.begin();
    }
    // No check here, because a range loop calls begin first and that one has made it.
    auto end() const { return entries.end(); }

    std::vector<Entry>& Raw() { return entries; }
    const std::vector<Entry>& Raw() const { return entries; }

    // A count comes first, then key and value in turn. For int32_t keys and bool values each entry
    // takes 4 + 4 bytes. The count goes through the Writer and the pairs straight into out, so
    // their order depends on the Writer appending at once.
    void Encode(std::vector<uint8_t>& out) const override {
        Writer w(out);
        w.VarU(entries.size());
        for (auto& [k, v] : entries) {
            detail::EncodeValue(out, k);
            detail::EncodeValue(out, v);
        }
    }
    // Builds the new list aside and replaces the old one after the last check, so a failure
    // halfway keeps the current entries.
    bool Decode(std::span<const uint8_t> in) override {
        Reader r(in);
        size_t n = r.Count(N);
        std::vector<Entry> got;
        constexpr size_t ks = detail::EncodedSize<K>(), vs = detail::EncodedSize<V>();
        for (size_t i = 0; i < n && r.Ok(); ++i) {
            Entry e;
            if (!detail::DecodeValue(r.Take(ks), e.first) || !detail::DecodeValue(r.Take(vs), e.second)) return false;
            // A repeated key is refused, since Find stops at the first match and would never reach
            // the second.
            for (auto& g : got)
                if (detail::SameBits(g.first, e.first)) return false;
            got.push_back(e);
        }
        // Leftover bytes make the value malformed too.
        if (!r.Ok() || !r.AtEnd()) return false;
        // Copy first, move second: the other way round, entries would be filled from an emptied
        // list.
        entries = got;
        sent = std::move(got);
        return true;
    }
    // Compares position by position, so order counts. From (1,5), (2,6), removing key 1 and
    // setting it to 5 again gives (2,6), (1,5), which is a change although the contents match.
    bool ChangedSinceSent() const override {
        if (entries.size() != sent.size()) return true;
        for (size_t i = 0; i < entries.size(); ++i)
            if (!detail::SameBits(entries[i].first, sent[i].first) || !detail::SameBits(entries[i].second, sent[i].second))
                return true;
        return false;
    }
    void MarkSent() override { sent = entries; }

private:
    // A linear search by bits, so a float key of -0.0 does not find 0.0. The pointer is valid
    // until the entries are next changed.
    const Entry* Find(const K& k) const {
        for (auto& e : entries)
            if (detail::SameBits(e.first, k)) return &e;
        return nullptr;
    }
    Entry* Find(const K& k) {
        for (auto& e : entries)
            if (detail::SameBits(e.first, k)) return &e;
        return nullptr;
    }
    std::vector<Entry> entries;
    std::vector<Entry> sent;
    bool loggedFull = false;
};

// N values, sent whole.
template <detail::NetValue T, size_t N>
class NetArray final : public NetPropertyBase {
public:
    NetArray(NetworkBehaviour* owner, const char* name) : NetPropertyBase(owner, name) {
        // A std::array of plain numbers starts with undefined contents, so it is filled before it
        // is copied to the shared side.
        values.fill(T{});
        sent = values;
    }
    static constexpr size_t Length() { return N; }
    // An index past the end reads as T{}.
    T Get(size_t i) const {
        CheckRead();
        return i < N ? values[i] : T{};
    }
    bool Set(size_t i, const T& v) {
        // The index is tested first, so a bad one returns false without an early-write log entry.
        if (i >= N || !CheckWrite()) return false;
        values[i] = v;
        Written();
        return true;
    }
    auto begin() const {
        CheckRead();
        return values.begin();
    }
    auto end() const { return values.end(); }

    std::array<T, N>& Raw() { return values; }
    const std::array<T, N>& Raw() const { return values; }

    // No count is written, since both sides know N from the type.
    void Encode(std::vector<uint8_t>& out) const override {
        for (auto& v : values) detail::EncodeValue(out, v);
    }
    bool Decode(std::span<const uint8_t> in) override {
        constexpr size_t s = detail::EncodedSize<T>();
        // Needs exactly N elements. For three bools that is 12 bytes, and element 1 is read from
        // bytes 4 to 7.
        if (in.size() != s * N) return false;
        // Elements are gathered aside, so a bad one leaves the whole array unchanged.
        std::array<T, N> got;
        for (size_t i = 0; i < N; ++i)
            if (!detail::DecodeValue(in.subspan(i * s, s), got[i])) return false;
        values = sent = got;
        return true;
    }
    bool ChangedSinceSent() const override {
        for (size_t i = 0; i < N; ++i)
            if (!detail::SameBits(values[i], sent[i])) return true;
        return false;
    }
    void MarkSent() override { sent = values; }

private:
    std::array<T, N> values;
    std::array<T, N> sent;
};

// Names of the properties that changed since the last call, in declaration
// order. Every call takes a new baseline, so a change made after it (even by
// a remote call it led to) shows at the next call.
class ChangeDetector {
public:
    // A detector made this way has no behaviour: Valid is false and DetectChanges returns an empty
    // list. GetChangeDetector gives a working one.
    ChangeDetector() = default;
    std::vector<std::string_view> DetectChanges();
    bool Valid() const;

private:
    friend class NetworkBehaviour;
    // Can become empty when the behaviour is destroyed, so DetectChanges tests it before use.
    Ref<NetworkBehaviour> owner;
    // One block of encoded bytes per property, at the same index as in the behaviour's list.
    std::vector<std::vector<uint8_t>> baseline;
};

}  // namespace plat::net

// ---- template values in scene and template files ---------------------------

namespace plat {

// Goes through Raw because Set would ignore a value loaded before entry.
template <class T>
struct FieldCodec<net::NetProp<T>> {
    static bool Read(const JsonFor<T>& j, net::NetProp<T>& p, LoadContext& ctx) {
        // Starts from the current value and stores it back after a successful read, so a failed
        // read changes nothing.
        T v = p.Raw();
        if (!FieldCodec<T>::Read(j, v, ctx)) return false;
        p.Raw() = v;
        return true;
    }
    static JsonFor<T> Write(const net::NetProp<T>& p, SaveContext& ctx) { return FieldCodec<T>::Write(p.Raw(), ctx); }
};

template <size_t N>
struct FieldCodec<net::NetString<N>> {
    using J = JsonFor<net::NetString<N>>;
    // Text over the capacity is cut silently, whereas one received from the session is refused.
    static bool Read(const J& j, net::NetString<N>& p, LoadContext&) {
        if (!j.is_string()) return false;
        auto s = j.template get<std::string>();
        p.Raw() = std::string(net::Utf8Prefix(s, N));
        return true;
    }
    static J Write(const net::NetString<N>& p, SaveContext&) { return p.Raw(); }
};

// [[key, value], ...]
template <class K, class V, size_t N>
struct FieldCodec<net::NetDict<K, V, N>> {
    using J = JsonFor<K>;
    static bool Read(const J& j, net::NetDict<K, V, N>& p, LoadContext& ctx) {
        // More than N entries fail the whole read; none are dropped to make the list fit.
        if (!j.is_array() || j.size() > N) return false;
        std::vector<std::pair<K, V>> got;
        for (auto& e : j) {
            if (!e.is_array() || e.size() != 2) return false;
            std::pair<K, V> kv{};
            if (!FieldCodec<K>::Read(e[0], kv.first, ctx) || !FieldCodec<V>::Read(e[1], kv.second, ctx)) return false;
            for (auto& g : got)
                if (g.first == kv.first) return false;
            got.push_back(kv);
        }
        // Reached when all pairs were valid, so the template's own entries are replaced as a whole
        // or kept.
        p.Raw() = std::move(got);
        return true;
    }
    static J Write(const net::NetDict<K, V, N>& p, SaveContext& ctx) {
        J out = J::array();
        // The explicit array call makes each pair a two-element JSON array whatever the key type
        // is.
        for (auto& [k, v] : p.Raw()) out.push_back(J::array({FieldCodec<K>::Write(k, ctx), FieldCodec<V>::Write(v, ctx)}));
        return out;
    }
};

template <class T, size_t N>
struct FieldCodec<net::NetArray<T, N>> {
    // A shorter list is allowed: with N of 4, [7, 8] sets elements 0 and 1 and leaves 2 and 3 as
    // they were. Elements are read in place, so those before an unreadable one already hold their
    // new values when this returns false.
    static bool Read(const JsonFor<T>& j, net::NetArray<T, N>& p, LoadContext& ctx) {
        if (!j.is_array() || j.size() > N) return false;
        for (size_t i = 0; i < j.size(); ++i)
            if (!FieldCodec<T>::Read(j[i], p.Raw()[i], ctx)) return false;
        return true;
    }
    // Writes all N elements, so a saved list has full length even if the loaded one was shorter.
    static JsonFor<T> Write(const net::NetArray<T, N>& p, SaveContext& ctx) {
        JsonFor<T> out = JsonFor<T>::array();
        for (auto& v : p.Raw()) out.push_back(FieldCodec<T>::Write(v, ctx));
        return out;
    }
};

}  // namespace plat
