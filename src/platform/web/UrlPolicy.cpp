/*
 * Splits an address into checked, lower-cased parts and answers yes-or-no questions about them.
 * ParseUrl does the splitting, and the address predicates compare its parts instead of searching
 * raw text, so an address it cannot parse fails them all. Nothing here keeps state or touches the
 * network.
 */
#include "platform/web/UrlPolicy.h"

#include "platform/core/Format.h"

namespace plat::web {

namespace {

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Expects a host already lower-cased by ParseUrl, since IsHostChar refuses capitals. Empty labels
// are refused too: ".a", "a." and "a..b" all fail.
bool ValidRegName(std::string_view host) {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.') return false;
    if (host.find("..") != std::string_view::npos) return false;
    for (char c : host)
        if (!IsHostChar(c)) return false;
    return true;
}

// Tests brackets, length and alphabet, not how the groups are arranged. The shortest length
// accepted is 4, as in "[::]".
bool ValidIpv6Literal(std::string_view host) {
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool IsLocalhostName(std::string_view host) { return host == "localhost" || host.ends_with(".localhost"); }

bool SameOrigin(const UrlParts& a, const UrlParts& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

// Host equal to the origin's host, or a subdomain of it.
bool OnHostOf(const UrlParts& url, const UrlParts& origin) {
    // A loopback origin has no subdomains, so scheme, host and port must all match exactly.
    if (IsLoopbackHost(origin.host)) return SameOrigin(url, origin);
    // Ports compare as written: an address with ":443" does not match an origin without a port,
    // because that one holds 0.
    if (url.scheme != "https" || origin.scheme != "https" || url.port != origin.port) return false;
    if (url.host == origin.host) return true;
    // The character before the suffix must be a dot. With origin "a.com", "x.a.com" has it at
    // index 7 - 5 - 1 = 1 and passes, while "bxa.com" has 'x' there and fails.
    return url.host.size() > origin.host.size() + 1 && url.host.ends_with(origin.host) &&
           url.host[url.host.size() - origin.host.size() - 1] == '.';
}

}  // namespace

std::optional<UrlParts> ParseUrl(std::string_view url) {
    for (char c : url) {
        // Plain char may be signed, so without the cast bytes above 0x7F could turn negative and
        // be judged by the wrong test.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '\\') return std::nullopt;
    }
    UrlParts parts;
    std::string_view rest;
    if (url.starts_with("https://")) {
        parts.scheme = "https";
        rest = url.substr(8);
    } else if (url.starts_with("http://")) {
        parts.scheme = "http";
        rest = url.substr(7);
    } else {
        return std::nullopt;
    }
    size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // Only the authority is searched, so an '@' in the path or query is accepted.
    if (authority.find('@') != std::string_view::npos || authority.empty()) return std::nullopt;

    std::string_view host = authority;
    std::string_view port;
    // A bracketed literal contains colons itself, so its port is looked for only after the closing
    // bracket.
    if (authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        // With a second colon, as in "a:1:2", the port text becomes "1:2" and fails the digit test
        // below.
        port = authority.substr(colon + 1);
        if (port.empty()) return std::nullopt;
    }
    for (char c : host) parts.host += Lower(c);
    if (parts.host.empty()) return std::nullopt;  // "http://:80/"
    if (parts.host.front() == '[' ? !ValidIpv6Literal(parts.host) : !ValidRegName(parts.host)) return std::nullopt;
    if (!port.empty()) {
        // Five characters are enough for 65535 and keep the number far inside 32 bits.
        if (port.size() > 5) return std::nullopt;
        for (char c : port)
            if (c < '0' || c > '9') return std::nullopt;
        auto n = ParseInt32(port);
        // Port 0 is refused, which leaves 0 in UrlParts free to mean that none was written.
        if (!n || *n < 1 || *n > 65535) return std::nullopt;
        parts.port = *n;
    }
    // The fragment is cut before the query is sought, so the '?' in "/a#b?c" does not count as a
    // query.
    size_t fragment = tail.find('#');
    if (fragment != std::string_view::npos) {
        parts.hasFragment = true;
        tail = tail.substr(0, fragment);
    }
    size_t query = tail.find('?');
    if (query != std::string_view::npos) {
        // The flag is set even for a bare "?", which an empty query string alone could not show.
        parts.hasQuery = true;
        parts.query = std::string(tail.substr(query + 1));
        tail = tail.substr(0, query);
    }
    parts.path = std::string(tail);
    return parts;
}

bool IsLoopbackHost(std::string_view host) { return host == "127.0.0.1" || host == "[::1]"; }

bool IsAllowedUrl(std::string_view url) {
    auto parts = ParseUrl(url);
    if (!parts || IsLocalhostName(parts->host)) return false;
    return parts->scheme == "https" || IsLoopbackHost(parts->host);
}

bool IsAllowedOrigin(std::string_view origin) {
    auto parts = ParseUrl(origin);
    if (!parts || IsLocalhostName(parts->host) || !parts->path.empty() || parts->hasQuery || parts->hasFragment)
        return false;
    return parts->scheme == "https" || IsLoopbackHost(parts->host);
}

bool IsLoopbackOrigin(std::string_view origin) {
    auto parts = ParseUrl(origin);
    return parts && IsAllowedOrigin(origin) && IsLoopbackHost(parts->host);
}

// Works on the raw text, so it also shortens addresses that ParseUrl refuses.
std::string WithoutQuery(std::string_view url) {
    size_t cut = url.find_first_of("?#");
    return std::string(url.substr(0, cut));
}

bool IsAllowedAvatarLink(std::string_view link, std::string_view avatarOrigin) {
    if (link.size() > 100 || !IsAllowedOrigin(avatarOrigin)) return false;
    auto url = ParseUrl(link);
    auto origin = ParseUrl(avatarOrigin);
    if (!url || !origin || url->hasQuery || url->hasFragment) return false;
    if (!OnHostOf(*url, *origin)) return false;
    // Six characters is the length of "/a.glb", so "/.glb" with no name is refused. The ending is
    // case-sensitive.
    if (url->path.size() < 6 || !url->path.ends_with(".glb")) return false;
    // Percent signs are outside this set, so a link with escapes is refused.
    for (char c : url->path) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '/' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool IsOnAvatarHost(std::string_view url, std::string_view avatarOrigin) {
    if (!IsAllowedOrigin(avatarOrigin)) return false;
    auto parts = ParseUrl(url);
    auto origin = ParseUrl(avatarOrigin);
    return parts && origin && !parts->hasFragment && OnHostOf(*parts, *origin);
}

}  // namespace plat::web
