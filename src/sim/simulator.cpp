/*
 * Runs the simulated printer on one background thread, which serves TCP clients and a
 * pseudo-terminal through poll. Bytes read go to the connection's parser or, during a transfer, to
 * its stream receiver; the parser's events are answered by respond and logged, and replies wait in
 * a queue until they are due. Connections belong to the thread, while the printer state, faults,
 * log and counters are shared with callers under one mutex. `changed` wakes callers that wait for
 * progress, and an eventfd interrupts the poll when a descriptor is added or the thread must stop.
 */
#include "sim/simulator.h"

#include "platform/clock.h"
#include "platform/log_sink.h"
#include "sim/firmware_sim.h"
#include "sim/key_faults.h"
#include "sim/storage_responder.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace vorn::sim {
namespace {

constexpr const char* kTag = "sim";
constexpr std::size_t kReadChunk = 4096;
// Clients served at once. Each has its own parser and replies; the printer state is shared.
constexpr std::size_t kMaxClients = 4;
// A client whose replies pile up unread is not read from until they drain: its own sends then
// block, instead of the simulator's memory growing.
constexpr std::size_t kMaxPendingReplyBytes = 1u << 20;

// Sets the descriptor to -1, so a second call on it does nothing; stop() relies on this after
// disconnect.
void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The text is logged even when the caller passes no place for it.
void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    logMessage(LogLevel::Error, kTag, text);
}

// A reply, or part of one, waiting for its time to leave.
struct PendingWrite {
    // On the clock of systemClock().tickMs(), as are the other times the thread compares.
    std::uint64_t dueMs;
    std::vector<std::uint8_t> bytes;
};

// One side the printer talks on: the current TCP client or the pseudo-terminal.
struct Connection {
    int fd = -1;
    bool isPty = false;
    WireParser parser;
    /// The binary transfer that owns the line, when one is running.
    std::unique_ptr<StreamReceiver> receiver;
    // Both counts start anew with each connection, so closeAfterReceived and closeAfterSent apply
    // to one connection and not to the whole run.
    std::size_t receivedCount = 0;
    std::size_t sentCount = 0;
    std::deque<PendingWrite> pending;
    // The sum of the bytes in `pending`. Each step that queues, sends or drops bytes must adjust
    // it, since run() decides by it whether to go on reading from the connection.
    std::size_t pendingBytes = 0;
    /// Last byte in or out (the idle timeout counts from here).
    std::uint64_t lastActivityMs = 0;

    bool open() const { return fd >= 0; }
    // Does not close the old descriptor; it is meant for a new connection or one already closed.
    void reset(int newFd, bool pty, std::uint64_t now) {
        fd = newFd;
        isPty = pty;
        parser = WireParser();
        receiver.reset();
        receivedCount = 0;
        sentCount = 0;
        pending.clear();
        pendingBytes = 0;
        lastActivityMs = now;
    }
};

} // namespace

struct Simulator::Impl {
    // Not recursive: handleEvents, logEvents, pump and disconnect lock it themselves and must be
    // called without it, whereas trimLocked needs it held.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    PrinterState state;
    // The profile's state as first given, the source for a factory reset and for
    // restoreDefaults().
    PrinterState defaults;
    Faults faults;
    // What was received and parsed, for tests and the log; both keep only their newest part once
    // they reach their limits, so a client sending without end cannot grow them without bound.
    std::deque<Event> log;
    // The sum of eventBytes over the log; it must change together with the log.
    std::size_t logBytes = 0;
    std::size_t logLimitEvents = 200000;
    std::size_t logLimitBytes = 64u << 20;
    // Lets eventCount() and waitForEvents() go on counting after old entries are gone.
    std::uint64_t droppedEvents = 0;
    std::deque<std::uint8_t> received;
    std::uint64_t receivedTotal = 0;
    std::size_t receivedLimit = 64u << 20;
    // 0 means that idle clients are kept.
    int idleTimeoutMs = 0;
    /// Bytes held by the connections (parse buffers, unsent replies), and the most everything
    /// held ever came to.
    std::size_t connectionBytes = 0;
    std::size_t peakHeldBytes = 0;
    int accepted = 0;
    int disconnects = 0;
    int clientsEnded = 0; ///< TCP clients only (a pty hang-up is no client leaving)
    std::ofstream logFile;

