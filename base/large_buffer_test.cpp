#include "base/large_buffer.h"

#include "base/errors.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tapegrove {
namespace {

TEST(LargeBuffer, SizesAroundTheThresholdHoldTheirWholeContents)
{
    constexpr std::size_t t = LargeBuffer::kHugeThreshold;
    struct Case {
        std::size_t size;
        bool mapped;
    };
    const Case cases[] = {
        {0, false}, {1, false}, {t - 1, false}, {t, true}, {t + 1, true}, {3 * t + 12345, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const LargeBufferRef buffer = LargeBuffer::allocate(c.size);
        ASSERT_NE(buffer->data(), nullptr);
        EXPECT_EQ(buffer->size(), c.size);
        EXPECT_EQ(buffer->mapped(), c.mapped);
        if (c.mapped) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->data()) % LargeBuffer::kHugeAlignment, 0u);
        }
        // Every byte, the last one included, is writable and keeps its value.
        for (std::size_t i = 0; i < c.size; ++i)
            buffer->data()[i] = static_cast<char>(i * 31 + 7);
        bool same = true;
        for (std::size_t i = 0; i < c.size; ++i)
            same = same && buffer->data()[i] == static_cast<char>(i * 31 + 7);
        EXPECT_TRUE(same);
    }
}

TEST(LargeBuffer, BytesViewTheBufferWithoutCopying)
{
    const LargeBufferRef buffer = LargeBuffer::allocate(LargeBuffer::kHugeThreshold + 10);
    std::memcpy(buffer->data() + 4096, "abcdef", 6);
    const QByteArray view = buffer->bytes(4096, 6);
    EXPECT_EQ(view, QByteArray("abcdef"));
    EXPECT_EQ(view.constData(), buffer->data() + 4096);
}

TEST(LargeBuffer, MappingGoesWithTheLastOwner)
{
    LargeBufferRef first = LargeBuffer::allocate(2 * LargeBuffer::kHugeThreshold);
    LargeBufferRef second = first;
    void* const at = first->data();
    const std::size_t length = first->size();
    first.reset();
    EXPECT_EQ(msync(at, length, MS_ASYNC), 0); // still held by the second owner
    second.reset();
    errno = 0;
    EXPECT_EQ(msync(at, length, MS_ASYNC), -1);
    EXPECT_EQ(errno, ENOMEM);
}

TEST(LargeBuffer, RefusedAllocationIsAnArchiveError)
{
    std::vector<std::size_t> sizes = {SIZE_MAX / 2};
    // Far more than the machine has, yet within the address space: refused at
    // once when the system checks what it commits (its default), instead of
    // granted and then killed for when the pages are touched.
    QFile policy(QStringLiteral("/proc/sys/vm/overcommit_memory"));
    if (policy.open(QIODevice::ReadOnly) && policy.readAll().trimmed() != "1") {
        const auto memory = static_cast<std::size_t>(sysconf(_SC_PHYS_PAGES))
                            * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        sizes.push_back(memory * 64);
    }
    for (const std::size_t size : sizes) {
        try {
            (void)LargeBuffer::allocate(size);
            ADD_FAILURE() << "allocation of " << size << " bytes should have been refused";
        } catch (const ArchiveError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Memória insuficiente: ")));
        }
    }
}

} // namespace
} // namespace tapegrove
