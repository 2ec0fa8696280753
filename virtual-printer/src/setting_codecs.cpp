/*
 * Converts interface setting values between the form a host reads and the printer's wire form,
 * picking the conversion from the setting key: address, port, DHCP, bit, digit or plain text.
 * Encode builds reply text; Decode checks and converts what a set command sent and returns false
 * when it cannot take the value. Hex and the two parsers are the shared helpers. Option flags map
 * to single characters, with the Discoverable flag inverted.
 */
#include "setting_codecs.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace morvane::virtualprinter {
namespace {

// Each value is cut to its low byte and written as two uppercase hex digits, so {35, 9100} gives
// "238C".
std::string Hex(std::initializer_list<int> bytes) {
    std::string text;
    char pair[3];
    for (const int b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b & 0xFF);
        text += pair;
    }
    return text;
}

bool ParseDecimal(std::string_view text, int low, int high, int& value) {
    // Six digits at most keep the sum far from overflow; value is changed even when false is
    // returned.
    if (text.empty() || text.size() > 6) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

// Only uppercase digits are accepted, so "c0" fails; empty text gives no bytes and true.
bool ParseHex(std::string_view text, std::vector<int>& bytes) {
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int byte = 0;
        for (std::size_t j = i; j < i + 2; ++j) {
            const char c = text[j];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            byte = byte * 16 + digit;
        }
        bytes.push_back(byte);
    }
    return true;
}

}  // namespace

// Suffix matching lets the WiFi and LAN keys share the address and port forms; any unmatched key
// is plain text.
Form FormOf(const std::string& key) {
    if (key.ends_with("IPAddress") || key.ends_with("SubnetMask") || key.ends_with("DefaultGateway"))
        return Form::kAddress;
    if (key.ends_with("LocalPort")) return Form::kPort;
    if (key == "WiFi:EnableDHCP") return Form::kDhcp;
    if (key == "WiFi:NetworkMode" || key == "WiFi:PowerManagement") return Form::kBit;
    if (key == "WiFi:IBSSChannel" || key == "WiFi:RegionalDomain") return Form::kDigit;
    return Form::kText;
}

std::string Encode(Form form, const std::string& value) {
    switch (form) {
        case Form::kAddress: {
            int parts[4] = {};
            if (std::sscanf(value.c_str(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]) != 4) return {};
            return Hex({parts[0], parts[1], parts[2], parts[3]});
        }
        case Form::kPort: {
            const int port = std::atoi(value.c_str());
            // High byte then low byte: 9100 is 0x238C, so "238C".
            return Hex({port >> 8, port});
        }
        case Form::kDhcp:
            // Any value other than "1" goes out as "F".
            return value == "1" ? "D" : "F";
        case Form::kDigit: {
            // The low four bits become one uppercase hex digit, so "12" gives "C".
            const int digit = std::atoi(value.c_str()) & 0x0F;
            return std::string(1, "0123456789ABCDEF"[digit]);
        }
        case Form::kBit:
        case Form::kText:
            break;
    }
    return value;
}

bool Decode(Form form, std::string_view sent, std::string& value) {
    std::vector<int> bytes;
    int number = 0;
    switch (form) {
        case Form::kAddress:
            if (sent.empty()) {
                value.clear();
                return true;
            }
            // An empty value clears the address; otherwise exactly eight hex digits make four
            // bytes.
            if (sent.size() != 8 || !ParseHex(sent, bytes)) return false;
            value = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
                    std::to_string(bytes[3]);
            return true;
        case Form::kPort:
            if (sent.size() != 4 || !ParseHex(sent, bytes)) return false;
            // "238C" gives 0x23 << 8 | 0x8C = 9100.
            value = std::to_string(bytes[0] << 8 | bytes[1]);
            return true;
        case Form::kDhcp:
            if (sent != "D" && sent != "F") return false;
            value = sent == "D" ? "1" : "0";
            return true;
        case Form::kBit:
            // Only the low bit of the first character counts: '1' and '3' give "1", an empty value
            // gives "0".
            value = !sent.empty() && (sent[0] & 1) ? "1" : "0";
            return true;
        case Form::kDigit:
            // The digit is read as decimal 0 to 15, so "12" is taken.
            if (!ParseDecimal(sent, 0, 15, number)) return false;
            value = std::to_string(number);
            return true;
        case Form::kText:
            break;
    }
    // Text and bit values that reach here pass through unchanged.
    value = sent;
    return true;
}

// Discoverable is kept inverted on the line: '1' there means hidden.
char WireOption(const std::string& key, const std::string& value) {
    if (key == "Bluetooth:Discoverable") return value == "1" ? '0' : '1';
    // Other flags send their first character, or '0' when empty.
    return value.empty() ? '0' : value[0];
}
std::string OptionValue(const std::string& key, char wire) {
    if (key == "Bluetooth:Discoverable") return wire == '0' ? "1" : "0";
    return std::string(1, wire);
}

}  // namespace morvane::virtualprinter
