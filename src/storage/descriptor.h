#pragma once

#include <QString>

#include <cerrno>
#include <cstring>
#include <unistd.h>

// A file descriptor that is closed when it goes out of scope, for the reads
// that must check a file with fstat before they trust it.
class Descriptor final
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The system's text for an errno value, for messages to the operator.
inline QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
