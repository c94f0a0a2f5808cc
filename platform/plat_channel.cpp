// The channel to the parent's simulated PC: the request and answer records,
// the child's calls and the parent's answers.
#include "platform/plat_channel.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
constexpr u32 CONVENTIONAL_TOP = 0xA0000;  // the end of DOS memory, where the VGA window starts
constexpr u32 DPMI_CALL_REAL_MODE = 0x0301;

enum class Op : u32 { Read = 1, CallRealMode = 2 };

#pragma pack(push, 1)
struct Request {
    Op op;
    u32 linear, bytes;  // Read
    RMREGS rm;          // CallRealMode
};
struct Answer {
    u32 ok;
    RMREGS rm;  // CallRealMode; the bytes read follow a Read's answer
};
#pragma pack(pop)

// The child's end of the channel, as its environment names it; -1 for none.
// Read at each call, so the channel keeps no state of its own.
int channel_fd() {
    const char* named = std::getenv(PLAT_CHANNEL_ENV);
    if (named == nullptr || *named == 0) return -1;
    char* end = nullptr;
    const long fd = std::strtol(named, &end, 10);
    return *end != 0 || fd < 0 || fd > 65535 ? -1 : static_cast<int>(fd);
}

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits until fd is ready for `events`, up to the deadline (no deadline: -1).
bool ready(int fd, short events, long long deadline_ns) {
    for (;;) {
        int timeout = -1;
        if (deadline_ns >= 0) {
            const long long left = deadline_ns - now_ns();
            if (left <= 0) return false;
            timeout = static_cast<int>(left / 1000000 + 1);
        }
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, timeout);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

bool read_all(int fd, void* buf, size_t n, long long deadline_ns) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        if (!ready(fd, POLLIN, deadline_ns)) return false;
        const ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool write_all(int fd, const void* buf, size_t n, long long deadline_ns) {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        if (!ready(fd, POLLOUT, deadline_ns)) return false;
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

bool conventional(u32 linear, u32 bytes) {
    return bytes <= PLAT_CHANNEL_READ_MAX && u64(linear) + bytes <= CONVENTIONAL_TOP;
}

bool ask(int fd, const Request& q, Answer* a) {
    return fd >= 0 && write_all(fd, &q, sizeof q, -1) && read_all(fd, a, sizeof *a, -1);
}

// The far call on this machine, through the record in the transfer buffer.
bool call_real_mode(RMREGS* rm) {
    const u32 at = plat_transfer_buffer();
    std::memcpy(plat_lin(at), rm, sizeof *rm);
    REGS r{};
    r.x.eax = DPMI_CALL_REAL_MODE;
    r.x.edi = at;
    SREGS s{};
    s.ds = s.es = plat_data_selector();
    int386x(0x31, &r, &r, &s);
    std::memcpy(rm, plat_lin(at), sizeof *rm);
    return (r.x.cflag & PLAT_CARRY) == 0;
}
}  // namespace

bool plat_channel_open() { return channel_fd() >= 0; }

bool plat_channel_read(u32 linear, void* out, u32 bytes) {
    if (!conventional(linear, bytes)) return false;
    Request q{};
    q.op = Op::Read;
    q.linear = linear;
    q.bytes = bytes;
    Answer a{};
    const int fd = channel_fd();
    return ask(fd, q, &a) && a.ok == 1 && read_all(fd, out, bytes, -1);
}

bool plat_channel_call_real_mode(RMREGS* rm) {
    Request q{};
    q.op = Op::CallRealMode;
    q.rm = *rm;
    Answer a{};
    if (!ask(channel_fd(), q, &a)) return false;
    *rm = a.rm;
    return a.ok == 1;
}

bool plat_channel_serve(int fd, long long deadline_ns) {
    Request q{};
    if (!read_all(fd, &q, sizeof q, deadline_ns)) return false;
    Answer a{};
    if (q.op == Op::Read) {
        a.ok = conventional(q.linear, q.bytes) ? 1 : 0;
        if (!write_all(fd, &a, sizeof a, deadline_ns)) return false;
        return a.ok == 0 || write_all(fd, plat_lin(q.linear), q.bytes, deadline_ns);
    }
    if (q.op != Op::CallRealMode) return false;
    a.rm = q.rm;
    a.ok = call_real_mode(&a.rm) ? 1 : 0;
    return write_all(fd, &a, sizeof a, deadline_ns);
}
