#include "discreader/privileges.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace tapegrove {
namespace {

gid_t groupNotOf(const std::vector<gid_t>& groups)
{
    gid_t g = 54321;
    while (std::find(groups.begin(), groups.end(), g) != groups.end())
        ++g;
    return g;
}

TEST(Privileges, InvokerComesFromPkexecOnlyWhenStartedAsRoot)
{
    struct Case {
        uid_t realUid;
        const char* pkexecUid;
        bool valid;
        uid_t uid;
        bool viaPkexec;
    };
    const std::vector<Case> cases = {
        {0, nullptr, true, 0, false},   {0, "1000", true, 1000, true},      {1000, nullptr, true, 1000, false},
        {1000, "0", true, 1000, false}, {0, "abc", false, 0, false},        {0, "", false, 0, false},
        {0, "-1", false, 0, false},     {0, "4294967295", false, 0, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto invoker = Privileges::invoker(c.realUid, c.pkexecUid, error);
        ASSERT_EQ(invoker.has_value(), c.valid) << c.realUid << ' ' << (c.pkexecUid ? c.pkexecUid : "-");
        if (invoker) {
            EXPECT_EQ(invoker->uid, c.uid);
            EXPECT_EQ(invoker->viaPkexec, c.viaPkexec);
        } else {
            EXPECT_EQ(error, "PKEXEC_UID inválido: \"" + std::string(c.pkexecUid) + "\".");
        }
    }
}

TEST(Privileges, OwnerMustBeTheInvokerAndOneOfItsGroups)
{
    const Privileges::Invoker self{::getuid(), false};
    std::string error;
    EXPECT_TRUE(Privileges::checkOwner(self, ::getuid(), ::getgid(), error)) << error;

    EXPECT_FALSE(Privileges::checkOwner(self, ::getuid() + 1, ::getgid(), error));
    EXPECT_EQ(error, "O uid " + std::to_string(::getuid() + 1) + " não é o do usuário que pediu a leitura ("
                         + std::to_string(::getuid()) + ").");

    const gid_t stranger = groupNotOf(Privileges::groupsOf(self));
    EXPECT_FALSE(Privileges::checkOwner(self, ::getuid(), stranger, error));
    EXPECT_EQ(error, "O gid " + std::to_string(stranger) + " não é um grupo do usuário que pediu a leitura.");
}

TEST(Privileges, PkexecUserGroupsComeFromTheUserDatabase)
{
    const passwd* root = ::getpwuid(0);
    if (root == nullptr)
        GTEST_SKIP() << "no user database entry for uid 0";
    const Privileges::Invoker viaPkexec{0, true};
    const std::vector<gid_t> groups = Privileges::groupsOf(viaPkexec);
    EXPECT_NE(std::find(groups.begin(), groups.end(), root->pw_gid), groups.end());
    std::string error;
    EXPECT_TRUE(Privileges::checkOwner(viaPkexec, 0, root->pw_gid, error)) << error;
    EXPECT_FALSE(Privileges::checkOwner(viaPkexec, 0, groupNotOf(groups), error));

    // A user the database does not know has no groups to hand files to.
    const Privileges::Invoker unknown{4000000000u, true};
    if (::getpwuid(unknown.uid) == nullptr) {
        EXPECT_TRUE(Privileges::groupsOf(unknown).empty());
    }
}

TEST(Privileges, DroppingToTheCallerItselfSucceeds)
{
    std::string error;
    EXPECT_TRUE(Privileges::dropTo(::getuid(), ::getgid(), error)) << error;
    EXPECT_EQ(::geteuid(), ::getuid());
}

TEST(Privileges, WithoutRootNoOtherUserCanBeTaken)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "runs as root";
    std::string error;
    EXPECT_FALSE(Privileges::dropTo(::getuid() + 1, ::getgid(), error));
    EXPECT_EQ(error.rfind("Não foi possível abrir mão dos privilégios de administrador: ", 0), 0u);
}

} // namespace
} // namespace tapegrove
