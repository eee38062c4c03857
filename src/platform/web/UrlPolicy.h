#pragma once
// Which addresses the game may talk to. Every request and every redirect hop
// is https, or plain http to the literal loopback hosts 127.0.0.1 and [::1]
// (the local backend). "localhost" is refused: what it resolves to is not
// ours to decide.
#include <optional>
#include <string>
#include <string_view>

namespace plat::web {

struct UrlParts {
    std::string scheme;  // "https" or "http", as written (lower case only)
    std::string host;    // lower-cased; an IPv6 literal keeps its brackets
    int port = 0;        // 0 when none is written
    std::string path;    // from the first "/", may be empty
    std::string query;   // without "?"
    bool hasQuery = false;
    bool hasFragment = false;
};

// Parses an absolute http(s) address. Refuses user info, spaces, control
// characters, backslashes and bytes above 0x7E.
std::optional<UrlParts> ParseUrl(std::string_view url);

bool IsLoopbackHost(std::string_view host);
// https anywhere, or http to a literal loopback host.
bool IsAllowedUrl(std::string_view url);
// "https://host[:port]" (or a loopback http origin) with no path, query or
// fragment: the form of the backend base and the avatar-service origin.
bool IsAllowedOrigin(std::string_view origin);
bool IsLoopbackOrigin(std::string_view origin);
// The address without its query and fragment, for log lines.
std::string WithoutQuery(std::string_view url);

// The strict avatar model link: https on the avatar-service host or one of
// its subdomains (exactly the loopback origin for a local service), a path of
// [A-Za-z0-9._/-] ending ".glb", no query or fragment, at most 100 characters.
bool IsAllowedAvatarLink(std::string_view link, std::string_view avatarOrigin);
// A request address (a thumbnail, say) that stays on the avatar-service host
// or its subdomains; the query may be anything.
bool IsOnAvatarHost(std::string_view url, std::string_view avatarOrigin);

}  // namespace plat::web
