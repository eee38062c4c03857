#pragma once
// A monster of a level session.
#include <cstdint>
#include <string>

#include "platform/net/NetworkBehaviour.h"

namespace game {

class Entity : public plat::net::NetworkBehaviour {
public:
    // Scene values.
    std::string entityName;
    int32_t maximumNumber = 0;

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
