/*
 * Finds IPv4 printers in two ways that end in one report. A sweep connects to many addresses at
 * once without blocking, sends a short language query and takes the first answer byte as the
 * protocol number. A DNS-SD browse through Avahi collects advertised services, which are asked the
 * same question by the same sweep code. DiscoverPrinters sweeps on the calling thread while one
 * thread browses and another questions the services; a shared set of address and port pairs keeps
 * a printer from being reported twice.
 */
#include "fleet/network_discovery.h"

#include "protocol/fixed_commands.h"

#include <algorithm>
#include <arpa/inet.h>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vorn {
namespace {

using SteadyClock = std::chrono::steady_clock;

/// The longest a poll round waits, so a cancel is seen quickly.
constexpr int kPollRoundMs = 100;

// Network mask in host byte order: 24 gives 0xFFFFFF00. The ends are handled apart because
// shifting a 32-bit value by 32 is undefined.
std::uint32_t maskOf(int prefix) {
    return prefix <= 0 ? 0u : (prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1u));
}

// Returns host byte order, so masks and host counting work as plain arithmetic. The copy supplies
// the terminating null that inet_pton needs and a string_view does not promise.
std::optional<std::uint32_t> parseAddress(std::string_view text) {
    const std::string copy(text);
    in_addr address{};
    if (::inet_pton(AF_INET, copy.c_str(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load();
}

// Rounds towards zero, so less than one millisecond left already counts as expired; negative once
// the deadline is well past.
long msLeft(SteadyClock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
}

struct Target {
    std::uint32_t address;
    std::uint16_t port;
};

// Plain data without a destructor: copies share the descriptor, so each path that drops a probe
// must call closeProbe. The deadline first bounds the connect, then is set anew for the answer.
struct Probe {
    int fd = -1;
    Target target{};
    bool connected = false;
    SteadyClock::time_point deadline;
};

void closeProbe(Probe& probe) {
    if (probe.fd >= 0)
        ::close(probe.fd);
    probe.fd = -1;
}

/// Connected: ask the language; the answer has probeTimeoutMs to come.
void sendQuestion(Probe& probe, const SweepOptions& options) {
    probe.connected = true;
    probe.deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(0, options.probeTimeoutMs));
    // Three bytes always fit an empty socket buffer; a failure means the peer is gone, and the read
    // below then ends at once.
    (void)::send(probe.fd, kLanguageQuery.data(), kLanguageQuery.size(), MSG_NOSIGNAL);
}

/// Starts the connect of `target`; false when it failed at once (refused, unreachable).
bool startProbe(Probe& probe, const Target& target, const SweepOptions& options) {
    probe = Probe{};
    probe.target = target;
    probe.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe.fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(target.port);
    to.sin_addr.s_addr = htonl(target.address);
    probe.deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(0, options.connectTimeoutMs));
    const int rc = ::connect(probe.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (rc == 0) {
        sendQuestion(probe, options);
        return true;
    }
    // The usual case for a non-blocking connect; the outcome shows up later, when poll reports the
    // socket.
    if (errno == EINPROGRESS)
        return true;
    closeProbe(probe);
    return false;
}

FoundPrinter foundOf(const Target& target, std::optional<int> protocol) {
    FoundPrinter printer;
    printer.address = Ipv4Text(target.address);
    printer.port = target.port;
    printer.protocol = protocol;
    printer.via = "sweep";
    return printer;
}

// Each probe goes through two states: connecting, waiting for POLLOUT, then asked, waiting for
// POLLIN. A target that never connects is dropped silently, while one that connects is reported
// whatever it answers, unless a cancel comes first. The handler runs on the calling thread, inside
// the loop, so a slow handler delays the other probes.
void sweepTargets(const std::vector<Target>& targets, const SweepOptions& options, const FoundHandler& found,
                  const std::atomic<bool>* cancel) {
    // At least 1, or the loop could never start a probe and would not end; at most 64 sockets are
    // open at a time.
    const std::size_t limit = static_cast<std::size_t>(std::clamp(options.maxConnections, 1, 64));
    std::vector<Probe> active;
    active.reserve(limit);
    std::size_t next = 0;
    std::vector<pollfd> fds;
    while ((next < targets.size() || !active.empty()) && !cancelled(cancel)) {
        // Refills the free places before each poll. Targets that fail at once use up no place, so
        // the loop moves on to the next.
        while (active.size() < limit && next < targets.size()) {
            Probe probe;
            if (startProbe(probe, targets[next++], options))
                active.push_back(probe);
        }
        // The refill stops early only when the targets run out, so nothing active here means that
        // the outer condition ends the sweep.
        if (active.empty())
            continue;

        fds.clear();
        long wait = kPollRoundMs;
        for (const Probe& probe : active) {
            fds.push_back({probe.fd, static_cast<short>(probe.connected ? POLLIN : POLLOUT), 0});
            // Sleeps until the nearest deadline at most: with 30 ms left on one probe the round
            // waits 30 ms instead of 100. An expired deadline gives 0, as a negative value would
            // make poll wait without limit.
            wait = std::min(wait, std::max(0L, msLeft(probe.deadline)));
        }
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait));
        if (ready < 0 && errno != EINTR)
            break;

        std::vector<Probe> still;
        still.reserve(active.size());
        for (std::size_t i = 0; i < active.size(); ++i) {
            Probe& probe = active[i];
            // fds was filled in the order of active, so index i names the same probe in both.
            // After a timeout or an interrupted poll the events count as none, and only deadlines
            // are checked.
            const short events = ready > 0 ? fds[i].revents : 0;
            if (!probe.connected) {
                if (events != 0) {
                    // poll wakes for a failed connect as well as for a good one; SO_ERROR tells
                    // them apart, with 0 for connected and, for example, ECONNREFUSED for a closed
                    // port.
                    int error = 0;
                    socklen_t length = sizeof error;
                    ::getsockopt(probe.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                    if (error != 0) {
                        closeProbe(probe);
                        continue;
                    }
                    sendQuestion(probe, options);
                } else if (msLeft(probe.deadline) <= 0) {
                    closeProbe(probe); // nobody there within the connect bound
                    continue;
                }
                // A probe that has just connected waits for the next round, because this round's
                // events were about the connect and not about an answer.
                still.push_back(probe);
                continue;
            }
            if (events != 0) {
                std::uint8_t answer = 0;
                const ssize_t n = ::recv(probe.fd, &answer, 1, 0);
                // A wake-up without data is no answer; the probe stays until data comes or its
                // deadline passes.
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                    still.push_back(probe);
                    continue;
                }
                // One byte is the protocol number. A peer that closes (0) or resets (negative) did
                // accept the connection, so it is still reported, but without a protocol.
                found(foundOf(probe.target, n == 1 ? std::optional<int>(answer) : std::nullopt));
                closeProbe(probe);
                continue;
            }
            if (msLeft(probe.deadline) <= 0) {
                // It took the connection: something listens there, though it does not speak our
                // language question.
                found(foundOf(probe.target, std::nullopt));
                closeProbe(probe);
                continue;
            }
            still.push_back(probe);
        }
        active.swap(still);
    }
    // Reached with open probes after a cancel or a poll failure; they are closed without being
    // reported.
    for (Probe& probe : active)
        closeProbe(probe);
}

} // namespace

