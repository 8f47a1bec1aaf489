// Opening files for reading, whatever stands at the name; folders, and the
// program's own.
#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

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

bool DirectoryExists(const char *dirPath)
{
    struct stat status;
    return dirPath && stat(dirPath, &status) == 0 && S_ISDIR(status.st_mode);
}

// Where the kernel says the running program's file is; the working directory,
// as "./", where it cannot say (the browser has no program file).
const char *GetApplicationDirectory(void)
{
    static char directory[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", directory, PATH_MAX);
    const size_t slash = std::string_view(directory, length > 0 ? static_cast<size_t>(length) : 0).rfind('/');
    if (slash == std::string_view::npos) return std::strcpy(directory, "./");
    directory[slash + 1] = '\0';
    return directory;
}
