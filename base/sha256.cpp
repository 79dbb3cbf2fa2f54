#include "base/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tapegrove {

struct Sha256::Context {
    EVP_MD_CTX* ctx = nullptr;
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    m_context->ctx = EVP_MD_CTX_new();
    if (!m_context->ctx || EVP_DigestInit_ex(m_context->ctx, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 unavailable");
}

Sha256::~Sha256() = default;

void Sha256::update(const void* bytes, std::size_t length)
{
    if (length > 0 && EVP_DigestUpdate(m_context->ctx, bytes, length) != 1)
        throw std::runtime_error("SHA-256 update failed");
}

Sha256Digest Sha256::finish()
{
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context->ctx, digest.data(), &length) != 1 || length != digest.size())
        throw std::runtime_error("SHA-256 final failed");
    return digest;
}

Sha256Digest Sha256::of(QByteArrayView bytes)
{
    Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

QString hexDigest(const Sha256Digest& digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    QString text(static_cast<qsizetype>(digest.size() * 2), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::uint8_t byte : digest) {
        *out++ = QLatin1Char(digits[byte >> 4]);
        *out++ = QLatin1Char(digits[byte & 0x0f]);
    }
    return text;
}

} // namespace tapegrove
