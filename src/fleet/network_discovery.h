#pragma once
// Finding network printers: a DNS-SD browse (Avahi) for the raw-printing and LPR service types, and a
// bounded sweep of TCP port 9100 over IPv4 subnets. Whatever answers is asked the command-language
// question (1B 1B 08), so the list can name its language. Results are handed over as they come, and
// a cancel flag ends the search within a poll round (at most 100 ms).
//
// Every wait is bounded: each connect by SweepOptions::connectTimeoutMs, each language question by
// probeTimeoutMs, the browse by its own time limit. At most maxConnections sockets are open at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// An IPv4 network in host byte order.
struct Ipv4Subnet {
    std::uint32_t network = 0;
    int prefix = 32;
};

/// The widest network a sweep accepts (65534 hosts): a typo such as "/8" must not start a sweep of
/// sixteen million addresses.
inline constexpr int kWidestSweepPrefix = 16;
/// Local networks wider than this are swept only in the /24 around the machine's own address.
inline constexpr int kWidestLocalPrefix = 24;

/// "a.b.c.d/n" (or a single address, /32) with the host bits cleared; nullopt with `error` set for
/// anything else, and for a network wider than kWidestSweepPrefix.
std::optional<Ipv4Subnet> ParseSubnet(std::string_view text, std::string* error = nullptr);
/// "a.b.c.d/n".
std::string SubnetText(const Ipv4Subnet& subnet);
/// The dotted text of an address in host byte order.
std::string Ipv4Text(std::uint32_t address);
/// The addresses to try: all of a /31 or /32, else every address but the network and broadcast ones.
std::vector<std::uint32_t> SubnetHosts(const Ipv4Subnet& subnet);
/// The IPv4 networks of the machine's interfaces that are up (loopback left out), each narrowed to
/// at most a /24 around the interface's address. Empty when there is none.
std::vector<Ipv4Subnet> LocalSubnets();

/// One printer found.
struct FoundPrinter {
    std::string address;
    std::uint16_t port = 9100;
    /// The answer to the language question; nullopt when the printer took the connection but did
    /// not answer in time.
    std::optional<int> protocol;
    std::string via;  ///< "dns-sd" or "sweep"
    std::string name; ///< the service name (DNS-SD), "" for the sweep
};

using FoundHandler = std::function<void(const FoundPrinter&)>;

struct SweepOptions {
    std::uint16_t port = 9100;
    /// A host that does not complete the connection in this time is not there.
    int connectTimeoutMs = 1500;
    /// How long a connected printer has to answer the language question. It runs beside the other
    /// connects, so a sweep ends in about connectTimeoutMs + probeTimeoutMs at worst per batch.
    int probeTimeoutMs = 1000;
    /// Sockets open at once (1 .. 64).
    int maxConnections = 64;
};

/// Tries `hosts` on options.port; calls `found` (on this thread) for each that accepted the
/// connection, with its language when it answered. Stops early when `cancel` is set.
void SweepHosts(const std::vector<std::uint32_t>& hosts, const SweepOptions& options,
                const FoundHandler& found, const std::atomic<bool>* cancel = nullptr);

/// Asks the language question of one address and port, bounded by the two timeouts (less when
/// `cancel` is set meanwhile).
std::optional<int> ProbeLanguage(const std::string& address, std::uint16_t port, const SweepOptions& options,
                                 const std::atomic<bool>* cancel = nullptr);

/// The DNS-SD service types browsed.
inline constexpr const char* kDnsSdServiceTypes[] = {"_pdl-datastream._tcp", "_printer._tcp"};

/// The raw TCP port to use for a service found by DNS-SD: a raw-printing service
/// ("_pdl-datastream._tcp") names its own; an LPD service ("_printer._tcp") names the line printer
/// daemon's port, which takes no raw bytes, so its host is tried on the raw port 9100 instead.
std::uint16_t RawPortOfService(std::string_view serviceType, std::uint16_t advertisedPort);

/// How the DNS-SD browse went.
struct DnsSdOutcome {
    /// False when no Avahi daemon could be reached (the sweep still runs).
    bool available = false;
    /// The client library's reason when not available.
    std::string error;
};

/// Browses the service types for up to `timeoutMs` (less when every browser reported all it knows
/// and every resolver ended) and calls `found` for each IPv4 service resolved (protocol not asked).
DnsSdOutcome BrowseDnsSd(int timeoutMs, const FoundHandler& found, const std::atomic<bool>* cancel = nullptr);

/// A DNS-SD browse: BrowseDnsSd, or in tests a stand-in that reports services of its own.
using DnsSdBrowser =
    std::function<DnsSdOutcome(int timeoutMs, const FoundHandler& found, const std::atomic<bool>* cancel)>;

struct DiscoveryOptions {
    std::vector<Ipv4Subnet> subnets;
    SweepOptions sweep;
    bool dnsSd = true;
    int dnsSdTimeoutMs = 3000;
    /// Empty: BrowseDnsSd.
    DnsSdBrowser browser;
};

struct DiscoveryReport {
    std::vector<FoundPrinter> printers; ///< in the order they were found, each address and port once
    DnsSdOutcome dnsSd;
    bool cancelled = false;
};

/// The browse (on a thread of its own; each service it resolves is asked the language question on a
/// third thread as soon as it is known) beside the sweep of every subnet. `found` is called once per
/// address and port, from any of these threads, never two at once.
DiscoveryReport DiscoverPrinters(const DiscoveryOptions& options, const FoundHandler& found,
                                 const std::atomic<bool>* cancel = nullptr);

} // namespace vorn
