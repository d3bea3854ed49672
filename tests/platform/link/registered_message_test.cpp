#include "platform/link/registered_message.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/link/peer_process.h"

namespace kel::link {
namespace {

const char* const kLinkNames[] = {"KEL.CD.Handshake", "KEL.CD.sendData", "KEL.CD.returnData",
                                  "KEL.CD.close"};

// Whether every one of `peers` waits for the lock on the file `table`, as
// the kernel lists the waiters; false as soon as one has ended instead.
bool AllWaitForTheLock(const std::filesystem::path& table, const std::vector<pid_t>& peers) {
    struct stat file {};
    if (::stat(table.c_str(), &file) != 0) {
        return false;
    }
    const std::string inode = ":" + std::to_string(file.st_ino);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::set<pid_t> waiting;
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            // "1: -> FLOCK  ADVISORY  WRITE 1234 00:2d:5678 0 EOF"
            std::istringstream fields(line);
            std::string number, arrow, kind, advisory, mode, device;
            pid_t pid = 0;
            if (fields >> number >> arrow >> kind >> advisory >> mode >> pid >> device &&
                arrow == "->" && device.ends_with(inode)) {
                waiting.insert(pid);
            }
        }
        bool all = true;
        for (pid_t peer : peers) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(peer), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == peer) {
                return false;
            }
            all = all && waiting.contains(peer);
        }
        if (all) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(RegisteredMessage, LinkNamesGetDistinctIdsSharedWithOtherProcesses) {
    test::ScopedLinkDir dir;
    // The peer registers first, so this process finds the names in the table.
    std::vector<std::string> args{"ids"};
    args.insert(args.end(), std::begin(kLinkNames), std::end(kLinkNames));
    test::PeerProcess peer(args);
    std::set<std::uint32_t> ids;
    for (const char* name : kLinkNames) {
        std::uint32_t theirs = static_cast<std::uint32_t>(std::stoul(peer.readLine()));
        std::uint32_t ours = registerMessage(name);
        EXPECT_EQ(ours, theirs) << name;
        EXPECT_GE(ours, 0xC000u) << name;
        EXPECT_LE(ours, 0xFFFFu) << name;
        ids.insert(ours);
    }
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(peer.wait(), 0);
}

// Processes that register while another is in the middle of it wait for it
// and find the name it added; else they would read the table it is about to
// grow and give their own names the id it gives its own.
TEST(RegisteredMessage, ProcessesRegisteringAtOnceTakeTheirTurns) {
    test::ScopedLinkDir dir;
    const std::filesystem::path table = dir.path() / "messages";
    // This process stands for one that has locked the table and read it
    // empty, about to add "alpha".
    const int held = ::open(table.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    test::PeerProcess first({"ids", "beta", "alpha", "gamma"});
    test::PeerProcess second({"ids", "gamma", "ALPHA", "beta"});
    EXPECT_TRUE(AllWaitForTheLock(table, {first.pid(), second.pid()}))
        << "a peer registered while the table was locked";
    EXPECT_EQ(::pwrite(held, "alpha\n", 6, 0), 6);
    ::close(held);

    // A peer's three ids in its order; 0 for one it never printed.
    auto idsOf = [](test::PeerProcess& peer) {
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < 3; ++i) {
            const std::string line = peer.readLine();
            ids.push_back(line.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(line)));
        }
        return ids;
    };
    const std::vector<std::uint32_t> firsts = idsOf(first);    // beta, alpha, gamma
    const std::vector<std::uint32_t> seconds = idsOf(second);  // gamma, alpha, beta
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(firsts[1], 0xC000u) << "alpha, added by the process that held the table";
    EXPECT_EQ(seconds[1], 0xC000u);
    EXPECT_EQ(firsts[0], seconds[2]) << "beta";
    EXPECT_EQ(firsts[2], seconds[0]) << "gamma";
    EXPECT_EQ(std::set<std::uint32_t>(firsts.begin(), firsts.end()),
              (std::set<std::uint32_t>{0xC000u, 0xC001u, 0xC002u}));
    EXPECT_EQ(registerMessage("beta"), firsts[0]);
    EXPECT_EQ(registerMessage("gamma"), firsts[2]);
    EXPECT_EQ(registerMessage("alpha"), 0xC000u);
}

TEST(RegisteredMessage, NamesCompareWithoutCase) {
    test::ScopedLinkDir dir;
    std::uint32_t id = registerMessage("KEL.CD.Handshake");
    EXPECT_EQ(registerMessage("kel.cd.handshake"), id);
    EXPECT_EQ(registerMessage("KEL.CD.HANDSHAKE"), id);
    EXPECT_NE(registerMessage("KEL.CD.Handshak"), id);
}

TEST(RegisteredMessage, UnusableNamesGetZero) {
    test::ScopedLinkDir dir;
    EXPECT_EQ(registerMessage(""), 0u);
    EXPECT_EQ(registerMessage("two\nlines"), 0u);
    EXPECT_EQ(registerMessage(std::string("nul\0inside", 10)), 0u);
    EXPECT_EQ(registerMessage(std::string(256, 'x')), 0u);
    EXPECT_EQ(registerMessage(std::string(255, 'x')), 0xC000u);
}

TEST(RegisteredMessage, ATableCutShortKeepsItsIds) {
    test::ScopedLinkDir dir;
    std::ofstream(dir.path() / "messages") << "first\nkel.cd.close";
    EXPECT_EQ(registerMessage("KEL.CD.close"), 0xC001u);
    EXPECT_EQ(registerMessage("KEL.CD.sendData"), 0xC002u);
    EXPECT_EQ(registerMessage("First"), 0xC000u);
    EXPECT_EQ(registerMessage("kel.cd.senddata"), 0xC002u);
}

}  // namespace
}  // namespace kel::link
