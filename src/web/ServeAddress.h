#pragma once
#include <string>
#include <vector>

namespace quokka::web {

// Where `quokka serve` listens and what a browser may call it: the names a request's Host may
// carry (a page that reaches the port under any other name came through a name it does not own),
// the address to print, and whether the network can reach it at all.
class ServeAddress {
public:
    // From --host: an address (127.0.0.1, 0.0.0.0, ::, 192.168.1.5) or a name of this machine.
    // Names are resolved here, once; false with a reason when the host means no address.
    static bool Resolve(const std::string& host, ServeAddress& out, std::string& error);

    // The address to bind.
    const std::string& BindAddress() const { return mBind; }
    // Only this machine can connect.
    bool Loopback() const { return mLoopback; }
    // Host names (no port) a request may name, lower case; IPv6 addresses in brackets.
    const std::vector<std::string>& HostNames() const { return mNames; }
    // The address a person can open: this machine's own for an address of every interface.
    const std::string& Shown() const { return mShown; }
    // http://SHOWN:PORT/, with ?k=TOKEN when not on loopback (the address is the key).
    std::string Url(int port, const std::string& token) const;

    // Whether `value` (a Host header) names one of the host names with this port.
    bool Names(const std::string& value, int port) const;

private:
    std::string mBind;
    bool mLoopback = true;
    std::vector<std::string> mNames;
    std::string mShown;
};

} // namespace quokka::web
