#include <windows.h>

#include <gtest/gtest.h>

#include "transport/result_codes.h"
#include "transport/serial_win32.h"
#include "transport/system_error.h"

namespace morvane::test {
namespace {

using transport::ResultForErrno;

// Windows error values are not errno values: ERROR_INVALID_ACCESS is 12,
// the number of ENOMEM, and must not read as "out of memory".
TEST(ResultForErrno, OnlyMemoryHasACodeOfItsOwnAmongWindowsErrors) {
    for (const DWORD error : {ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY, ERROR_NO_SYSTEM_RESOURCES}) {
        EXPECT_EQ(ResultForErrno(static_cast<int>(error), kSystemError), kOverflow) << error;
        EXPECT_EQ(ResultForErrno(static_cast<int>(error), kPortFailed), kOverflow) << error;
    }
    for (const DWORD error : {DWORD{0}, DWORD{ERROR_INVALID_ACCESS}, DWORD{ERROR_FILE_NOT_FOUND},
                              DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_NOT_SUPPORTED}, DWORD{ERROR_GEN_FAILURE},
                              DWORD{ERROR_OPERATION_ABORTED}, DWORD{ERROR_SEM_TIMEOUT}}) {
        EXPECT_EQ(ResultForErrno(static_cast<int>(error), kSystemError), kSystemError) << error;
        EXPECT_EQ(ResultForErrno(static_cast<int>(error), kPortFailed), kPortFailed) << error;
    }
}

// Without an open port every operation fails and says why; nothing is
// handed to the system with an invalid handle.
TEST(Win32SerialBackend, EveryOperationOfAClosedPortFails) {
    transport::Win32SerialBackend port;
    transport::LineState line;
    transport::TimeLimits limits;
    std::uint8_t byte = 0;
    int count = -1;
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.GetLineState(line));
    EXPECT_FALSE(port.SetLineState(line));
    EXPECT_FALSE(port.GetTimeLimits(limits));
    EXPECT_FALSE(port.SetTimeLimits(limits));
    EXPECT_FALSE(port.Read(&byte, 1, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(port.Write(&byte, 1, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(port.Drain());
    EXPECT_FALSE(port.PurgeInput());
    EXPECT_FALSE(port.InputQueue(count));
    EXPECT_EQ(port.LastError(), static_cast<int>(ERROR_INVALID_HANDLE));
}

TEST(Win32SerialBackend, NamesThatAreNoPortFailToOpen) {
    transport::Win32SerialBackend port;
    EXPECT_FALSE(port.Open(nullptr));
    EXPECT_FALSE(port.Open(""));
    EXPECT_FALSE(port.Open("COM\xE9"));
    EXPECT_EQ(port.LastError(), static_cast<int>(ERROR_INVALID_NAME));
    // A port number no prefix maps.
    EXPECT_FALSE(port.Open("\\\\.\\COM250"));
    EXPECT_NE(port.LastError(), 0);
    EXPECT_FALSE(port.IsOpen());
}

}  // namespace
}  // namespace morvane::test
