#pragma once
// The backend's endpoints: each path with its method and the form fields it
// takes, in order (the shared token, always last, is not listed).
#include <string_view>
#include <vector>

#include "game/account/BackendPaths.h"

namespace backend {

namespace paths = game::paths;

// The backend's own GET prefixes: served files and avatar renders.
inline constexpr std::string_view kFilesPrefix = "/files/";
inline constexpr std::string_view kRenderPrefix = "/render/";

struct EndpointSpec {
    std::string_view path;
    bool post = true;
    std::vector<std::string_view> fields;
};

const std::vector<EndpointSpec>& EndpointTable();
// The endpoint of a path; GET file paths ("/files/...", "/render/...") match
// by prefix.
const EndpointSpec* FindEndpoint(std::string_view path);

}  // namespace backend
