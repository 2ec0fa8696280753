/*
 * Checks that ResultForErrno gives kOverflow only for ENOMEM and ENOBUFS, and hands back the
 * fallback code it was passed for every other errno tried, zero included, whichever fallback that
 * is.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "transport/result_codes.h"
#include "transport/system_error.h"

namespace morvane::test {
namespace {

TEST(ResultForErrno, OnlyMemoryHasACodeOfItsOwn) {
    EXPECT_EQ(transport::ResultForErrno(ENOMEM, kSystemError), kOverflow);
    EXPECT_EQ(transport::ResultForErrno(ENOBUFS, kPortFailed), kOverflow);
    for (const int error : {0, EIO, ENXIO, EBUSY, ENOENT, EACCES, ETIMEDOUT}) {
        EXPECT_EQ(transport::ResultForErrno(error, kSystemError), kSystemError) << error;
        EXPECT_EQ(transport::ResultForErrno(error, kPortFailed), kPortFailed) << error;
    }
}

}  // namespace
}  // namespace morvane::test
