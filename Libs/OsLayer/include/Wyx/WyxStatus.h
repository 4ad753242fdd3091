/*
 * Gives the layer's functions one set of 32-bit results that can be tested against zero. Failure
 * codes have the top bit set, so a function returning int yields a negative number: 0xC0090111
 * becomes -1073151727 in WyxThread::SuspendThread. Test for non-zero, or compare with a named code
 * after casting to the same type. The values have gaps, so they cannot index a table.
 */
#pragma once
// Status codes of the Wyx layer: 0 for success, 0xC009xxxx for failure.
#include <cstdint>

constexpr std::uint32_t WYX_ERR_NO_ERROR = 0;
constexpr std::uint32_t WYX_ERR_IO = 0xC0090003;
constexpr std::uint32_t WYX_ERR_OPERATION_FAILED = 0xC0090004;
constexpr std::uint32_t WYX_ERR_EINVAL = 0xC0090101;
constexpr std::uint32_t WYX_ERR_BAD_SIZE = 0xC0090102;
constexpr std::uint32_t WYX_ERR_TOO_SMALL = 0xC0090103;
constexpr std::uint32_t WYX_ERR_OVERFLOW = 0xC0090105;
constexpr std::uint32_t WYX_ERR_NOT_FOUND = 0xC0090109;
constexpr std::uint32_t WYX_ERR_FULL = 0xC009010B;
constexpr std::uint32_t WYX_ERR_EMPTY = 0xC009010C;
constexpr std::uint32_t WYX_ERR_NOT_SUPPORTED = 0xC0090111;
constexpr std::uint32_t WYX_ERR_WRONG_MODE = 0xC0090118;
constexpr std::uint32_t WYX_ERR_BAD_STATE = 0xC0090121;
constexpr std::uint32_t WYX_ERR_SOCKET = 0xC0090152;
constexpr std::uint32_t WYX_ERR_OPEN = 0xC0090154;
constexpr std::uint32_t WYX_ERR_TIMEOUT = 0xC0090201;
constexpr std::uint32_t WYX_ERR_TOO_BIG = 0xC0090205;
constexpr std::uint32_t WYX_ERR_BAD_HEADER = 0xC0090214;
constexpr std::uint32_t WYX_ERR_CREATE = 0xC0090216;
constexpr std::uint32_t WYX_ERR_READ = 0xC0090217;
constexpr std::uint32_t WYX_ERR_WRITE = 0xC0090218;
constexpr std::uint32_t WYX_ERR_CONNECT = 0xC0090223;
constexpr std::uint32_t WYX_ERR_PURGE = 0xC0090224;
