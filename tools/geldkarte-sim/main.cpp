// geldkarte-sim: a virtual chip card behind vsmartcard's virtual reader (vpcd).
//
// It connects to vpcd on localhost, which makes pcscd see a card in that reader
// slot, and answers the commands that arrive from a card profile. Closing the
// connection is pulling the card out.
//
//   geldkarte-sim --profile FILE [--port N] [--host ADDR] [--log FILE]
//                 [--drop-after N] [--out] [--delay MS] [--silent-after N]
//
//   --port N        vpcd slot port (vpcd's default is 35963)
//   --log FILE      every command received, in hex, one per line
//   --drop-after N  pull the card out right after answering N commands
//                   (0: at the first command, unanswered); only once
//   --out           start with the card out of the reader
//   --delay MS      answer every command MS milliseconds late, as a slow
//                   contact reader does
//   --silent-after N  answer N commands, then take every further one and
//                   never answer it, with the card left in: a card that has
//                   stopped answering in the middle of a read
//
// Signals: SIGUSR1 pulls the card out, SIGUSR2 puts it back in, SIGTERM ends.

#include "SimCard.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>
#include <string>

namespace {

// vpcd's control messages: a single byte instead of an APDU.
constexpr uint8_t kPowerOff = 0;
constexpr uint8_t kPowerOn = 1;
constexpr uint8_t kReset = 2;
constexpr uint8_t kGetAtr = 4;

volatile sig_atomic_t g_pull = 0;
volatile sig_atomic_t g_insert = 0;
volatile sig_atomic_t g_stop = 0;

void onSignal(int sig)
{
    if (sig == SIGUSR1)
        g_pull = 1;
    else if (sig == SIGUSR2)
        g_insert = 1;
    else
        g_stop = 1;
}

struct Options {
    std::string profile;
    std::string host = "127.0.0.1";
    int port = 35963;
    std::string log;
    long dropAfter = -1;
    bool startOut = false;
    int delayMs = 0;
    long silentAfter = -1;
    bool logTimes = false;  // each logged command after the moment it came (CLOCK_MONOTONIC, ms)
};

[[noreturn]] void usage(const char* msg)
{
    std::cerr << "geldkarte-sim: " << msg << "\n"
              << "usage: geldkarte-sim --profile FILE [--port N] [--host ADDR] [--log FILE] "
                 "[--drop-after N] [--out] [--delay MS] [--silent-after N] [--log-times]\n";
    std::exit(2);
}

Options parseArgs(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(("missing value for " + a).c_str());
            return argv[++i];
        };
        if (a == "--profile")
            o.profile = value();
        else if (a == "--port")
            o.port = std::stoi(value());
        else if (a == "--host")
            o.host = value();
        else if (a == "--log")
            o.log = value();
        else if (a == "--drop-after")
            o.dropAfter = std::stol(value());
        else if (a == "--out")
            o.startOut = true;
        else if (a == "--delay")
            o.delayMs = std::stoi(value());
        else if (a == "--silent-after")
            o.silentAfter = std::stol(value());
        else if (a == "--log-times")
            o.logTimes = true;
        else
            usage(("unknown option " + a).c_str());
    }
    if (o.profile.empty())
        usage("--profile is required");
    return o;
}

// vpcd writes the length and the payload of a message in two writes: without
// NODELAY and QUICKACK every exchange waits for a delayed acknowledgement.
void tuneSocket(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

int connectTo(const Options& o)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(o.port));
    if (inet_pton(AF_INET, o.host.c_str(), &addr.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    tuneSocket(fd);
    return fd;
}

// Reads exactly n bytes; false when the peer closed or a signal asks us to act.
bool readFull(int fd, uint8_t* buf, size_t n)
{
    while (n > 0) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        ssize_t r = recv(fd, buf, n, 0);
        if (r < 0 && errno == EINTR) {
            if (g_stop || g_pull)
                return false;
            continue;
        }
        if (r <= 0)
            return false;
        buf += r;
        n -= size_t(r);
    }
    return true;
}