    // Descriptors: set before the thread runs or under the mutex; read by the thread.
    int listenFd = -1;
    int ptyMaster = -1;
    int ptySlave = -1; // held open so the master never sees a hang-up between clients
    std::uint16_t port = 0;
    std::string ptyPath;
    int wakeFd = -1;
    std::thread thread;
    // Atomic because the loop tests it without the mutex.
    std::atomic<bool> stopping{false};

    // Thread-only.
    std::vector<std::unique_ptr<Connection>> clients;
    Connection pty;

    // `state` is declared before `defaults` and so is copied before the profile's state is moved
    // away. Swapping the two members would leave `state` built from a moved-from object.
    explicit Impl(Profile profile)
        : state(profile.state), defaults(std::move(profile.state)), faults(profile.faults) {}

    bool ensureThread(std::string* error);
    // The eventfd stays readable until the thread drains it, so a wake sent just before the thread
    // enters poll is not lost.
    void wake() {
        if (wakeFd >= 0) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
        }
    }
    void run();
    void handleInput(Connection& c, std::uint64_t now);
    void handleEvents(Connection& c, std::vector<Event> events, std::uint64_t now);
    /// Parses what the connection buffered, one frame at a time, handing the line to a stream
    /// receiver when a command starts one.
    void pump(Connection& c, std::uint64_t now);
    /// Lets a stream receiver that waits for a quiet line act once its time has come.
    void idleReceiver(Connection& c, std::uint64_t now);
    /// Logs events that need no answer of their own (a stream receiver's).
    void logEvents(std::vector<Event> events);
    /// Queues a reply under the faults in force, `afterMs` later (the responder's own delay, a slow
    /// key's); with `replacesPending` it takes the place of the replies not yet due.
    void queueReply(Connection& c, std::vector<std::uint8_t> reply, const Faults& f, std::uint64_t now,
                    int afterMs = 0, bool replacesPending = false);
    void flushWrites(Connection& c, std::uint64_t now);
    void disconnect(Connection& c);
    /// Memory an event takes in the log (its byte fields).
    static std::size_t eventBytes(const Event& e) {
        // Goes by sizes and not capacities, so an event counts the same when it is logged and when
        // it is dropped. With differing results logBytes would drift.
        std::size_t n =
            sizeof(Event) + e.raw.size() + e.data.size() + e.value.size() + e.key.size() + e.note.size();
        for (const auto& l : e.lines)
            n += l.size() + sizeof(std::string);
        return n;
    }
    /// Drops the oldest log entries and received bytes beyond their limits (under the mutex).
    void trimLocked();
};

// Both start methods call this, and the second finds the thread there and keeps it. The eventfd
// must exist before the thread, which polls it from its first round.
bool Simulator::Impl::ensureThread(std::string* error) {
    if (thread.joinable())
        return true;
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        setError(error, std::string("eventfd: ") + std::strerror(errno));
        return false;
    }
    // Cleared before the thread starts: left set by an earlier stop(), it would end run() at once.
    stopping = false;
    thread = std::thread([this] { run(); });
    return true;
}

void Simulator::Impl::trimLocked() {
    // One event larger than logLimitBytes empties the log, itself included, because the loop runs
    // until the sum fits.
    while (!log.empty() && (log.size() > logLimitEvents || logBytes > logLimitBytes)) {
        logBytes -= eventBytes(log.front());
        log.pop_front();
        ++droppedEvents;
    }
    if (received.size() > receivedLimit)
        received.erase(received.begin(),
                       received.begin() + static_cast<std::ptrdiff_t>(received.size() - receivedLimit));
}

// The record is written and flushed before the event joins the log, so whoever waitForEvents()
// wakes finds the line already in the file.
void Simulator::Impl::logEvents(std::vector<Event> events) {
    {
        std::lock_guard lock(mutex);
        for (Event& e : events) {
            if (logFile.is_open())
                logFile << eventToJsonLine(e) << '\n' << std::flush;
            if (e.error)
                logMessage(LogLevel::Warning, kTag, std::string(eventKindName(e.kind)) + ": " + e.note);
            // Measured before the move, which empties the event.
            logBytes += eventBytes(e);
            log.push_back(std::move(e));
        }
        trimLocked();
    }
    changed.notify_all();
}

