#pragma once

#include <QString>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

// A file descriptor that is closed when it goes out of scope, for the files
// that must be checked with fstat before they are trusted.
class Descriptor final
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int fd() const { return m_fd; }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
};

// The system's text for an errno value, for messages to the operator.
inline QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
