#pragma once

namespace plat {

// Smooth 2-D gradient noise in [0, 1], deterministic for given inputs.
// 0.5 at every integer lattice point; it repeats every 256 units on each
// axis. Non-finite input reads 0.5.
float PerlinNoise(float x, float y);

}  // namespace plat
