// SPDX-License-Identifier: MIT
// One window of the program at a time: the store's window lock, within a process and as a
// killed process leaves it; and the user's choice to send without asking, beside the store.
#include "WindowLock.h"
#include "AutoSendConsent.h"
#include "KeeperRun.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(WindowLock, OneHolderAtATime)
{
    StoreFixture fixture;
    {
        // The folder is made for it.
        const WindowLock first(fixture.folder());
        ASSERT_EQ(first.state(), WindowLock::State::Held) << first.why();
        const WindowLock second(fixture.folder());
        EXPECT_EQ(second.state(), WindowLock::State::Busy);
    }
    const WindowLock afterwards(fixture.folder());
    EXPECT_EQ(afterwards.state(), WindowLock::State::Held) << afterwards.why();
    // The lock's file is no report.
    EXPECT_TRUE(fixture.store().list().empty());
}

TEST(WindowLock, AKilledHolderLetsGo)
{
    StoreFixture fixture;
    EXPECT_NE(runKeeper({fixture.folder(), "-", "--hold-window-lock"}), 4);
    const WindowLock lock(fixture.folder());
    EXPECT_EQ(lock.state(), WindowLock::State::Held) << lock.why();
}

TEST(WindowLock, UnavailableWhereNoFolderCanBeMade)
{
    StoreFixture fixture;
    writeFile(fixture.work.file("file"), "not a folder");
    const WindowLock lock(fixture.work.file("file") + "/store");
    EXPECT_EQ(lock.state(), WindowLock::State::Unavailable);
    EXPECT_FALSE(lock.why().empty());
}

TEST(AutoSendConsent, GivenBesideTheStoreAndForgotten)
{
    StoreFixture fixture;
    const AutoSendConsent consent(fixture.folder());
    EXPECT_FALSE(consent.given());
    std::string why;
    ASSERT_TRUE(consent.give(why)) << why;
    EXPECT_TRUE(consent.given());
    // Given twice is given, beside the store's folder (which giving does not make), and no
    // temporary file is left beside it.
    ASSERT_TRUE(consent.give(why)) << why;
    EXPECT_TRUE(AutoSendConsent(fixture.folder()).given());
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(fixture.work.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"auto-send-consent"});
    ASSERT_TRUE(consent.forget(why)) << why;
    EXPECT_FALSE(consent.given());
    ASSERT_TRUE(consent.forget(why)) << why;
}

} // namespace
