#pragma once
// The local player's input of one network tick: three 32-bit words.
#include <cstdint>

namespace game {

enum InputAction : uint32_t { HORN = 1, JUMP = 2 };
enum InputState : uint32_t { FORWARD = 1, BACKWARD = 2, LEFT = 4, RIGHT = 8, RUN = 16 };

struct InputData {
    uint32_t _isPreprocessed = 0;
    uint32_t Actions = 0;  // toggled action bits
    uint32_t States = 0;   // held-state bits of this tick

    bool GetAction(uint32_t action) const { return (Actions & action) == action; }
    bool GetState(uint32_t state) const { return (States & state) == state; }
    // Turns the toggled bits into "triggered this tick" bits and returns the
    // raw word, which the caller keeps as the next tick's previous word.
    uint32_t Preprocess(uint32_t previousActions) {
        uint32_t raw = Actions;
        Actions = previousActions ^ Actions;
        _isPreprocessed = 1;
        return raw;
    }
};

}  // namespace game
