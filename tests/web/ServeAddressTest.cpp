/*
 * Checks how a host to listen on is resolved, and which Host headers and link the result gives.
 * Resolve fills the address first; Url and Names then take the port separately, so one resolved
 * address serves for different ports.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "web/ServeAddress.h"

using namespace quokka::web;

TEST(ServeAddress, ALoopbackServerAnswersToItsAddressAndLocalhostOnItsPort) {
    ServeAddress a;
    std::string error;
    ASSERT_TRUE(ServeAddress::Resolve("127.0.0.1", a, error)) << error;
    EXPECT_TRUE(a.Loopback());
    EXPECT_EQ(a.BindAddress(), "127.0.0.1");
    // A loopback link leaves the key out, even though one is passed.
    EXPECT_EQ(a.Url(8480, "secret"), "http://127.0.0.1:8480/");
    struct Case {
        const char* host;
        bool ours;
    };
    for (const Case& c : {
             Case{"127.0.0.1:8480", true},
             Case{"LOCALHOST:8480", true},
             Case{"127.0.0.1", false}, // port 80
             Case{"127.0.0.1:8481", false},
             Case{"127.0.0.1:8480x", false},
             Case{"127.0.0.1:", false},
             Case{"evil.example:8480", false},
             Case{"127.0.0.2:8480", false},
             Case{"", false},
         })
        EXPECT_EQ(a.Names(c.host, 8480), c.ours) << c.host;
    // Resolving into the same object replaces the earlier address. An IPv6 host is matched in
    // brackets, which separate it from the port.
    ASSERT_TRUE(ServeAddress::Resolve("::1", a, error)) << error;
    EXPECT_TRUE(a.Loopback());
    EXPECT_TRUE(a.Names("[::1]:8480", 8480));
    EXPECT_FALSE(ServeAddress::Resolve("no-such-host.invalid", a, error));
}

TEST(ServeAddress, EveryInterfaceShowsAnAddressOfTheMachineWithTheKey) {
    ServeAddress a;
    std::string error;
    ASSERT_TRUE(ServeAddress::Resolve("0.0.0.0", a, error)) << error;
    EXPECT_FALSE(a.Loopback());
    EXPECT_NE(a.Shown(), "127.0.0.1");
    EXPECT_NE(a.Shown(), "0.0.0.0");
    // Off loopback the link carries the key, here as "/?k=k1".
    EXPECT_EQ(a.Url(9000, "k1"), "http://" + a.Shown() + ":9000/?k=k1");
    EXPECT_TRUE(a.Names(a.Shown() + ":9000", 9000));
    EXPECT_TRUE(a.Names("127.0.0.1:9000", 9000));
    EXPECT_FALSE(a.Names("evil.example:9000", 9000));
    EXPECT_FALSE(a.Names("0.0.0.0:9000", 9000));
}
