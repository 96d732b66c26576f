// The line over a Windows handle, on a real loopback TCP connection and on
// an anonymous pipe.
#include "platform/windows/handle_line.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace galeview::platform::windows {
namespace {

using namespace std::chrono_literals;

// Two ends of one loopback TCP connection.
struct SocketPair {
    SOCKET door = INVALID_SOCKET, caller = INVALID_SOCKET;
    SocketPair() {
        WSADATA wsa;
        ::WSAStartup(MAKEWORD(2, 2), &wsa);
        SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof a;
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        caller = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ::connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a);
        door = ::accept(listener, nullptr, nullptr);
        ::closesocket(listener);
    }
    ~SocketPair() {
        if (door != INVALID_SOCKET) ::closesocket(door);
        if (caller != INVALID_SOCKET) ::closesocket(caller);
    }
    HANDLE handle() const { return reinterpret_cast<HANDLE>(door); }
    std::string callerReads(std::size_t n) {
        std::string got;
        char buf[256];
        while (got.size() < n) {
            const int r = ::recv(caller, buf, sizeof buf, 0);
            if (r <= 0) break;
            got.append(buf, static_cast<std::size_t>(r));
        }
        return got;
    }
};

// Waits on the line's wait handle, as the waiter does, then reads what came.
std::string ReadWhenWoken(HandleLine& line, std::size_t n) {
    std::string got;
    for (int i = 0; i < 50 && got.size() < n; ++i) {
        if (!line.charsWaiting()) {
            const int fd = line.pollFd();
            if (fd == -1) break;
            ::WaitForSingleObject(HandleOfFd(fd), 100);
            continue;
        }
        got.push_back(static_cast<char>(line.readChar()));
    }
    return got;
}

TEST(HandleLine, SocketCarriesBothWaysAndWakesItsWaiterThenNoticesTheHangUp) {
    SocketPair pair;
    HandleLine line(pair.handle(), pair.handle(), HandleLine::Kind::kSocket);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 0, 1));
    EXPECT_EQ(irq, line::kFossilSignature);
    EXPECT_FALSE(line.charsWaiting());
    ASSERT_NE(line.pollFd(), -1);
    // Nothing has come: the wait handle is not signalled.
    EXPECT_EQ(::WaitForSingleObject(HandleOfFd(line.pollFd()), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    const std::string typed = std::string("hello\xff\x00", 7);
    ::send(pair.caller, typed.data(), static_cast<int>(typed.size()), 0);
    EXPECT_EQ(ReadWhenWoken(line, typed.size()), typed);

    const std::string big(100000, 'x');  // more than one write's worth of socket buffer
    line.send(big);
    EXPECT_EQ(pair.callerReads(big.size()), big);
    EXPECT_FALSE(line.carrierLost());

    // A close and reopen (the idle reset) keeps the connection.
    line.close();
    ASSERT_TRUE(line.open(1, irq, 0, 0));
    ::send(pair.caller, "k", 1, 0);
    EXPECT_EQ(ReadWhenWoken(line, 1), "k");

    line.armCarrierEvent(true);
    ::closesocket(pair.caller);
    pair.caller = INVALID_SOCKET;
    EXPECT_EQ(ReadWhenWoken(line, 1), "");
    EXPECT_TRUE(line.carrierLost());
    EXPECT_TRUE(line.takeCarrierEvent());
    EXPECT_EQ(line.pollFd(), -1);  // a lost line is not waited on
}

TEST(HandleLine, FlushDropsWhatHasArrived) {
    SocketPair pair;
    HandleLine line(pair.handle(), pair.handle(), HandleLine::Kind::kSocket);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 0, 0));
    ::send(pair.caller, "old", 3, 0);
    ::WaitForSingleObject(HandleOfFd(line.pollFd()), 2000);
    line.flushInput();
    EXPECT_FALSE(line.charsWaiting());
    ::send(pair.caller, "new", 3, 0);
    EXPECT_EQ(ReadWhenWoken(line, 3), "new");
}

TEST(HandleLine, PipeIsReadByAThreadAndItsEndIsCarrierLoss) {
    HANDLE toDoorRead, toDoorWrite, fromDoorRead, fromDoorWrite;
    ASSERT_TRUE(::CreatePipe(&toDoorRead, &toDoorWrite, nullptr, 0));
    ASSERT_TRUE(::CreatePipe(&fromDoorRead, &fromDoorWrite, nullptr, 0));
    {
        HandleLine line(toDoorRead, fromDoorWrite, HandleLine::Kind::kStream);
        std::uint16_t irq = 0;
        ASSERT_TRUE(line.open(1, irq, 0, 0));
        DWORD n = 0;
        ::WriteFile(toDoorWrite, "abc", 3, &n, nullptr);
        EXPECT_EQ(ReadWhenWoken(line, 3), "abc");
        line.send("out");
        char buf[8] = {};
        ::ReadFile(fromDoorRead, buf, 3, &n, nullptr);
        EXPECT_EQ(std::string(buf, n), "out");

        ::WriteFile(toDoorWrite, "z", 1, &n, nullptr);
        ::CloseHandle(toDoorWrite);
        // The byte before the end is still read; then the carrier is gone.
        EXPECT_EQ(ReadWhenWoken(line, 2), "z");
        EXPECT_TRUE(line.carrierLost());
    }
    // The handles were only borrowed.
    DWORD flags = 0;
    EXPECT_TRUE(::GetHandleInformation(toDoorRead, &flags));
    ::CloseHandle(toDoorRead);
    ::CloseHandle(fromDoorRead);
    ::CloseHandle(fromDoorWrite);
}

TEST(HandleLine, InactiveOrUnusableLines) {
    HandleLine none(INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, HandleLine::Kind::kSocket);
    std::uint16_t irq = 0;
    EXPECT_TRUE(none.open(0, irq, 0, 0));  // port 0: inactive, sends nothing
    none.send("x");
    EXPECT_FALSE(none.carrierLost());
    EXPECT_FALSE(none.open(1, irq, 0, 0));  // no handle to be had
}

}  // namespace
}  // namespace galeview::platform::windows