void Simulator::Impl::queueReply(Connection& c, std::vector<std::uint8_t> reply, const Faults& f,
                                 std::uint64_t now, int afterMs, bool replacesPending) {
    // Returns before the queue is touched, so a reply that is empty or suppressed does not push
    // out the ones waiting.
    if (reply.empty() || f.neverReply)
        return;
    if (f.garbageReply)
        for (auto& b : reply)
            b ^= 0xA5;
    if (replacesPending)
        std::erase_if(c.pending, [&](const PendingWrite& w) {
            // A reply already due may be partly sent, so it stays. At time 1000, one due at 900 is
            // kept and one due at 1500 is dropped.
            if (w.dueMs <= now)
                return false;
            c.pendingBytes -= w.bytes.size();
            return true;
        });
    std::uint64_t due = now + static_cast<std::uint64_t>(f.replyDelayMs + afterMs);
    c.pendingBytes += reply.size();
    // With splitAfter 3 a 10-byte reply leaves as 3 bytes when due and 7 more splitDelayMs later.
    // A cut at or beyond the end does not split. A cut at 0 queues an empty first part, which
    // flushWrites drops without sending.
    if (f.splitAfter >= 0 && static_cast<std::size_t>(f.splitAfter) < reply.size()) {
        auto cut = reply.begin() + f.splitAfter;
        c.pending.push_back({due, {reply.begin(), cut}});
        c.pending.push_back({due + static_cast<std::uint64_t>(f.splitDelayMs), {cut, reply.end()}});
    } else {
        c.pending.push_back({due, std::move(reply)});
    }
}

// The faults are copied under the same lock that respond runs under, so the answer and its
// queueing follow one set even if setFaults() is called in between. The event is logged before its
// reply is queued, so a client that has the reply can count on the event having been logged.
void Simulator::Impl::handleEvents(Connection& c, std::vector<Event> events, std::uint64_t now) {
    for (Event& e : events) {
        std::vector<std::uint8_t> reply;
        Faults f;
        {
            std::lock_guard lock(mutex);
            f = faults;
            reply = respond(e, state, defaults, faults, &c.receiver);
        }
        const int afterMs = e.replyAfterMs + applyKeyFaults(e, reply, f);
        // Read now, because the next line moves the event away.
        const bool replacesPending = e.replacesPendingReply;
        logEvents({std::move(e)});
        queueReply(c, std::move(reply), f, now, afterMs, replacesPending);
    }
}

// Each pass decides anew who owns the line, since the event just handled may have started a
// receiver or changed the printer's mode. The loop ends when the parser has no complete event,
// when no bytes are left for the receiver, when it takes none, or when the connection closes.
void Simulator::Impl::pump(Connection& c, std::uint64_t now) {
    while (c.open()) {
        if (!c.receiver) {
            // A printer restarted into a mode of its own takes the line from the first byte.
            std::lock_guard lock(mutex);
            c.receiver = firmwareModeReceiver(state);
        }
        if (!c.receiver) {
            {
                // Set before each parse, because the last event may have changed the state it is
                // derived from.
                std::lock_guard lock(mutex);
                c.parser.setStorageDialect(storageDialectOf(state));
            }
            std::vector<Event> events = c.parser.next();
            if (events.empty())
                return;
            handleEvents(c, std::move(events), now);
            continue;
        }
        std::vector<std::uint8_t> bytes = c.parser.takeBuffered();
        if (bytes.empty())
            return;
        std::vector<std::uint8_t> reply;
        std::vector<Event> events;
        bool finished = false;
        std::size_t taken = 0;
        Faults f;
        {
            std::lock_guard lock(mutex);
            f = faults;
            taken = std::min(bytes.size(), c.receiver->take(bytes, now, state, reply, events, finished));
        }
        // What the receiver did not take goes back to the parser. If it takes 60 of 100 bytes and
        // finishes, the next pass finds the other 40 and reads them as ordinary commands.
        c.parser.putBack(std::span(bytes).subspan(taken));
        if (finished)
            c.receiver.reset();
        logEvents(std::move(events));
        queueReply(c, std::move(reply), f, now);
        // A receiver that finished without taking bytes does not stop the loop: those put back
        // still have to be parsed.
        if (!finished && taken == 0)
            return; // it waits for more bytes
    }
}

void Simulator::Impl::idleReceiver(Connection& c, std::uint64_t now) {
    // 0 means that the quiet time has come. A positive number is the wait still left, and run()
    // uses it to limit its poll.
    if (!c.receiver || c.receiver->msUntilIdle(now) != 0)
        return;
    std::vector<std::uint8_t> reply;
    std::vector<Event> events;
    bool finished = false;
    Faults f;
    {
        std::lock_guard lock(mutex);
        f = faults;
        c.receiver->idle(now, state, reply, events, finished);
    }
    if (finished)
        c.receiver.reset();
    logEvents(std::move(events));
    queueReply(c, std::move(reply), f, now);
}

