#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tapegrove {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256 through OpenSSL's EVP interface, which uses the CPU's SHA
// instructions where present.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* bytes, std::size_t length);
    void update(QByteArrayView bytes) { update(bytes.data(), static_cast<std::size_t>(bytes.size())); }
    // Ends the hash; the object must not be updated afterwards.
    Sha256Digest finish();

    static Sha256Digest of(QByteArrayView bytes);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// Lower-case hex, two digits a byte, no separator (64 characters).
QString hexDigest(const Sha256Digest& digest);

} // namespace tapegrove
