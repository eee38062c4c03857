"""Where each level's exits lead: the next-level list of every exit, by the level it stands in.

The exit door and no-clip point templates carry these lists (so spawned no-clip points
lead on from every level), and each exit placed in a level gets its level's list.
Every name here must be a level of the build list."""

NEXT_LEVELS = {
    "Level 0": ["Level 1", "Level -0", "Level 2"],
    "Level -0": ["Level 0", "Level 1"],
    "Level 1": ["Level 2", "Level 4", "The Hub"],
    "Level 2": ["Level 3", "Level 4", "Level 6"],
    "Level 3": ["Level 4", "Level 6", "Level 12"],
    "Level 4": ["Level 2", "Level 19", "Level 202"],
    "Level 6": ["Level 12", "The Hub"],
    "Level 12": ["Level 19", "Level 69"],
    "Level 19": ["Level Fun =)", "The Manila Room", "Level 202"],
    "Level 69": ["The Hub", "Level 0"],
    "Level 202": ["Level 69", "The Hub"],
    "Level Fun =)": ["Level 0", "The Manila Room"],
    "The Manila Room": ["Level 0", "The Hub"],
    "The Hub": ["Level 1", "Level 3", "Level 69"],
    "Entity Test": ["Level 0"],
}
