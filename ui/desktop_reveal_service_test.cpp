#include "ui/desktop_reveal_service.h"

#include "testing/user_folders.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TEST(DesktopRevealService, FallbackFolder)
{
    EXPECT_EQ(RevealRules::fallbackFolder(QStringLiteral("/saida/Banda.aaf")), QStringLiteral("/saida"));
    EXPECT_EQ(RevealRules::fallbackFolder(QStringLiteral("/saida/Banda/")), QStringLiteral("/saida"));
    EXPECT_EQ(RevealRules::fallbackFolder(QStringLiteral("/saida/../outra/x.als")), QStringLiteral("/outra"));
    EXPECT_EQ(RevealRules::fallbackFolder(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(DesktopRevealService, WithoutAFileManagerOpensTheFolder)
{
    // The tests run without a session bus, so no file manager answers.
    QList<QUrl> opened;
    DesktopRevealService service([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    service.reveal(QStringLiteral("/saida/Banda.aaf"));
    ASSERT_TRUE(testkit::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/saida"))});
}

} // namespace
} // namespace tapegrove
