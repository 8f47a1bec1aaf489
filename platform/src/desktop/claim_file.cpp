// New capture files: a name is claimed with an exclusive create before anything
// is written, so a capture never overwrites a file.
#include "internal.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

namespace rlp {

int ClaimFile(const char *fileName)
{
    const int fd = open(fileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) RunCaptureNameHook(fileName);
    return fd;
}

int ClaimNumbered(const char *pattern, char (&name)[32])
{
    for (int number = 0;; number++) {
        std::snprintf(name, sizeof name, pattern, number);
        const int fd = ClaimFile(name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

}   // namespace rlp