// Ends the transfer first, then logs what the parser still holds, and only then closes the
// descriptor. A second call returns at once, so run() can call it for its clients on the way out
// whether or not they are still open.
void Simulator::Impl::disconnect(Connection& c) {
    if (!c.open())
        return;
    if (c.receiver) {
        std::vector<Event> events;
        {
            std::lock_guard lock(mutex);
            c.receiver->ended(state, events);
        }
        c.receiver.reset();
        logEvents(std::move(events));
    }
    handleEvents(c, c.parser.finish(), systemClock().tickMs());
    if (c.isPty) {
        // A pty "hang-up": the device disappears for good, as an unplugged adapter.
        std::lock_guard lock(mutex);
        closeFd(ptyMaster);
        closeFd(ptySlave);
        // Same descriptor as ptyMaster, which is closed above, so it is only forgotten here. With
        // ptyMaster at -1 the loop does not open the connection again.
        c.fd = -1;
    } else {
        closeFd(c.fd);
    }
    // Has to come after handleEvents, which may have queued replies to the last events; nobody is
    // left to get them.
    c.pending.clear();
    c.pendingBytes = 0;
    {
        std::lock_guard lock(mutex);
        // Counted last, so a caller woken by waitForDisconnects() finds this connection's last
        // events already logged.
        ++disconnects;
        if (!c.isPty)
            ++clientsEnded;
    }
    changed.notify_all();
}

// Reads one chunk per poll round, so a client that sends a lot does not keep the others waiting.
void Simulator::Impl::handleInput(Connection& c, std::uint64_t now) {
    std::uint8_t buf[kReadChunk];
    ssize_t n = ::read(c.fd, buf, sizeof buf);
    // No bytes at the moment is not the end of the stream; the next poll tries again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        // End of stream is the client going away; an error is the same for a printer.
        disconnect(c);
        return;
    }
    long limit;
    {
        std::lock_guard lock(mutex);
        limit = faults.closeAfterReceived;
    }
    std::size_t take = static_cast<std::size_t>(n);
    bool closeNow = false;
    // With a limit of 10 and 8 bytes received, a chunk of 5 is cut to 2 and the connection then
    // closes. Reaching the limit exactly closes it as well. A limit already reached takes nothing.
    if (limit >= 0 && c.receivedCount + take >= static_cast<std::size_t>(limit)) {
        take = static_cast<std::size_t>(limit) > c.receivedCount
                   ? static_cast<std::size_t>(limit) - c.receivedCount
                   : 0;
        closeNow = true;
    }
    c.receivedCount += take;
    c.lastActivityMs = now;
    {
        std::lock_guard lock(mutex);
        received.insert(received.end(), buf, buf + take);
        receivedTotal += take;
        if (received.size() > receivedLimit)
            trimLocked();
    }
    changed.notify_all();
    c.parser.append(std::span(buf, take), now);
    // The bytes within the limit are still parsed before the close, so a complete command among
    // them takes effect.
    pump(c, now);
    if (closeNow)
        disconnect(c);
}

// Sends in queue order: only the front entry's due time is looked at, and a later entry waits
// behind it.
void Simulator::Impl::flushWrites(Connection& c, std::uint64_t now) {
    while (c.open() && !c.pending.empty() && c.pending.front().dueMs <= now) {
        auto& w = c.pending.front();
        long limit;
        {
            std::lock_guard lock(mutex);
            limit = faults.closeAfterSent;
        }
        std::size_t len = w.bytes.size();
        bool cut = false;
        // The same cut as for input: with a limit of 5 and 3 bytes sent, a 4-byte reply is
        // shortened to 2 and the connection closes after them.
        if (limit >= 0 && c.sentCount + len >= static_cast<std::size_t>(limit)) {
            len = static_cast<std::size_t>(limit) > c.sentCount
                      ? static_cast<std::size_t>(limit) - c.sentCount
                      : 0;
            cut = true;
        }
        ssize_t n = 0;
        if (len > 0) {
            // Without MSG_NOSIGNAL, sending to a client that has gone raises SIGPIPE, which by
            // default ends the process. The flag works on sockets only, so the pseudo-terminal
            // uses write.
            n = c.isPty ? ::write(c.fd, w.bytes.data(), len)
                        : ::send(c.fd, w.bytes.data(), len, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    return; // POLLOUT brings us back
                // disconnect empties `pending`, so `w` refers to nothing afterwards and the method
                // must return at once.
                disconnect(c);
                return;
            }
        }
        c.sentCount += static_cast<std::size_t>(n);
        c.pendingBytes -= static_cast<std::size_t>(n);
        if (n > 0)
            c.lastActivityMs = now;
        // If fewer bytes went out than the limit allows, the connection stays open and the next
        // pass works out the rest from sentCount.
        if (cut && static_cast<std::size_t>(n) == len) {
            disconnect(c);
            return;
        }
        // After a short write the unsent rest stays at the front, already due.
        w.bytes.erase(w.bytes.begin(), w.bytes.begin() + n);
        if (w.bytes.empty())
            c.pending.pop_front();
    }
}

