/*
 * Checks the address arithmetic of a network search and the port used for a printer found by
 * service discovery. ParseSubnet turns text into a network and prefix, which SubnetText prints and
 * SubnetHosts expands into the addresses to try. Local networks are held to limits rather than
 * fixed values, since they depend on the machine.
 */
#include "fleet/network_discovery.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A /24 has 256 addresses, less the network and broadcast address, which leaves 254. A /31 and a
// /32 have none to spare, so they count 2 and 1. An address without a prefix is read as a /32.
TEST(SubnetTest, NetworksAreReadWithTheirHostBitsCleared) {
    struct Case {
        const char* text;
        const char* network; ///< nullptr: refused
        std::size_t hosts;
    };
    const Case cases[] = {
        {"127.0.0.0/24", "127.0.0.0/24", 254},
        {"127.0.0.77/24", "127.0.0.0/24", 254},
        {"10.1.2.3", "10.1.2.3/32", 1},
        {"10.1.2.2/31", "10.1.2.2/31", 2},
        {"10.1.2.0/30", "10.1.2.0/30", 2},
        {"172.16.0.0/16", "172.16.0.0/16", 65534},
        {"10.0.0.0/8", nullptr, 0}, // wider than a sweep may be
        {"10.0.0.0/33", nullptr, 0},
        {"10.0.0.0/", nullptr, 0},
        {"10.0.0.0/2x", nullptr, 0},
        {"10.0.0/24", nullptr, 0},
        {"host.example/24", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto subnet = ParseSubnet(c.text, &error);
        if (c.network == nullptr) {
            EXPECT_FALSE(subnet);
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_TRUE(subnet) << error;
        EXPECT_EQ(SubnetText(*subnet), c.network);
        EXPECT_EQ(SubnetHosts(*subnet).size(), c.hosts);
    }
}

TEST(SubnetTest, TheHostsOfANetworkLeaveOutItsNetworkAndBroadcastAddresses) {
    const auto hosts = SubnetHosts(*ParseSubnet("192.168.5.0/24"));
    EXPECT_EQ(Ipv4Text(hosts.front()), "192.168.5.1");
    EXPECT_EQ(Ipv4Text(hosts.back()), "192.168.5.254");
}

TEST(SubnetTest, LocalNetworksAreNeverWiderThanASlash24NorLoopback) {
    for (const auto& subnet : LocalSubnets()) {
        // A longer prefix means a smaller network, so "not wider" is a greater-or-equal check. A
        // machine without local networks passes with an empty list.
        EXPECT_GE(subnet.prefix, kWidestLocalPrefix) << SubnetText(subnet);
        // The first octet sits in the top eight bits, so shifting by 24 leaves 127 for a loopback
        // network.
        EXPECT_NE(subnet.network >> 24, 127u) << SubnetText(subnet);
    }
}

TEST(DnsSdServices, AnLpdFindIsTriedOnTheRawPort) {
    struct Case {
        const char* type;
        std::uint16_t advertised;
        std::uint16_t used;
    };
    const Case cases[] = {
        {"_pdl-datastream._tcp", 9100, 9100},
        {"_pdl-datastream._tcp", 9101, 9101}, // a second raw port of a print server
        {"_printer._tcp", 515, 9100},         // the line printer daemon takes no raw bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(RawPortOfService(c.type, c.advertised), c.used) << c.type << " " << c.advertised;
}

} // namespace
} // namespace vorn
