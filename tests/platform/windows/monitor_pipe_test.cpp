// The monitor's named pipes: offered, listed, opened by this user, frames
// of the monitor's protocol both ways, and gone with the session.
#include "platform/windows/monitor_pipe.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "monitor/monitor_protocol.h"

namespace galeview::platform::windows {
namespace {

std::string TempFolder(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / ("galeview-pipe-test-" + std::to_string(::GetCurrentProcessId())) / name;
    std::filesystem::remove_all(dir);
    return dir.string();
}

// Blocking transfers over an overlapped pipe handle.
bool WriteAll(HANDLE h, const std::string& bytes) {
    Event done;
    OVERLAPPED o{};
    o.hEvent = done.get();
    DWORD n = 0;
    if (!::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &o) && ::GetLastError() != ERROR_IO_PENDING)
        return false;
    return ::GetOverlappedResult(h, &o, &n, TRUE) && n == bytes.size();
}

std::vector<monitor::Message> ReadMessages(HANDLE h, std::size_t want) {
    monitor::Reader reader;
    std::vector<monitor::Message> got;
    while (got.size() < want && !reader.failed()) {
        Event done;
        OVERLAPPED o{};
        o.hEvent = done.get();
        char buf[512];
        DWORD n = 0;
        if (!::ReadFile(h, buf, sizeof buf, nullptr, &o) && ::GetLastError() != ERROR_IO_PENDING) break;
        if (::WaitForSingleObject(done.get(), 5000) != WAIT_OBJECT_0) {
            ::CancelIo(h);
            break;
        }
        if (!::GetOverlappedResult(h, &o, &n, FALSE) || n == 0) break;
        for (auto& m : reader.feed({buf, n})) got.push_back(std::move(m));
    }
    return got;
}

// The one user a pipe's DACL grants, as text; "" unless the DACL holds
// exactly one ACE and it allows.
std::wstring OnlyUserGranted(HANDLE pipe) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return {};
    std::wstring who;
    void* ace = nullptr;
    if (dacl && dacl->AceCount == 1 && ::GetAce(dacl, 0, &ace) &&
        static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
        wchar_t* text = nullptr;
        if (::ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &text)) {
            who = text;
            ::LocalFree(text);
        }
    }
    ::LocalFree(sd);
    return who;
}

TEST(MonitorPipe, OfferedNodeIsListedOpenedAndCarriesFramesBothWays) {
    const std::string folder = TempFolder("door-a");
    PipeListener session;
    ASSERT_EQ(session.listen(folder, 3), "");
    EXPECT_EQ(MarkedNodes(folder), std::vector<int>{3});
    // Named per user: another user's node 3 is another pipe.
    EXPECT_NE(MonitorPipeName(folder, 3).find(L"galeview-" + OwnUserSid() + L"-door-a-"), std::wstring::npos);

    std::string error;
    const HANDLE monitorEnd = ConnectMonitorPipe(folder, 3, error);
    ASSERT_NE(monitorEnd, INVALID_HANDLE_VALUE) << error;
    ASSERT_EQ(::WaitForSingleObject(session.event(), 5000), WAIT_OBJECT_0);
    const HANDLE sessionEnd = session.take();
    ASSERT_NE(sessionEnd, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(PipePeerIsOwnUser(sessionEnd, true));
    EXPECT_TRUE(PipePeerIsOwnUser(monitorEnd, false));
    // Nobody else may open it, whatever the system's default DACL is. (Wine
    // keeps the DACL but lets any process open the pipe, and runs every
    // process as one user: the refusal itself cannot be shown here.)
    EXPECT_EQ(OnlyUserGranted(sessionEnd), OwnUserSid());

    // A screen row out, a key in.
    monitor::RowCells row{2, 5, {screen::Cell{'H', 0x1e}, screen::Cell{'i', 0x07}}};
    ASSERT_TRUE(WriteAll(sessionEnd, monitor::Encode(monitor::Type::kRow, monitor::EncodeRow(row))));
    auto out = ReadMessages(monitorEnd, 1);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].type, monitor::Type::kRow);
    const auto decoded = monitor::DecodeRow(out[0].payload);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->row, 2);
    EXPECT_EQ(decoded->col, 5);
    ASSERT_EQ(decoded->cells.size(), 2u);
    EXPECT_EQ(decoded->cells[1], (screen::Cell{'i', 0x07}));
    ASSERT_TRUE(WriteAll(monitorEnd, monitor::Encode(monitor::Type::kKey, "q")));
    auto in = ReadMessages(sessionEnd, 1);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].type, monitor::Type::kKey);
    EXPECT_EQ(monitor::DecodeKey(in[0].payload), std::optional<std::string>("q"));

    // A second monitor is served by the instance that waits meanwhile.
    const HANDLE second = ConnectMonitorPipe(folder, 3, error);
    ASSERT_NE(second, INVALID_HANDLE_VALUE) << error;
    ASSERT_EQ(::WaitForSingleObject(session.event(), 5000), WAIT_OBJECT_0);
    const HANDLE secondEnd = session.take();
    EXPECT_NE(secondEnd, INVALID_HANDLE_VALUE);
    ::CloseHandle(second);
    ::CloseHandle(secondEnd);
    ::CloseHandle(monitorEnd);
    ::CloseHandle(sessionEnd);

    session.close();
    EXPECT_TRUE(MarkedNodes(folder).empty());
    EXPECT_EQ(ConnectMonitorPipe(folder, 3, error), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, "no session runs on node 3");
}

TEST(MonitorPipe, NodeNamesAreKeptApartAndNotTakenTwice) {
    const std::string a = TempFolder("door-a"), b = TempFolder("door-b");
    PipeListener first, again, otherDoor, otherNode;
    ASSERT_EQ(first.listen(a, 1), "");
    EXPECT_EQ(again.listen(a, 1), "another session already offers node 1 on " +
                                      std::filesystem::path(MonitorPipeName(a, 1)).string());
    // The first session's marker stays.
    EXPECT_EQ(MarkedNodes(a), std::vector<int>{1});
    EXPECT_EQ(otherDoor.listen(b, 1), "");
    EXPECT_EQ(otherNode.listen(a, 2), "");
    EXPECT_EQ(MarkedNodes(a), (std::vector<int>{1, 2}));
    EXPECT_NE(MonitorPipeName(a, 1), MonitorPipeName(b, 1));
}

TEST(MonitorPipe, MarkerOfAGoneSessionOpensNothing) {
    const std::string folder = TempFolder("door-gone");
    std::filesystem::create_directories(folder);
    std::ofstream(std::filesystem::path(MonitorMarkerPath(folder, 7)));
    std::ofstream(std::filesystem::path(folder) / "node.pipe");
    std::ofstream(std::filesystem::path(folder) / "node12x.pipe");
    EXPECT_EQ(MarkedNodes(folder), std::vector<int>{7});
    std::string error;
    EXPECT_EQ(ConnectMonitorPipe(folder, 7, error), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, "no session runs on node 7");
}

}  // namespace
}  // namespace galeview::platform::windows