// The thread's loop: gather descriptors and the nearest deadline, poll, accept one client, then
// serve the connections that were polled. Deadlines only shorten the poll; each step afterwards
// checks the clock for itself.
void Simulator::Impl::run() {
    while (!stopping) {
        int listenNow;
        int ptyNow;
        {
            // Read anew each round, since startTcp() and startPty() may add a descriptor while the
            // thread runs.
            std::lock_guard lock(mutex);
            listenNow = listenFd;
            ptyNow = ptyMaster;
        }
        std::uint64_t now = systemClock().tickMs();
        if (ptyNow >= 0 && !pty.open())
            pty.reset(ptyNow, true, now);
        // Closed clients are removed here and not where they close, because the serving loop below
        // goes by index.
        std::erase_if(clients, [](const std::unique_ptr<Connection>& c) { return !c->open(); });
        int idleLimit;
        {
            std::lock_guard lock(mutex);
            idleLimit = idleTimeoutMs;
        }

        // Room for the wake descriptor, the listener, the pseudo-terminal and the clients.
        pollfd fds[3 + kMaxClients];
        int nfds = 0;
        fds[nfds++] = {wakeFd, POLLIN, 0};
        int listenIdx = -1, ptyIdx = -1;
        int clientIdx[kMaxClients];
        // -1 marks a connection that was not polled, which service() skips.
        std::fill(std::begin(clientIdx), std::end(clientIdx), -1);
        // A few clients at once; more wait in the backlog until one leaves (an idle one is let go
        // after the idle timeout, so it cannot hold its place for ever).
        if (listenNow >= 0 && clients.size() < kMaxClients) {
            listenIdx = nfds;
            fds[nfds++] = {listenNow, POLLIN, 0};
        }
        // -1 lets poll wait without limit; each deadline found below can only shorten it.
        int timeout = -1;
        auto addConnection = [&](Connection& c, int& idx) {
            if (!c.open())
                return;
            // Without POLLIN a hang-up or an error is still reported, as poll does so unasked.
            short events = c.pendingBytes < kMaxPendingReplyBytes ? POLLIN : 0;
            if (!c.isPty && idleLimit > 0) {
                // Last activity at 10000 and a limit of 5000 leave 3000 ms to wait at time 12000;
                // a deadline already past gives 0.
                const std::uint64_t idleDue = c.lastActivityMs + static_cast<std::uint64_t>(idleLimit);
                const int wait = idleDue <= now ? 0 : static_cast<int>(idleDue - now);
                timeout = timeout < 0 ? wait : std::min(timeout, wait);
            }
            if (!c.pending.empty()) {
                std::uint64_t due = c.pending.front().dueMs;
                // POLLOUT is asked for only when something is due. An idle socket is nearly always
                // writable, so asking earlier would make poll return at once, over and over.
                if (due <= now)
                    events |= POLLOUT;
                else
                    timeout = timeout < 0 ? static_cast<int>(due - now)
                                          : std::min(timeout, static_cast<int>(due - now));
            }
            // While a transfer owns the line its receiver waits for bytes (or for a quiet line).
            int flush = c.receiver ? c.receiver->msUntilIdle(now) : c.parser.msUntilFlush(now);
            // A negative value means that there is no deadline.
            if (flush >= 0)
                timeout = timeout < 0 ? flush : std::min(timeout, flush);
            idx = nfds;
            fds[nfds++] = {c.fd, events, 0};
        };
        const std::size_t polledClients = clients.size();
        for (std::size_t i = 0; i < polledClients; ++i)
            addConnection(*clients[i], clientIdx[i]);
        addConnection(pty, ptyIdx);

        int rc = ::poll(fds, static_cast<nfds_t>(nfds), timeout);
        // An interrupted poll goes on with the round: revents were set to 0 above, so only work
        // that depends on time is done.
        if (rc < 0 && errno != EINTR) {
            logMessage(LogLevel::Error, kTag, std::string("poll: ") + std::strerror(errno));
            break;
        }
        // Read again because poll may have slept for long.
        now = systemClock().tickMs();
        if (fds[0].revents & POLLIN) {
            // Reading sets the eventfd back to zero; otherwise each later poll would return at
            // once.
            std::uint64_t drain;
            [[maybe_unused]] auto n = ::read(wakeFd, &drain, sizeof drain);
        }
        if (stopping)
            break;
        if (listenIdx >= 0 && (fds[listenIdx].revents & POLLIN)) {
            // Accepted and counted in one step, so that waitUntilServed never sees a client that
            // left the backlog but is not counted yet.
            int fd;
            {
                std::lock_guard lock(mutex);
                fd = ::accept4(listenNow, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd >= 0)
                    ++accepted;
            }
            if (fd >= 0) {
                clients.push_back(std::make_unique<Connection>());
                clients.back()->reset(fd, false, now);
                changed.notify_all();
            }
        }
        // Input comes before output, so a reply without delay leaves in the same round as its
        // command. The steps check open() again, because any step before may have closed the
        // connection.
        auto service = [&](Connection& c, int idx) {
            if (idx < 0 || !c.open())
                return;
            short re = fds[idx].revents;
            // A hang-up or error goes through read as well, which hands over bytes still waiting
            // before it reports the end.
            if (re & (POLLIN | POLLHUP | POLLERR))
                handleInput(c, now);
            if (c.open())
                flushWrites(c, now);
            // A large unfinished frame put off while bytes kept coming is tried once the line is quiet.
            if (c.open() && !c.receiver && c.parser.reparseDue(now))
                pump(c, now);
            // A transfer in progress keeps its bytes: the quiet flush is for frames only.
            if (c.open() && c.receiver)
                idleReceiver(c, now);
            else if (c.open())
                handleEvents(c, c.parser.idle(now), now);
            // Tested after reading and writing, so traffic in this round counts as activity.
            if (c.open() && !c.isPty && idleLimit > 0 &&
                now >= c.lastActivityMs + static_cast<std::uint64_t>(idleLimit)) {
                logMessage(LogLevel::Info, kTag,
                           "closing a client idle for " + std::to_string(idleLimit) + " ms");
                disconnect(c);
            }
        };
        // Accepting may have added a client after the poll; it is served from the next round.
        for (std::size_t i = 0; i < polledClients; ++i)
            service(*clients[i], clientIdx[i]);
        service(pty, ptyIdx);
        // Parser buffers and pending replies belong to the thread, so it adds them up here and
        // publishes the sum under the mutex for peakHeldBytes().
        std::size_t held = pty.parser.bufferCapacity() + pty.pendingBytes;
        for (const auto& c : clients)
            held += c->parser.bufferCapacity() + c->pendingBytes;
        {
            std::lock_guard lock(mutex);
            connectionBytes = held;
            peakHeldBytes = std::max(peakHeldBytes, held + logBytes + received.size());
        }
    }
    // Whatever was still buffered is logged before the descriptors go.
    for (auto& c : clients)
        disconnect(*c);
    // Only the parser is emptied here. The pseudo-terminal's descriptors are left for stop() to
    // close, and this does not count as a disconnect.
    if (pty.open())
        handleEvents(pty, pty.parser.finish(), systemClock().tickMs());
}

