// The local backend's form decoder and every endpoint's handler: the first
// byte picks the endpoint, the rest is its form body.
#include <cstdint>
#include <memory>
#include <string_view>

#include "apps/backend/BackendLogic.h"
#include "apps/backend/Endpoints.h"
#include "apps/backend/FormBody.h"

namespace {

struct Backend {
    backend::BackendStore store;
    std::unique_ptr<backend::BackendLogic> logic;
    int64_t now = 1'767'225'600;
    Backend() {
        store.Open(":memory:", nullptr);
        logic = std::make_unique<backend::BackendLogic>(store, [this] { return now++; });
        // Two accounts to act on, one of them an administrator.
        for (const char* name : {"Amy", "Bob"}) {
            backend::Account a;
            a.id = std::string("ID-") + name;
            a.username = name;
            a.password = "$2b$10$notarealsealedpasswordnotarealsealedpasswordxxxxxxx";
            a.email = std::string(name) + "@example.invalid";
            a.rank = name[0] == 'A' ? "A" : "5000";
            a.equipped = "https://models.example/a.glb";
            store.Insert(a);
            store.AddOwnerDevice(a.id, "device");
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Backend b;
    if (size == 0) return 0;
    const auto& table = backend::EndpointTable();
    const auto& endpoint = table[data[0] % table.size()];
    std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto fields = backend::ParseFormBody(body);
    if (!fields) return 0;
    if (endpoint.post) b.logic->Post(endpoint.path, *fields, "127.0.0.1");
    else b.logic->Get(std::string(endpoint.path) + std::string(body.substr(0, 64)));
    return 0;
}
