/*
 * Writes a file in full under a randomly named temporary file beside it and moves that over the
 * target. When it holds secrets, the temporary file is created with an access list that grants
 * access to its owner alone. Errors are returned as the system's message text with its line ends
 * and final full stop trimmed.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform.h"

namespace morvane::cli {
namespace {

std::string ErrorText(DWORD error) {
    char text[256] = "";
    // The system's message text for the code, in the default language, into a 256-byte buffer.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    // System messages end in a full stop and CR LF.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'))
        text[--length] = '\0';
    // When the system has no text for the code, "error" followed by the number is returned.
    return length > 0 ? std::string(text) : "error " + std::to_string(error);
}

// Full access for the file's owner and nobody else, whatever the folder
// would pass on.
class OwnerOnly {
public:
    OwnerOnly() {
        // A protected access list with a single entry granting full access to the owner; the
        // protection blocks entries that the folder would pass on.
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &descriptor_,
                                                                 nullptr) != 0) {
            attributes_.nLength = sizeof attributes_;
            attributes_.lpSecurityDescriptor = descriptor_;
            attributes_.bInheritHandle = FALSE;
        }
    }
    ~OwnerOnly() {
        if (descriptor_ != nullptr) LocalFree(descriptor_);
    }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;

    // Null when the descriptor could not be built; callers then fall back to default security or
    // fail.
    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

const char* const kPortHelp = "Port number (COM<N>)";
const char* const kAddressHelp =
    "The printer's address instead of a port: COM3, 3 or \\\\.\\COM12, or tcp://HOST[:PORT] (port 9100 when none "
    "is given)";

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void ReadStandardInputAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }

bool ReplaceWholeFile(const std::string& path, const std::string& content, bool secret, std::string& error) {
    OwnerOnly ownerOnly;
    // A file with secrets is never written without the owner-only descriptor; a file without
    // secrets does not need it.
    if (secret && ownerOnly.Attributes() == nullptr) {
        error = ErrorText(GetLastError());
        return false;
    }
    // A name beside the file that nothing else has: CREATE_NEW refuses one
    // that exists, and another is tried.
    std::random_device seed;
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // Up to 16 random names are tried; only a clash with an existing file leads to another
    // attempt.
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[16];
        // A dot and eight hex digits from the random device.
        std::snprintf(suffix, sizeof suffix, ".%08x", seed());
        temporary = path + suffix;
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, secret ? ownerOnly.Attributes() : nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        // Any error other than an existing name stops trying and is reported.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = ErrorText(GetLastError());
        return false;
    }
    DWORD failure = ERROR_SUCCESS;
    for (std::size_t done = 0; failure == ERROR_SUCCESS && done < content.size();) {
        // Chunks of at most 1,048,576 bytes, so each length fits the DWORD that WriteFile takes.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 20));
        DWORD written = 0;
        if (WriteFile(file, content.data() + done, chunk, &written, nullptr) == 0)
            failure = GetLastError();
        else if (written == 0)
            failure = ERROR_WRITE_FAULT;
        done += written;
    }
    // Flushed before the move, so the target name never points at content that is not yet on disk.
    if (failure == ERROR_SUCCESS && FlushFileBuffers(file) == 0) failure = GetLastError();
    if (CloseHandle(file) == 0 && failure == ERROR_SUCCESS) failure = GetLastError();
    // Replaces an existing target, and write-through makes the call return only once the move is
    // on disk.
    if (failure == ERROR_SUCCESS &&
        MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
        failure = GetLastError();
    if (failure != ERROR_SUCCESS) {
        // The temporary file is deleted on every failure after it was created.
        DeleteFileA(temporary.c_str());
        error = ErrorText(failure);
        return false;
    }
    return true;
}

}  // namespace morvane::cli
