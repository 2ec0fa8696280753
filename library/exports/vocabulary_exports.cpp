// The names the library knows, handed out so that programs built on it
// (the command-line tool, the Python binding) keep no copies that drift:
// setting names with their flags and value forms, model names, and the
// device each port number opens. None needs a printer.

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/model_table.h"
#include "exports/export_support.h"
#include "exports/port_devices.h"
#include "settings/settings_vocabulary.h"
#include "tarvPPMorvane.h"
#include "transport/serial_backend.h"

using namespace morvane::exports;
namespace settings = morvane::settings;

namespace {

static_assert(MORVANE_SETTING_SECRET == settings::kSecret);
static_assert(MORVANE_SETTING_READ_ONLY == settings::kReadOnly);
static_assert(MORVANE_SETTING_LIVE == settings::kLive);
static_assert(MORVANE_SETTING_DEVICE_SPECIFIC == settings::kDeviceSpecific);
static_assert(MORVANE_SETTING_KEY_SIZE == settings::kSettingKeySize);
static_assert(MORVANE_SETTING_FORM_TEXT == static_cast<int>(settings::ValueForm::kText));
static_assert(MORVANE_SETTING_FORM_CHARACTER == static_cast<int>(settings::ValueForm::kCharacter));
static_assert(MORVANE_SETTING_FORM_ON_OFF == static_cast<int>(settings::ValueForm::kOnOff));
static_assert(MORVANE_SETTING_FORM_NUMBER == static_cast<int>(settings::ValueForm::kNumber));
static_assert(MORVANE_SETTING_FORM_ADDRESS == static_cast<int>(settings::ValueForm::kAddress));
static_assert(MORVANE_SETTING_FORM_CLOCK == static_cast<int>(settings::ValueForm::kClock));

// A caller's text buffer: null is allowed with length 0 only.
bool BadBuffer(const char* out, int32_t length) { return length < 0 || (out == nullptr && length > 0); }

// Copies text and its terminator into a caller's buffer of length bytes:
// the text's length, or -8 (and "" left) when it does not fit. A length of
// 0 asks for the length alone.
int CopyOut(std::string_view text, char* out, int32_t length) {
    if (BadBuffer(out, length)) return morvane::kInvalidArgument;
    if (length == 0) return static_cast<int>(text.size());
    if (text.size() >= static_cast<std::size_t>(length)) {
        out[0] = '\0';
        return morvane::kOverflow;
    }
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return static_cast<int>(text.size());
}

bool IsSettingIndex(int32_t index) { return index >= 0 && index < settings::kSettingCount; }

}  // namespace

extern "C" {

MORVANE_API int32_t quil_GetSettingCount(void) { return settings::kSettingCount; }

MORVANE_API int32_t quil_GetSettingKey(int32_t index, char* key, int32_t length, int32_t* flags) {
    if (BadBuffer(key, length)) return morvane::kInvalidArgument;
    if (!IsSettingIndex(index)) return morvane::kNotSupported;
    const int result = CopyOut(settings::kSettingDefinitions[index].key, key, length);
    if (result >= 0 && flags != nullptr) *flags = settings::kSettingDefinitions[index].flags;
    return result;
}

MORVANE_API int32_t quil_GetSettingForm(int32_t index, int32_t* minimum, int32_t* maximum) {
    if (!IsSettingIndex(index)) return morvane::kNotSupported;
    const settings::ValueRule& rule = settings::kSettingDefinitions[index].value;
    if (minimum != nullptr) *minimum = rule.minimum;
    if (maximum != nullptr) *maximum = rule.maximum;
    return static_cast<int32_t>(rule.form);
}

MORVANE_API int32_t quil_GetModelCount(void) { return morvane::printer::kModelCount; }

MORVANE_API int32_t quil_GetModelName(int32_t model, char* name, int32_t length) {
    if (BadBuffer(name, length)) return morvane::kInvalidArgument;
    if (model < 0 || model >= morvane::printer::kModelCount) return morvane::kNotSupported;
    return CopyOut(morvane::printer::Model(model).name, name, length);
}

MORVANE_API int32_t quil_GetPortDevice(int32_t port, char* device, int32_t length) {
    if (BadBuffer(device, length)) return morvane::kInvalidArgument;
    return Shield(morvane::kOverflow, [&] {
        if (const auto address = morvane::exports::MappedPortDevice(port)) return CopyOut(*address, device, length);
        const std::optional<std::string> path = morvane::transport::SerialPortDevice(port);
        if (!path) return static_cast<int>(morvane::kNotSupported);
        return CopyOut(*path, device, length);
    });
}

}  // extern "C"
