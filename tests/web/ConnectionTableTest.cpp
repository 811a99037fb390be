#include <gtest/gtest.h>

#include "web/ConnectionTable.h"

using namespace quokka::web;

TEST(ConnectionTable, AFullAddressMakesRoomWithItsOldestWaitingConnection) {
    ConnectionTable table(10, 3);
    auto a = table.Admit("A"), b = table.Admit("A"), c = table.Admit("A");
    table.SetWaiting(b.id, true);
    table.SetWaiting(c.id, true);
    table.SetWaiting(a.id, true); // a waits for its next request, after b and c
    auto other = table.Admit("B");
    EXPECT_TRUE(other.admitted);
    EXPECT_EQ(other.evicted, 0u); // B has its own share

    auto d = table.Admit("A");
    EXPECT_TRUE(d.admitted);
    EXPECT_EQ(d.evicted, b.id);
    EXPECT_EQ(table.Of("A"), 3u);
    table.Release(b.id); // the pushed-out connection ends later; it is not counted twice
    EXPECT_EQ(table.Of("A"), 3u);

    // Connections being answered, or sockets, are never pushed out: the new one is turned away.
    table.SetWaiting(c.id, false);
    table.SetWaiting(a.id, false);
    EXPECT_FALSE(table.Admit("A").admitted);
    table.Release(a.id);
    EXPECT_TRUE(table.Admit("A").admitted);
}

TEST(ConnectionTable, AFullServerMakesRoomWithTheOldestWaitingOfAnyAddress) {
    ConnectionTable table(3, 3);
    auto a = table.Admit("A"), b = table.Admit("B"), c = table.Admit("C");
    table.SetWaiting(b.id, true);
    table.SetWaiting(a.id, true);
    auto d = table.Admit("D");
    EXPECT_TRUE(d.admitted);
    EXPECT_EQ(d.evicted, b.id);
    EXPECT_EQ(table.Total(), 3u);
    EXPECT_EQ(table.Of("B"), 0u);
    table.SetWaiting(a.id, false);
    EXPECT_FALSE(table.Admit("E").admitted);
    table.Release(c.id);
    table.Release(c.id);
    EXPECT_EQ(table.Total(), 2u);
}