Simulator::Simulator() : Simulator(defaultProfile()) {}

Simulator::Simulator(Profile profile) : impl_(std::make_unique<Impl>(std::move(profile))) {}

Simulator::~Simulator() {
    stop();
}

// Opens the listener on the caller's thread, so address and port errors come back directly, then
// hands the descriptor to the loop and wakes it. Accepting starts in the loop's next round.
bool Simulator::startTcp(const std::string& address, std::uint16_t port, std::string* error) {
    Impl& d = *impl_;
    {
        std::lock_guard lock(d.mutex);
        if (d.listenFd >= 0) {
            setError(error, "already listening");
            return false;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        setError(error, "not an IPv4 address: " + address);
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setError(error, std::string("socket: ") + std::strerror(errno));
        return false;
    }
    // Lets a new run bind the port while connections of an earlier one are still in TIME_WAIT.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        // The message is built before close, which could change errno.
        setError(error,
                 "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno));
        ::close(fd);
        return false;
    }
    // With port 0 the system picks a free one, so the real number is read back for port().
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    {
        std::lock_guard lock(d.mutex);
        d.listenFd = fd;
        d.port = ntohs(addr.sin_port);
    }
    if (!d.ensureThread(error)) {
        std::lock_guard lock(d.mutex);
        closeFd(d.listenFd);
        d.port = 0;
        return false;
    }
    d.wake();
    return true;
}

// Opens both ends and publishes them under the mutex only when everything has worked; each failure
// before that closes what was opened. Clients open the path that ptyPath() returns.
bool Simulator::startPty(std::string* error) {
    Impl& d = *impl_;
    {
        std::lock_guard lock(d.mutex);
        if (d.ptyMaster >= 0) {
            setError(error, "the pseudo-terminal is already open");
            return false;
        }
    }
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        setError(error, std::string("pseudo-terminal: ") + std::strerror(errno));
        if (master >= 0)
            ::close(master);
        return false;
    }
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0) {
        setError(error, std::string("ptsname: ") + std::strerror(errno));
        ::close(master);
        return false;
    }
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave < 0 || ::tcgetattr(slave, &tio) != 0) {
        setError(error, std::string("open ") + name + ": " + std::strerror(errno));
        if (slave >= 0)
            ::close(slave);
        ::close(master);
        return false;
    }
    // Raw: the bytes of a frame (CR, LF, 0x12...) must pass untouched in both directions.
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    // The thread reads and writes this end, and a call that blocked would hold up every
    // connection.
    setNonBlocking(master);
    {
        std::lock_guard lock(d.mutex);
        d.ptyMaster = master;
        d.ptySlave = slave;
        d.ptyPath = name;
    }
    if (!d.ensureThread(error)) {
        std::lock_guard lock(d.mutex);
        closeFd(d.ptyMaster);
        closeFd(d.ptySlave);
        d.ptyPath.clear();
        return false;
    }
    d.wake();
    return true;
}

