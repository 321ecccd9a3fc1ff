#include "app/uri_list.h"

#include "app/drop_rules.h"

#include <optional>
#include <utility>

namespace z80::drop {
namespace {

char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerCase(a[i]) != lowerCase(b[i])) return false;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

// The path of an absolute path reference, decoded to bytes; none when it cannot name a file.
std::optional<std::string> decodedPath(std::string_view encoded) {
    if (!encoded.starts_with('/')) return std::nullopt;
    std::string path;
    path.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        // A name with '?' or '#' is sent escaped; unescaped they end the path, and a URL
        // with a query or fragment names no file exactly.
        if (c == '?' || c == '#' || isControl(c)) return std::nullopt;
        if (c != '%') {
            path += c;
            continue;
        }
        const int high = i + 2 < encoded.size() ? hexDigit(encoded[i + 1]) : -1;
        const int low = i + 2 < encoded.size() ? hexDigit(encoded[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        const auto byte = static_cast<char>(high * 16 + low);
        // No name holds a NUL (it would cut the path short) or a '/'.
        if (byte == '\0' || byte == '/') return std::nullopt;
        path += byte;
        i += 2;
    }
    if (!listCanCarry(path)) return std::nullopt;
    return path;
}

// The local file a file: URL names: file:///path, file://host/path or file:/path.
std::optional<std::string> localPathOf(std::string_view url, std::string_view hostName) {
    constexpr std::string_view kScheme = "file:";
    if (url.size() < kScheme.size() || !equalIgnoringCase(url.substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equalIgnoringCase(host, "localhost") &&
            !(!hostName.empty() && equalIgnoringCase(host, hostName)))
            return std::nullopt;
        rest.remove_prefix(slash);
    }
    return decodedPath(rest);
}

}  // namespace

std::vector<std::string> localPathsOfUriList(std::string_view list, std::string_view hostName) {
    // Some sources send the list with the NUL that ends it in C.
    while (list.ends_with('\0')) list.remove_suffix(1);
    std::vector<std::string> paths;
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.starts_with('#')) continue;
        std::optional<std::string> path = localPathOf(line, hostName);
        if (!path) break;  // only the first item counts: what follows need not be a file
        paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace z80::drop
