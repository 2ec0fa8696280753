/*
 * Reads the library's setting table once into SettingKey records and checks values typed for a
 * setting against that setting's form. ReadSettingKeys asks the library for the count, then for
 * each index its name, flags, form and range. SettingKeys keeps the result in a function-local
 * static, so the library is queried only on the first call. FindSettingKey searches that cached
 * list, and NormalisedValue applies the length and control-byte limits shared by every form before
 * the check of the key's own form.
 */
#include "setting_keys.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>

#include "tarvPPMorvane.h"

namespace morvane::cli {
namespace {

using F = ValueForm;

// The library's form codes in the tool's terms; text for a code this tool
// does not know (a newer library's), which refuses nothing.
ValueForm FormOf(int32_t code) {
    switch (code) {
        case MORVANE_SETTING_FORM_CHARACTER:
            return F::kCharacter;
        case MORVANE_SETTING_FORM_ON_OFF:
            return F::kOnOff;
        case MORVANE_SETTING_FORM_NUMBER:
            return F::kNumber;
        case MORVANE_SETTING_FORM_ADDRESS:
            return F::kAddress;
        case MORVANE_SETTING_FORM_CLOCK:
            return F::kClock;
        default:
            return F::kText;
    }
}

std::vector<SettingKey> ReadSettingKeys() {
    std::vector<SettingKey> keys;
    // A count of zero or below leaves the list empty.
    const int32_t count = quil_GetSettingCount();
    for (int32_t index = 0; index < count; ++index) {
        char name[MORVANE_SETTING_KEY_SIZE] = {};
        int32_t flags = 0;
        int32_t minimum = 0;
        int32_t maximum = 0;
        // An index whose key cannot be read is skipped, so a key's position in the list need not
        // equal its library index.
        if (quil_GetSettingKey(index, name, sizeof name, &flags) < 0) continue;
        SettingKey key;
        key.name = name;
        // The library fills minimum and maximum alongside the form code; only the number form's
        // check reads them later.
        key.form = FormOf(quil_GetSettingForm(index, &minimum, &maximum));
        key.minimum = minimum;
        key.maximum = maximum;
        key.readOnly = (flags & MORVANE_SETTING_READ_ONLY) != 0;
        key.secret = (flags & MORVANE_SETTING_SECRET) != 0;
        key.live = (flags & MORVANE_SETTING_LIVE) != 0;
        key.deviceSpecific = (flags & MORVANE_SETTING_DEVICE_SPECIFIC) != 0;
        keys.push_back(std::move(key));
    }
    return keys;
}

bool SameName(std::string_view a, std::string_view b) {
    // Sizes are compared first so std::equal never reads past b; casting to unsigned char keeps
    // tolower defined for bytes from 0x80 up.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

const std::vector<SettingKey>& SettingKeys() {
    // Initialised once, thread-safely, on the first call; later changes in the library's table are
    // never seen.
    static const std::vector<SettingKey> keys = ReadSettingKeys();
    return keys;
}

std::string_view FormName(ValueForm form) {
    switch (form) {
        case F::kText:
            break;
        case F::kCharacter:
            return "character";
        case F::kOnOff:
            return "on/off";
        case F::kNumber:
            return "number";
        case F::kAddress:
            return "address";
        case F::kClock:
            return "clock";
    }
    // kText breaks out of the switch to reach this return.
    return "text";
}

const SettingKey* FindSettingKey(std::string_view name) {
    for (const SettingKey& key : SettingKeys())
        if (SameName(key.name, name)) return &key;
    return nullptr;
}

std::optional<std::string> NormalisedValue(const SettingKey& key, const std::string& value, std::string& reason) {
    constexpr std::size_t kLongest = 199;  // what the printer's table keeps
    // A value of 199 bytes passes; 200 is refused.
    if (value.size() > kLongest) {
        reason = "longer than 199 characters";
        return std::nullopt;
    }
    // The printer's commands mark their items with control bytes: a value
    // holding one cannot be sent (bytes from 0x80 up, such as UTF-8, can).
    for (const char c : value) {
        // This runs before the form switch, so even a text value is refused for a tab or line
        // feed.
        if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            // A tab, for example, is reported as 0x09.
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c));
            reason = std::string("holds the control character ") + code + ", which the printer's command cannot carry";
            return std::nullopt;
        }
    }
    switch (key.form) {
        case F::kText:
            return value;
        case F::kCharacter:
            // The length is counted in bytes, so a multi-byte UTF-8 character is refused.
            if (value.size() == 1) return value;
            reason = "must be one character";
            return std::nullopt;
        case F::kOnOff: {
            const std::string word = Lower(value);
            // Words are lowercased first, so "ON" or "True" pass; the answer is always "1" or "0".
            if (word == "1" || word == "on" || word == "yes" || word == "true") return "1";
            if (word == "0" || word == "off" || word == "no" || word == "false") return "0";
            reason = "must be on or off (1 or 0)";
            return std::nullopt;
        }
        case F::kNumber: {
            // Nine digits at most keeps stol within long, and no sign is accepted; leading zeros
            // pass and to_string drops them, so "007" becomes "7".
            static const std::regex kDecimal("[0-9]{1,9}");
            if (std::regex_match(value, kDecimal)) {
                const long number = std::stol(value);
                if (number >= key.minimum && number <= key.maximum) return std::to_string(number);
            }
            reason =
                "must be a whole number from " + std::to_string(key.minimum) + " to " + std::to_string(key.maximum);
            return std::nullopt;
        }
        case F::kAddress: {
            static const std::regex kDotted("([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})");
            std::smatch parts;
            // An empty address is accepted before the pattern is tried.
            if (value.empty()) return value;
            if (std::regex_match(value, parts, kDotted)) {
                bool inRange = true;
                for (std::size_t i = 1; i <= 4; ++i) inRange = inRange && std::stoi(parts[i].str()) <= 255;
                if (inRange) return value;
            }
            reason = "must be a dotted address such as 192.168.1.10 (or empty)";
            return std::nullopt;
        }
        case F::kClock: {
            static const std::regex kClockPattern("([0-9]{4})/([0-9]{2})/([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})");
            std::smatch parts;
            if (std::regex_match(value, parts, kClockPattern)) {
                const auto at = [&](std::size_t i) { return std::stoi(parts[i].str()); };
                // The year is not range-checked, and the day is checked only against 31, whatever
                // the month.
                if (at(2) >= 1 && at(2) <= 12 && at(3) >= 1 && at(3) <= 31 && at(4) <= 23 && at(5) <= 59 && at(6) <= 59)
                    return value;
            }
            reason = "must be a date and time as YYYY/MM/DD hh:mm:ss";
            return std::nullopt;
        }
    }
    // Reached only for a form outside the enumerators; reason is left unchanged.
    return std::nullopt;
}

}  // namespace morvane::cli
