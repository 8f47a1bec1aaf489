// Opening files for reading, whatever stands at the name.
#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rlp {

int OpenRegularFile(const char *fileName)
{
    // Without O_NONBLOCK a FIFO would hold the open until a writer came along.
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Cannot be opened: %s", fileName, std::strerror(errno));
        return -1;
    }
    // Asked of the open descriptor, so nothing can be swapped in between check and use.
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        TraceLog(LOG_WARNING, "FILEIO: [%s] Is not a regular file", fileName);
        return -1;
    }
    return fd;
}

RegularFile::~RegularFile()
{
    if (fd >= 0) close(fd);
}

}   // namespace rlp
