// The printer address parser: any bytes give an address or a refusal, and
// an address accepted is one the opens can use as it stands.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transport/address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    using morvane::transport::LineAddress;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto address = morvane::transport::ParseLineAddress(text);
    if (!address) return 0;
    switch (address->kind) {
        case LineAddress::Kind::kPort:
            if (address->number < 1 || address->number > morvane::transport::kHighestPortNumber) std::abort();
            break;
        case LineAddress::Kind::kDevice:
            if (address->text != text || address->text.size() > morvane::transport::kLongestDevicePath) std::abort();
            if (address->text.find('\0') != std::string_view::npos) std::abort();
            break;
        case LineAddress::Kind::kTcp:
            if (address->number < 1 || address->number > 65535 || address->text.empty()) std::abort();
            if (address->text.find_first_of("/@ \0", 0, 4) != std::string_view::npos) std::abort();
            break;
    }
    return 0;
}
