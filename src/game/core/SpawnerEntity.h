#pragma once
// What the spawner asks of a monster: its kind's name and how many of that
// kind a level may hold. Entity implements it.
#include <cstdint>
#include <string>

namespace game {

class SpawnerEntity {
public:
    virtual std::string MonsterName() const = 0;
    virtual int32_t MaximumOfKind() const = 0;

protected:
    ~SpawnerEntity() = default;
};

}  // namespace game