std::optional<Ipv4Subnet> ParseSubnet(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Ipv4Subnet> {
        if (error != nullptr)
            *error = std::move(why);
        return std::nullopt;
    };
    const auto slash = text.find('/');
    const auto address = parseAddress(text.substr(0, slash));
    if (!address)
        return fail("\"" + std::string(text) + "\" is not an IPv4 network (a.b.c.d/n)");
    int prefix = 32;
    if (slash != std::string_view::npos) {
        const std::string_view digits = text.substr(slash + 1);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
        // The end check refuses trailing characters as in "24x", and the range check refuses "-1",
        // which from_chars reads as a valid int.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || prefix < 0 ||
            prefix > 32)
            return fail("\"" + std::string(text) + "\" has no prefix length from 0 to 32");
    }
    if (prefix < kWidestSweepPrefix)
        return fail("\"" + std::string(text) + "\" is wider than /" + std::to_string(kWidestSweepPrefix) +
                    "; sweep it in parts");
    return Ipv4Subnet{*address & maskOf(prefix), prefix};
}

std::string Ipv4Text(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string SubnetText(const Ipv4Subnet& subnet) {
    return Ipv4Text(subnet.network) + "/" + std::to_string(subnet.prefix);
}

// A /24 gives 254 hosts, .1 to .254, leaving out the network and broadcast addresses. /31 and /32
// have no such pair to spare, so all 2 or 1 addresses are returned. The size is 64 bits wide
// because a /0 would not fit in 32.
std::vector<std::uint32_t> SubnetHosts(const Ipv4Subnet& subnet) {
    const std::uint64_t size = 1ull << (32 - subnet.prefix);
    std::vector<std::uint32_t> hosts;
    const std::uint32_t base = subnet.network & maskOf(subnet.prefix);
    if (subnet.prefix >= 31) {
        for (std::uint64_t i = 0; i < size; ++i)
            hosts.push_back(base + static_cast<std::uint32_t>(i));
        return hosts;
    }
    hosts.reserve(size - 2);
    for (std::uint64_t i = 1; i + 1 < size; ++i)
        hosts.push_back(base + static_cast<std::uint32_t>(i));
    return hosts;
}

std::vector<Ipv4Subnet> LocalSubnets() {
    std::vector<Ipv4Subnet> subnets;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return subnets;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_netmask == nullptr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const std::uint32_t address =
            ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        const std::uint32_t mask =
            ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        int prefix = __builtin_popcount(mask);
        // The larger prefix is the smaller network: an interface on a very wide network yields
        // only the part around its own address, which keeps the sweep bounded.
        prefix = std::max(prefix, kWidestLocalPrefix);
        const Ipv4Subnet subnet{address & maskOf(prefix), prefix};
        // Two addresses of one machine in the same network would otherwise have it swept twice.
        const bool known = std::any_of(subnets.begin(), subnets.end(), [&](const Ipv4Subnet& s) {
            return s.network == subnet.network && s.prefix == subnet.prefix;
        });
        if (!known)
            subnets.push_back(subnet);
    }
    ::freeifaddrs(list);
    return subnets;
}

