#include "probe/HostFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads from `fd` to its end into `content`, starting with room for `expected` bytes (plus one, so
// that a file of exactly the expected size ends with a read that returns 0 rather than a resize).
bool readToEnd(int fd, QByteArray &content, qsizetype expected)
{
    qsizetype size = 0;
    content.resize(std::max(content.capacity(), expected + 1));
    for (;;) {
        if (size == content.size())
            content.resize(content.size() * 2);
        const ssize_t got = ::read(fd, content.data() + size, size_t(content.size() - size));
        if (got > 0) {
            size += got;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        content.resize(size);
        return got == 0;
    }
}

} // namespace

QByteArray readWholeFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // Regular files say how large they are; sysfs attributes claim a page whatever they hold.
    struct stat info;
    const qsizetype expected = ::fstat(fd, &info) == 0 && info.st_size > 0 ? qsizetype(info.st_size) : 4096;
    QByteArray content;
    const bool ok = readToEnd(fd, content, expected);
    ::close(fd);
    if (!ok)
        return {};
    if (content.isNull())
        content = QByteArray(""); // empty but read
    return content;
}

bool readWholeFileAt(int directoryFd, const char *name, QByteArray &content)
{
    const int fd = ::openat(directoryFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = readToEnd(fd, content, 16 * 1024);
    ::close(fd);
    return ok;
}
