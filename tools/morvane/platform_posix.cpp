/*
 * Writes a file in full under a temporary name beside it and renames that over the target, so the
 * target holds either the old content or all of the new. The temporary file starts with mode 0600
 * and is widened to the usual umask mode only when no secrets go into it. On any failure the
 * temporary file is removed and the reason is returned as text.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace morvane::cli {

const char* const kPortHelp = "Port number (MORVANE_COM<N>, else /dev/ttyS<N-1>)";
const char* const kAddressHelp =
    "The printer's address instead of a port: COM3 or 3, a device path, or tcp://HOST[:PORT] (port 9100 when none "
    "is given)";

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

// POSIX streams carry bytes already.
void ReadStandardInputAsBytes() {}

bool ReplaceWholeFile(const std::string& path, const std::string& content, bool secret, std::string& error) {
    // mkostemp replaces the six trailing X characters with a unique suffix.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    int failure = 0;
    if (!secret) {
        // Without secrets the file gets the mode any new file would get.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // 0666 minus the umask: with umask 022 the file becomes 0644.
        if (::fchmod(fd, 0666 & ~mask) != 0) failure = errno;
    }
    for (std::size_t done = 0; failure == 0 && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        // A write cut off by a signal is retried; a partial write advances and continues.
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would loop forever, so it is treated as an I/O error.
        if (n <= 0)
            failure = n < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    // Flushed to disk before the rename, so the new name never points at content that is not yet
    // on disk.
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        error = std::strerror(failure);
        return false;
    }
    return true;
}

}  // namespace morvane::cli