void SweepHosts(const std::vector<std::uint32_t>& hosts, const SweepOptions& options,
                const FoundHandler& found, const std::atomic<bool>* cancel) {
    std::vector<Target> targets;
    targets.reserve(hosts.size());
    for (std::uint32_t host : hosts)
        targets.push_back({host, options.port});
    sweepTargets(targets, options, found, cancel);
}

// "_printer._tcp" advertises the LPD port, which does not take raw data, so the usual raw port
// 9100 replaces it. Other types keep the port they advertise.
std::uint16_t RawPortOfService(std::string_view serviceType, std::uint16_t advertisedPort) {
    return serviceType == "_printer._tcp" ? std::uint16_t{9100} : advertisedPort;
}

// A sweep with one target, run on the calling thread. An empty result covers a malformed address,
// no connection, no answer and a cancel alike; the caller cannot tell them apart.
std::optional<int> ProbeLanguage(const std::string& address, std::uint16_t port, const SweepOptions& options,
                                 const std::atomic<bool>* cancel) {
    const auto parsed = parseAddress(address);
    if (!parsed)
        return std::nullopt;
    std::optional<int> protocol;
    sweepTargets(
        {{*parsed, port}}, options, [&](const FoundPrinter& p) { protocol = p.protocol; }, cancel);
    return protocol;
}

// --- DNS-SD ------------------------------------------------------------------------------------------