// Joins before closing, because the thread uses the descriptors in poll and accept. The mutex is
// taken only after the join: the thread needs it to finish, so holding it here would deadlock. A
// second call, such as the destructor's, finds no thread and only -1 descriptors.
void Simulator::stop() {
    Impl& d = *impl_;
    if (d.thread.joinable()) {
        d.stopping = true;
        d.wake();
        d.thread.join();
    }
    std::lock_guard lock(d.mutex);
    closeFd(d.listenFd);
    closeFd(d.ptyMaster);
    closeFd(d.ptySlave);
    closeFd(d.wakeFd);
    d.clients.clear(); // closed by the thread on its way out
    // closeFd(ptyMaster) has closed this same descriptor, so it must not be closed again.
    d.pty.fd = -1;
}

std::uint16_t Simulator::port() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->port;
}

std::string Simulator::ptyPath() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->ptyPath;
}

bool Simulator::running() const {
    return impl_->thread.joinable() && !impl_->stopping;
}

// Appends to an existing file; events logged earlier are not written to it afterwards. close() on
// a stream that is not open sets its fail bit, which clear() removes.
bool Simulator::setLogFile(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    impl_->logFile.close();
    impl_->logFile.clear();
    impl_->logFile.open(path, std::ios::app);
    return impl_->logFile.is_open();
}

// A copy of what is still held: after trimming only the newest bytes, while receivedCount() goes
// on counting all of them.
std::vector<std::uint8_t> Simulator::received() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->received.begin(), impl_->received.end()};
}

std::uint64_t Simulator::receivedCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->receivedTotal;
}

std::vector<Event> Simulator::events() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->log.begin(), impl_->log.end()};
}

std::size_t Simulator::peakHeldBytes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peakHeldBytes;
}

std::uint64_t Simulator::eventCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->droppedEvents + impl_->log.size();
}

// New log limits are applied at once, so lowering them drops the oldest entries during this call.
void Simulator::setLimits(const Limits& limits) {
    std::lock_guard lock(impl_->mutex);
    impl_->logLimitEvents = limits.logEvents;
    impl_->logLimitBytes = limits.logBytes;
    impl_->receivedLimit = limits.receivedBytes;
    impl_->idleTimeoutMs = limits.idleTimeoutMs;
    impl_->trimLocked();
}

Simulator::Limits Simulator::limits() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->logLimitEvents, impl_->logLimitBytes, impl_->receivedLimit, impl_->idleTimeoutMs};
}

// Searches only what the log still holds; errors among dropped entries are not found.
std::vector<Event> Simulator::errors() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<Event> out;
    for (const auto& e : impl_->log)
        if (e.error)
            out.push_back(e);
    return out;
}

std::vector<Event> Simulator::jobs() const {
    return eventsOf(EventKind::Job);
}

