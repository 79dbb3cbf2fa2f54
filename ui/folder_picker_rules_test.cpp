#include "ui/folder_picker_rules.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TEST(FolderPickerRules, Texts)
{
    EXPECT_EQ(FolderPickerRules::buttonText(QStringLiteral("Escolher")), QStringLiteral("Escolher…"));
    EXPECT_EQ(FolderPickerRules::buttonText(QStringLiteral("Pasta das imagens")), QStringLiteral("Pasta das imagens…"));

    const std::pair<std::optional<QString>, const char*> names[] = {
        {std::nullopt, "não escolhida"},
        {QStringLiteral("/home/ana/Música/WAVs"), "WAVs"},
        {QStringLiteral("/home/ana/Música/WAVs/"), "WAVs"},
        {QStringLiteral("/"), "/"},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(FolderPickerRules::folderName(path), QString::fromUtf8(name)) << name;

    EXPECT_EQ(FolderPickerRules::tooltip(std::nullopt), QStringLiteral("Nenhuma pasta escolhida"));
    EXPECT_EQ(FolderPickerRules::tooltip(QStringLiteral("/media/ana/Arquivo/x")),
              QStringLiteral("/media/ana/Arquivo/x"));
}

TEST(FolderPickerRules, VolumeLine)
{
    EXPECT_FALSE(FolderPickerRules::volumeLine(std::nullopt, false));
    EXPECT_FALSE(FolderPickerRules::volumeLine(std::nullopt, true));
    const auto system = FolderPickerRules::volumeLine(QStringLiteral("debian"), true);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->text, QStringLiteral("⚠ no disco do sistema (debian)"));
    EXPECT_TRUE(system->warning);
    const auto external = FolderPickerRules::volumeLine(QStringLiteral("Arquivo"), false);
    ASSERT_TRUE(external);
    EXPECT_EQ(external->text, QStringLiteral("em Arquivo"));
    EXPECT_FALSE(external->warning);
    EXPECT_EQ(FolderPickerRules::volumeLine(QStringLiteral("?"), false)->text, QStringLiteral("em ?"));
    EXPECT_EQ(FolderPickerRules::volumeLine(QStringLiteral("?"), true)->text,
              QStringLiteral("⚠ no disco do sistema (?)"));
}

} // namespace
} // namespace tapegrove
