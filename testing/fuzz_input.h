#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tapegrove::testkit {

// Reads a fuzzer's input as a stream of small numbers that steer a builder;
// past the end every read gives 0, so any input describes some image.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_at >= m_size; }
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }
    std::uint32_t u32() { return std::uint32_t{u16()} << 16 | u16(); }
    // Up to `limit` raw bytes.
    QByteArray bytes(std::size_t limit)
    {
        const std::size_t left = m_at < m_size ? m_size - m_at : 0;
        const std::size_t n = std::min(limit, left);
        QByteArray out(reinterpret_cast<const char*>(m_data + m_at), static_cast<qsizetype>(n));
        m_at += n;
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace tapegrove::testkit