namespace {

// Shared by the Avahi callbacks and the browse loop. They all run on the thread that iterates the
// poll, so no lock is needed.
struct BrowseState {
    AvahiClient* client = nullptr;
    const FoundHandler* found = nullptr;
    int browsersDone = 0;
    int resolversRunning = 0;
    bool failed = false;
};

void onResolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                const char* name, const char* type, const char*, const char*, const AvahiAddress* address,
                uint16_t port, AvahiStringList*, AvahiLookupResultFlags, void* userdata) {
    auto* state = static_cast<BrowseState*>(userdata);
    if (event == AVAHI_RESOLVER_FOUND && address != nullptr && address->proto == AVAHI_PROTO_INET) {
        FoundPrinter printer;
        printer.address = Ipv4Text(ntohl(address->data.ipv4.address));
        printer.port = RawPortOfService(type != nullptr ? type : "", port);
        printer.via = "dns-sd";
        printer.name = name != nullptr ? name : "";
        (*state->found)(printer);
    }
    // Runs for a failed resolve too; otherwise the count would never return to 0 and the browse
    // would wait out its whole time. The resolver is freed after its first event, so it reports
    // once.
    --state->resolversRunning;
    avahi_service_resolver_free(resolver);
}

void onBrowse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
              const char* name, const char* type, const char* domain, AvahiLookupResultFlags,
              void* userdata) {
    auto* state = static_cast<BrowseState*>(userdata);
    switch (event) {
    case AVAHI_BROWSER_NEW:
        // Counted only when it was created, since only then will onResolved run and take it off
        // again.
        if (avahi_service_resolver_new(state->client, interface, protocol, name, type, domain,
                                       AVAHI_PROTO_INET, static_cast<AvahiLookupFlags>(0), onResolved,
                                       state) != nullptr)
            ++state->resolversRunning;
        break;
    case AVAHI_BROWSER_ALL_FOR_NOW:
        ++state->browsersDone;
        break;
    case AVAHI_BROWSER_FAILURE:
        state->failed = true;
        break;
    default:
        break;
    }
}

// Avahi may call this before avahi_client_new has returned, when state.client is still null, so it
// only sets the flag.
void onClient(AvahiClient*, AvahiClientState clientState, void* userdata) {
    if (clientState == AVAHI_CLIENT_FAILURE)
        static_cast<BrowseState*>(userdata)->failed = true;
}

} // namespace

DnsSdOutcome BrowseDnsSd(int timeoutMs, const FoundHandler& found, const std::atomic<bool>* cancel) {
    DnsSdOutcome outcome;
    AvahiSimplePoll* poll = avahi_simple_poll_new();
    if (poll == nullptr) {
        outcome.error = avahi_strerror(AVAHI_ERR_NO_MEMORY);
        return outcome;
    }
    BrowseState state;
    state.found = &found;
    int error = 0;
    // Without the no-fail flag the client gives up at once when no daemon runs: the sweep must not
    // wait for a daemon that may never come.
    state.client = avahi_client_new(avahi_simple_poll_get(poll), static_cast<AvahiClientFlags>(0), onClient,
                                    &state, &error);
    if (state.client == nullptr) {
        outcome.error = avahi_strerror(error);
        avahi_simple_poll_free(poll);
        return outcome;
    }
    outcome.available = true;
    std::vector<AvahiServiceBrowser*> browsers;
    for (const char* type : kDnsSdServiceTypes)
        if (auto* browser =
                avahi_service_browser_new(state.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, type, nullptr,
                                          static_cast<AvahiLookupFlags>(0), onBrowse, &state))
            browsers.push_back(browser);

    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    while (!state.failed && !cancelled(cancel) && msLeft(deadline) > 0) {
        // Both conditions are needed: a browser can have listed all its services while some of
        // them are still being resolved. If no browser could be made, the loop ends at once.
        if (state.browsersDone >= static_cast<int>(browsers.size()) && state.resolversRunning == 0)
            break;
        if (avahi_simple_poll_iterate(poll,
                                      static_cast<int>(std::min<long>(kPollRoundMs, msLeft(deadline)))) != 0)
            break;
    }
    // Must come before the client is freed, as the error number is read from it.
    if (state.failed && outcome.error.empty())
        outcome.error = avahi_strerror(avahi_client_errno(state.client));
    // Freeing the client frees its browsers and resolvers.
    avahi_client_free(state.client);
    avahi_simple_poll_free(poll);
    return outcome;
}