bool sendMessage(int fd, const sim::Bytes& payload)
{
    sim::Bytes msg;
    msg.reserve(payload.size() + 2);
    msg.push_back(uint8_t(payload.size() >> 8));
    msg.push_back(uint8_t(payload.size() & 0xFF));
    msg.insert(msg.end(), payload.begin(), payload.end());
    const uint8_t* p = msg.data();
    size_t n = msg.size();
    while (n > 0) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

class Simulator {
public:
    Simulator(const Options& o, sim::CardProfile profile)
        : opt_(o)
        , card_(std::move(profile))
        , inserted_(!o.startOut)
        , dropAfter_(o.dropAfter)
        , silentAfter_(o.silentAfter)
    {
        if (!o.log.empty()) {
            log_ = std::fopen(o.log.c_str(), "a");
            if (!log_)
                throw std::runtime_error("cannot open log " + o.log);
        }
    }

    ~Simulator()
    {
        pull();
        if (log_)
            std::fclose(log_);
    }

    int run()
    {
        while (!g_stop) {
            takeSignals();
            if (!inserted_ || fd_ < 0) {
                if (inserted_)
                    fd_ = connectTo(opt_);
                if (fd_ < 0)
                    usleep(50 * 1000);  // vpcd not listening yet, or card out
                continue;
            }
            pollfd pfd{fd_, POLLIN, 0};
            int r = poll(&pfd, 1, 200);
            if (r <= 0)
                continue;  // time-out or a signal: look at the flags again
            if (!serveOne())
                pull();  // vpcd went away; reconnect while the card counts as inserted
        }
        return 0;
    }

private:
    void takeSignals()
    {
        if (g_pull) {
            g_pull = 0;
            inserted_ = false;
            pull();
        }
        if (g_insert) {
            g_insert = 0;
            inserted_ = true;
        }
    }

    void pull()
    {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        card_.reset();
    }

    // One message from vpcd; false when the connection is gone.
    bool serveOne()
    {
        uint8_t head[2];
        if (!readFull(fd_, head, 2))
            return false;
        size_t len = size_t(head[0] << 8 | head[1]);
        sim::Bytes msg(len);
        if (len > 0 && !readFull(fd_, msg.data(), len))
            return false;
        if (len == 1)
            return control(msg[0]);
        logCommand(msg);
        if (silentAfter_ == 0)
            return true;  // taken, never answered
        if (silentAfter_ > 0)
            --silentAfter_;
        if (opt_.delayMs > 0)
            usleep(useconds_t(opt_.delayMs) * 1000);
        if (dropAfter_ == 0) {
            pullOut();
            return true;
        }
        if (!sendMessage(fd_, card_.process(msg)))
            return false;
        if (dropAfter_ > 0 && --dropAfter_ == 0)
            pullOut();
        return true;
    }

    bool control(uint8_t code)
    {
        switch (code) {
        case kPowerOff:
        case kPowerOn:
        case kReset:
            card_.reset();
            return true;
        case kGetAtr:
            return sendMessage(fd_, card_.atr());
        default:
            return true;  // unknown control: vpcd expects no answer
        }
    }

    void pullOut()
    {
        dropAfter_ = -1;  // only once: the next insertion reads normally
        inserted_ = false;
        pull();
    }

    void logCommand(const sim::Bytes& apdu)
    {
        if (!log_)
            return;
        if (opt_.logTimes) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(log_, "%.3f ", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
        }
        std::fprintf(log_, "%s\n", sim::toHex(apdu).c_str());
        std::fflush(log_);
    }

    Options opt_;
    sim::SimCard card_;
    bool inserted_;
    long dropAfter_;
    long silentAfter_;
    int fd_ = -1;
    FILE* log_ = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    Options opt = parseArgs(argc, argv);
    struct sigaction sa { };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT})
        sigaction(sig, &sa, nullptr);
    try {
        Simulator s(opt, sim::loadProfile(opt.profile));
        return s.run();
    } catch (const std::exception& e) {
        std::cerr << "geldkarte-sim: " << e.what() << "\n";
        return 1;
    }
}
