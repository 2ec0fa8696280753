#pragma once

// The library's result codes, as the library's own code names them. They
// are the values of enum MorvaneResult in the public header.
namespace morvane {

inline constexpr int kOk = 0;
inline constexpr int kFailed = -1;
inline constexpr int kNotSupportedOld = -2;
inline constexpr int kPortFailed = -3;
inline constexpr int kNoReader = -4;
inline constexpr int kPortAlreadyOpen = -5;
inline constexpr int kTimeout = -6;
inline constexpr int kNotSupported = -7;
inline constexpr int kOverflow = -8;
inline constexpr int kInvalidArgument = -9;
inline constexpr int kSystemError = -10;
inline constexpr int kPaperOut = -11;
inline constexpr int kCoverOpen = -12;
inline constexpr int kFrameFailed = -20;
inline constexpr int kFrameError = -21;

}  // namespace morvane