DiscoveryReport DiscoverPrinters(const DiscoveryOptions& options, const FoundHandler& found,
                                 const std::atomic<bool>* cancel) {
    DiscoveryReport report;
    std::mutex mutex;
    std::set<std::pair<std::string, std::uint16_t>> seen;
    // Called from the sweep and from the prober thread. The lock also covers the handler, so its
    // calls never overlap, and the first report of an address and port wins. A handler that blocks
    // holds up both threads.
    auto take = [&](const FoundPrinter& printer) {
        std::lock_guard lock(mutex);
        if (!seen.insert({printer.address, printer.port}).second)
            return;
        report.printers.push_back(printer);
        found(printer);
    };

    // Services reach the prober as they are resolved, so each is reported when its question is
    // answered, not when the whole browse has ended.
    struct Services {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<FoundPrinter> waiting;
        bool browseEnded = false;
    } services;
    std::thread browse, prober;
    if (options.dnsSd) {
        const DnsSdBrowser browser = options.browser ? options.browser : DnsSdBrowser(BrowseDnsSd);
        prober = std::thread([&] {
            // A printer that advertises both service types, or that the sweep reached already, is
            // asked once: each question may take the whole connect and answer bounds.
            std::set<std::pair<std::string, std::uint16_t>> asked;
            const auto known = [&](const FoundPrinter& p) {
                std::lock_guard lock(mutex);
                return seen.count({p.address, p.port}) != 0;
            };
            for (;;) {
                FoundPrinter service;
                {
                    std::unique_lock lock(services.mutex);
                    // The condition is tested under the lock, so a service or an end signalled
                    // before the wait began is not missed.
                    services.changed.wait(lock,
                                          [&] { return !services.waiting.empty() || services.browseEnded; });
                    // Nothing waiting here means that the browse has ended; services queued before
                    // its end are still handled first.
                    if (services.waiting.empty())
                        return;
                    service = std::move(services.waiting.front());
                    services.waiting.pop_front();
                }
                if (cancelled(cancel))
                    continue; // what is left is dropped; the browse ends soon after a cancel
                if (!asked.insert({service.address, service.port}).second || known(service))
                    continue;
                service.protocol = ProbeLanguage(service.address, service.port, options.sweep, cancel);
                // After a cancel an empty protocol may just mean that the question was cut short,
                // so the service is not reported. Without one, a service that did not answer is
                // still reported.
                if (!cancelled(cancel))
                    take(service);
            }
        });
        // browser is copied because it is local to this block, which ends while the thread still
        // runs; what is captured by reference lives until after the joins.
        browse = std::thread([&, browser] {
            const DnsSdOutcome outcome = browser(
                options.dnsSdTimeoutMs,
                [&](const FoundPrinter& p) {
                    std::lock_guard lock(services.mutex);
                    services.waiting.push_back(p);
                    services.changed.notify_one();
                },
                cancel);
            // The end is marked even when the browse failed or found nothing, because the prober
            // waits for it and could not be joined otherwise.
            std::lock_guard lock(services.mutex);
            report.dnsSd = outcome;
            services.browseEnded = true;
            services.changed.notify_one();
        });
    }
    for (const Ipv4Subnet& subnet : options.subnets) {
        if (cancelled(cancel))
            break;
        SweepHosts(SubnetHosts(subnet), options.sweep, take, cancel);
    }
    // The report is read only after both joins, when no other thread can write to it any more.
    if (browse.joinable())
        browse.join();
    if (prober.joinable())
        prober.join();
    report.cancelled = cancelled(cancel);
    return report;
}

} // namespace vorn
