#pragma once
// The input of one tick: a plain record that the input provider sets and
// the behaviours with input authority read. It never goes on the wire.
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace plat::net {

class NetworkInput {
public:
    static constexpr size_t kCapacity = 64;

    template <class T>
    void Set(const T& value) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kCapacity, "input is a small plain record");
        std::memcpy(bytes, &value, sizeof(T));
        size = sizeof(T);
        set = true;
    }
    template <class T>
    bool TryGet(T& out) const {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kCapacity, "input is a small plain record");
        if (!set || size != sizeof(T)) return false;
        std::memcpy(&out, bytes, sizeof(T));
        return true;
    }
    bool IsSet() const { return set; }
    void Clear() {
        set = false;
        size = 0;
    }

private:
    alignas(8) unsigned char bytes[kCapacity] = {};
    size_t size = 0;
    bool set = false;
};

}  // namespace plat::net
