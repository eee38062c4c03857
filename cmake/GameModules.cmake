# The game's own components, on the platform, in the order the subsystems
# build on each other. Each module links only what it may call; a call
# upward goes through the interface registry (UIStuff), an event that the
# higher module subscribes to, or an interface that the lower module declares
# and the higher one implements (MenuHub, SpawnerItem).
#
#   game_records    the shared static records and types: AccountInfo,
#                   CommonVars, UIStuff and its slot list, MenuHub,
#                   LangStrings, InputData, Items, EyeState, the inventory
#                   string (InventoryFields) and the reply-text reader
#                   (ReplyText). Includes no component.
#   game_backend    the backend request channel that the session manager,
#                   the inventory sync, the payout and the account screens
#                   share: BackendRequest, the endpoint list (BackendPaths),
#                   the deployment settings, the account record layouts
#                   (AccountRecordFields) and readers (AccountRecords), and
#                   the progress form (ProgressForm).
#   game_core       the game core (core/)
#   game_world      the world (world/)
#   game_account    accounts and backend services (account/)
#   game_avatar     avatars, their rigs and animation helpers, the shop and
#                   the first run (avatar/)
#   game_interface  menus and the pause hub (interface/)
#   game_rendering  the fog renderer features and the planar mirror
#                   (rendering/); needs only the platform
#   game            the type registration (GameTypes) over all of them;
#                   what the apps, tests and benchmarks link.
#
# Files stay in their folders: a module lists the stems (a .cpp and its .h,
# or a lone header) that it owns; everything else in a subsystem's folder
# belongs to that subsystem.
include(${PROJECT_SOURCE_DIR}/cmake/GameLayers.cmake)

set(GAME_DIR ${PROJECT_SOURCE_DIR}/src/game)

game_layer(game_records
  STEMS core/AccountInfo core/CommonVars core/UIStuff core/UIStuffSlots core/MenuHub core/LangStrings core/InputData
        world/Items world/EyeState world/InventoryFields account/ReplyText
  LINKS platform)
game_layer(game_backend
  STEMS account/BackendPaths account/BackendRequest account/BackendSettings account/DeploymentSettings
        account/AccountRecordFields account/AccountRecords account/ProgressForm
  LINKS game_records)
game_layer(game_core FOLDER core LINKS game_backend)
game_layer(game_world FOLDER world LINKS game_core)
game_layer(game_account FOLDER account LINKS game_world)
game_layer(game_avatar FOLDER avatar LINKS game_account)
game_layer(game_interface FOLDER interface LINKS game_avatar)
game_layer(game_rendering FOLDER rendering LINKS platform)
game_layer(game STEMS GameTypes LINKS game_interface game_rendering)

# The build stops when a game source includes a header of a module that is
# neither its own nor one it links; configuring stops when a file belongs to
# no module.
game_layers_check()

if(VAYLE_TESTS)
  # The check itself: a core file that includes the menu hub stops it, with
  # the file, the header and the modules named.
  enable_testing()
  add_test(NAME GameLayersCheck.AnUpwardIncludeStopsTheBuild
           COMMAND ${CMAKE_COMMAND} -DMAP=${PROJECT_SOURCE_DIR}/tests/fixtures/game_layers/GameLayers.map
                   -DGAME_DIR=${PROJECT_SOURCE_DIR}/tests/fixtures/game_layers
                   -DSTAMP=${CMAKE_BINARY_DIR}/GameLayersFixture.checked
                   -P ${PROJECT_SOURCE_DIR}/cmake/GameLayersCheck.cmake)
  set_tests_properties(GameLayersCheck.AnUpwardIncludeStopsTheBuild PROPERTIES
    PASS_REGULAR_EXPRESSION "1 include\\(s\\) reach a module above.*src/game/core/Spawner.cpp \\(game_core\\) includes game/interface/UICaller.h of game_interface, but game_core may include only game_core, game_records")
endif()
