#include "archive/background_sha256.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tapegrove {
namespace {

QByteArray reference(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray asBytes(const Sha256Digest& digest)
{
    return QByteArray(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(digest.size()));
}

// Varied bytes, so that hashing a stale or skipped stretch changes the digest.
QByteArray source(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint32_t x = 0x12345678;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

TEST(BackgroundSha256, DigestOfWhatWasFilledWhateverTheSteps)
{
    constexpr qsizetype kMiB = 1 << 20;
    const struct {
        const char* what;
        std::vector<qsizetype> fills; // successive filled lengths
    } cases[] = {
        {"nothing filled", {}},
        {"empty fills", {0, 0}},
        {"one byte", {1}},
        {"all at once, beyond one piece", {9 * kMiB + 3}},
        {"odd steps", {1, 63, 64, 4097, 4097, 5 * kMiB - 1, 5 * kMiB, 12 * kMiB + 17}},
        {"many small steps",
         [] {
             std::vector<qsizetype> steps;
             for (qsizetype n = 1000; n <= 3 * kMiB; n += 99991)
                 steps.push_back(n);
             return steps;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype total = c.fills.empty() ? 0 : c.fills.back();
        const QByteArray bytes = source(total);
        // The destination is written step by step, each stretch just before it
        // is announced: a hash that ran ahead of filled() would see zeros.
        std::vector<char> run(static_cast<std::size_t>(total) + 1, '\0');
        BackgroundSha256 hash(run.data());
        qsizetype done = 0;
        for (const qsizetype length : c.fills) {
            std::memcpy(run.data() + done, bytes.constData() + done, static_cast<std::size_t>(length - done));
            done = length;
            hash.filled(static_cast<std::size_t>(length));
        }
        EXPECT_EQ(asBytes(hash.finish()), reference(bytes));
    }
}

TEST(BackgroundSha256, AbandonedWithoutFinishing)
{
    // Going away mid-run stops the thread without waiting for the rest.
    const QByteArray bytes = source(64 << 20);
    {
        BackgroundSha256 hash(bytes.constData());
        hash.filled(static_cast<std::size_t>(bytes.size()));
    }
    {
        BackgroundSha256 idle(bytes.constData());
    }
    SUCCEED();
}

} // namespace
} // namespace tapegrove
