/*
 * Turns the host given on the command line into an address to bind, the set of names a request may
 * use for this server, and an address to show. Resolve fills all of these once and must succeed
 * first; Url and Names only read them. Names are stored in lower case with IPv6 in brackets, and
 * Names lowers its input the same way, so the final match is a plain string comparison.
 */
#include "web/ServeAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quokka::web {

namespace {

std::string Lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// An address as a Host header carries it: IPv6 in brackets.
std::string HostForm(const sockaddr* sa) {
    char text[INET6_ADDRSTRLEN] = {};
    if (sa->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
        return text;
    }
    if (sa->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]";
    }
    // Other address families give an empty string, which Add ignores and the interface loop skips.
    return {};
}

bool IsLoopback(const sockaddr* sa) {
    if (sa->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr) >> 24) == 127;
    if (sa->sa_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr);
    return false;
}

bool IsUnspecified(const sockaddr* sa) {
    if (sa->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr == INADDR_ANY;
    if (sa->sa_family == AF_INET6)
        return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr);
    return false;
}

void Add(std::vector<std::string>& names, const std::string& name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

} // namespace

bool ServeAddress::Resolve(const std::string& host, ServeAddress& out, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    // Brackets are taken off for the lookup, so "[::1]" becomes "::1".
    const std::string bare =
        host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    if (bare.empty() || getaddrinfo(bare.c_str(), nullptr, &hints, &found) != 0 || !found) {
        error = "no such address to listen on: " + host;
        return false;
    }
    // Only the first result is used. It points into the list, so whatever is needed from it is
    // worked out before freeaddrinfo.
    const sockaddr* first = found->ai_addr;
    out = ServeAddress{};
    std::string bind = HostForm(first);
    out.mBind = bind.front() == '[' ? bind.substr(1, bind.size() - 2) : bind;
    out.mLoopback = IsLoopback(first);
    const bool everywhere = IsUnspecified(first);
    freeaddrinfo(found);

    // The name given is the operator's own; other names are never resolved from a request,
    // as a name that resolves here today is how a rebinding page would come in.
    unsigned char scratch[sizeof(in6_addr)];
    // A literal is listed only in the form inet_ntop gives it: "0:0:0:0:0:0:0:1" is stored as
    // "[::1]". A name is listed itself, along with the address it resolved to.
    const bool literal =
        inet_pton(AF_INET, bare.c_str(), scratch) == 1 || inet_pton(AF_INET6, bare.c_str(), scratch) == 1;
    if (!literal) Add(out.mNames, Lower(bare));
    if (!everywhere) Add(out.mNames, Lower(bind));
    if (out.mLoopback) Add(out.mNames, "localhost");
    out.mShown = literal ? bind : Lower(bare);
    if (everywhere) {
        // Every interface: its addresses and the machine's name; it shows the first address of
        // a network the machine is on.
        std::string shown;
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) == 0) {
            for (ifaddrs* i = list; i; i = i->ifa_next) {
                // An interface without an address has a null ifa_addr.
                if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
                std::string name = Lower(HostForm(i->ifa_addr));
                if (name.empty() || name.rfind("[fe80:", 0) == 0) continue;
                Add(out.mNames, name);
                // The first IPv4 address that is not loopback is the one shown; later ones are
                // only added to the names.
                if (shown.empty() && !IsLoopback(i->ifa_addr) && i->ifa_addr->sa_family == AF_INET)
                    shown = name;
            }
            freeifaddrs(list);
        }
        // The size passed is one less than the array, so the zeroed last byte ends even a name
        // that was cut short.
        char machine[256] = {};
        if (gethostname(machine, sizeof machine - 1) == 0) Add(out.mNames, Lower(machine));
        Add(out.mNames, "localhost");
        // Without such an address the machine's name is shown, and "localhost" if that is empty
        // too.
        out.mShown = !shown.empty() ? shown : machine[0] ? Lower(machine) : "localhost";
    }
    return true;
}

std::string ServeAddress::Url(int port, const std::string& token) const {
    std::string url = "http://" + mShown + ":" + std::to_string(port) + "/";
    if (!mLoopback) url += "?k=" + token;
    return url;
}

bool ServeAddress::Names(const std::string& value, int port) const {
    std::string name = Lower(value);
    // HTTP's default port, which stands when the header gives none.
    int named = 80;
    const size_t colon = name.rfind(':');
    // A last colon with a ']' after it belongs to an IPv6 address: "[::1]" has no port, while
    // "[::1]:8480" splits into "[::1]" and 8480.
    if (colon != std::string::npos && name.find(']', colon) == std::string::npos) {
        const char* begin = name.data() + colon + 1;
        const char* end = name.data() + name.size();
        auto [ptr, ec] = std::from_chars(begin, end, named);
        // The port must be a number to its last character, so "localhost:" and "localhost:80x" are
        // both turned down.
        if (ec != std::errc() || ptr != end || begin == end) return false;
        name.resize(colon);
    }
    if (named != port) return false;
    return std::find(mNames.begin(), mNames.end(), name) != mNames.end();
}

} // namespace quokka::web
