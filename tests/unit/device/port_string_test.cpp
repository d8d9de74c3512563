/*
 * Pins down which port texts ParsePortString accepts and what it makes of them. One table pairs
 * good texts with the expected kind, path, line rate, host and TCP port; the other lists texts
 * that must give an empty optional. Both tests print the failing text.
 */
#include "device/port_string.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(ParsePortString, AcceptedForms) {
    using K = PortSpec::Kind;
    struct Case {
        const char* text;
        K kind;
        const char* path;
        int baud;
        const char* host;
        int tcpPort;
    };
    // Fields that a form does not set have fixed values: baud is 0 and tcpPort 9100, even for
    // serial rows. COM and LPT numbers count from 1 but the device names from 0, so COM3 becomes
    // /dev/ttyS2 and LPT2 becomes /dev/lp1.
    const Case cases[] = {
        {"USB", K::Usb, "", 0, "", 9100},
        {"NET,192.168.0.33", K::Net, "", 0, "192.168.0.33", 9100},
        {"NET,127.0.0.1:9101", K::Net, "", 0, "127.0.0.1", 9101},
        {"COM1,BAUDRATE_9600", K::Serial, "/dev/ttyS0", 9600, "", 9100},
        {"COM3,BAUDRATE_115200", K::Serial, "/dev/ttyS2", 115200, "", 9100},
        {"/dev/ttyUSB0,BAUDRATE_4800", K::Serial, "/dev/ttyUSB0", 4800, "", 9100},
        {"/dev/pts/7,BAUDRATE_57600", K::Serial, "/dev/pts/7", 57600, "", 9100},
        {"LPT1", K::Parallel, "/dev/lp0", 0, "", 9100},
        {"LPT2", K::Parallel, "/dev/lp1", 0, "", 9100},
        {"/dev/usb/lp0", K::Parallel, "/dev/usb/lp0", 0, "", 9100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = ParsePortString(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->kind, c.kind);
        EXPECT_EQ(parsed->path, c.path);
        EXPECT_EQ(parsed->baud, c.baud);
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->tcpPort, c.tcpPort);
    }
}

TEST(ParsePortString, RefusedForms) {
    // Many rows are near misses of an accepted form: letter case counts, 65536 is one past the
    // last TCP port, and nothing may follow the rate.
    const char* cases[] = {
        "",
        "usb",
        "USB1",
        "COM,BAUDRATE_9600",  // no port number
        "COM0,BAUDRATE_9600", // ports count from 1
        "COM1,BAUDRATE_",     // no rate
        "COM1,BAUDRATE_9601", // not a line rate
        "COM1,BAUDRATE_9600x",
        "COM1,BAUDRATE_-9600",
        "NET,",
        "NET,192.168.0",
        "NET,192.168.0.256",
        "NET,printer.local",
        "NET,10.0.0.1:0",
        "NET,10.0.0.1:65536",
        "NET,10.0.0.1:",
        "LPT0",
        "LPTx",
        "/home/user/.bashrc", // a path that is not a device
        "/dev/../etc/passwd",
        "/dev/",
        "relative/ttyS0,BAUDRATE_9600",
    };
    for (const char* text : cases)
        EXPECT_FALSE(ParsePortString(text).has_value()) << text;
}

} // namespace
} // namespace vorn