std::vector<Event> Simulator::eventsOf(EventKind kind) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<Event> out;
    for (const auto& e : impl_->log)
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

// Also sets the totals to zero, so counts passed to waitForEvents() and waitForReceived() start
// from here. The connection counters stay as they are.
void Simulator::clearLog() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
    impl_->logBytes = 0;
    impl_->droppedEvents = 0;
    impl_->received.clear();
    impl_->receivedTotal = 0;
}

// `count` is a total since the start or the last clearLog(), not a number of new events. Dropped
// entries count, so trimming cannot make the wait fail.
bool Simulator::waitForEvents(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->droppedEvents + impl_->log.size() >= count; });
}

bool Simulator::waitForReceived(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->receivedTotal >= count; });
}

// Counts a pseudo-terminal hang-up as well, unlike the count waitUntilServed() uses.
bool Simulator::waitForDisconnects(int count, int timeoutMs) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->disconnects >= count; });
}

bool Simulator::waitUntilServed(int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(impl_->mutex);
    for (;;) {
        // A client that connected, wrote and left may still wait in the backlog: the listening
        // socket then polls readable. Nothing notifies when one arrives, hence the short waits.
        bool waiting = false;
        if (impl_->listenFd >= 0) {
            // A timeout of 0 only asks and does not wait. The mutex is held meanwhile, and the
            // thread accepts under the same mutex, so a client is seen either in the backlog or in
            // `accepted`.
            pollfd pending{impl_->listenFd, POLLIN, 0};
            waiting = ::poll(&pending, 1, 0) > 0 && (pending.revents & POLLIN) != 0;
        }
        if (!waiting && impl_->clientsEnded >= impl_->accepted)
            return true;
        // Checked after the test above, so a timeout of 0 still gets one look.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Gives up the mutex while waiting, without which the thread could not accept or finish a
        // client.
        impl_->changed.wait_for(lock, std::chrono::milliseconds(5));
    }
}

int Simulator::connectionsAccepted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

PrinterState Simulator::state() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state;
}

// The defaults are not touched, so a later reset still goes back to the original profile.
void Simulator::setState(const PrinterState& state) {
    std::lock_guard lock(impl_->mutex);
    impl_->state = state;
}

// Brings back the whole state, serial number and status included, unlike the printer's own factory
// reset, which restores only values, keys and block.
void Simulator::restoreDefaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->state = impl_->defaults;
}

std::optional<std::string> Simulator::value(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->state.values.find(key);
    if (it == impl_->state.values.end())
        return std::nullopt;
    return it->second;
}

void Simulator::setValue(const std::string& key, const std::string& value) {
    std::lock_guard lock(impl_->mutex);
    impl_->state.values[key] = value;
}

void Simulator::eraseValue(const std::string& key) {
    std::lock_guard lock(impl_->mutex);
    impl_->state.values.erase(key);
}

std::optional<std::vector<std::uint8_t>> Simulator::keyValue(std::uint16_t number) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->state.keys.find(number);
    if (it == impl_->state.keys.end())
        return std::nullopt;
    return it->second;
}

// Takes any size, whereas a setkey command must match the size of a key already held.
void Simulator::setKeyValue(std::uint16_t number, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->state.keys[number] = std::move(bytes);
}

std::array<std::uint8_t, 256> Simulator::block() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state.block;
}

// Stored without a check. The marker and sum need not be right, since blockReply writes both anew
// into each reply.
void Simulator::setBlock(const std::array<std::uint8_t, 256>& block) {
    std::lock_guard lock(impl_->mutex);
    impl_->state.block = block;
}

std::array<std::uint8_t, 20> Simulator::status() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state.status;
}

void Simulator::setStatus(const std::array<std::uint8_t, 20>& status) {
    std::lock_guard lock(impl_->mutex);
    impl_->state.status = status;
}

void Simulator::setVersionBytes(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->state.versionBytes = std::move(bytes);
}

void Simulator::setJourneyBytes(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->state.journeyBytes = std::move(bytes);
}

void Simulator::setLanguage(int language) {
    std::lock_guard lock(impl_->mutex);
    impl_->state.language = language;
}

void Simulator::setSerialNumber(const std::string& serial) {
    std::lock_guard lock(impl_->mutex);
    impl_->state.serialNumber = serial;
}

Faults Simulator::faults() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->faults;
}

// Replies already queued keep their bytes and due times. The two close limits are read on each
// use, so a change affects open connections too.
void Simulator::setFaults(const Faults& faults) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults = faults;
}

} // namespace vorn::sim
