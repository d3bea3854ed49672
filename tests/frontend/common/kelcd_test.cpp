// Tkelcd on the real message link: whose handshake it takes, how it gives up
// on a server that never answers, and requests carried to a server window
// from the main thread and from a worker thread.
#include "frontend/common/kelcd.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "frontend/common/kel_cd_data.h"
#include "frontend/common/launchers.h"
#include "frontend/common/reply_lines.h"
#include "link_environment.h"
#include "platform/link/loop.h"
#include "platform/link/send.h"
#include "platform/link/window.h"
#include "scripted_client.h"
#include "server/request_codes.h"

namespace kel::frontend {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// A server window on a thread of its own that answers every request with the
// lines `reply` makes of it.
class ThreadServer {
public:
    using Reply = std::function<Lines(const Lines&)>;

    // The constructor returns only once the server thread has made its window and published the
    // handle. `started` lives on this stack frame, and run() uses it only up to set_value, which
    // comes before get() can return.
    explicit ThreadServer(Reply reply) : reply_(std::move(reply)) {
        std::promise<link::Handle> started;
        thread_ = std::thread([this, &started] { run(started); });
        handle_ = started.get_future().get();
    }
    // quit() ends the thread's loop so that join() can finish; loop_ is already set, because run()
    // stores it before fulfilling the promise the constructor waited on.
    ~ThreadServer() {
        loop_.load()->quit();
        thread_.join();
    }
    link::Handle handle() const { return handle_; }

private:
    void run(std::promise<link::Handle>& started) {
        const LinkMessageIds& ids = RegisterLinkMessages();
        link::Loop loop;
        link::Window* own = nullptr;
        // Only copy-data messages tagged SendData are answered. The text is cut at its first NUL
        // and split into lines, and the lines reply_ makes of them go back as copy data tagged
        // ReturnData to the window named in wParam; 1 means handled, 0 not.
        link::Window window([&](const link::Message& m) -> std::int64_t {
            if (m.msg != link::kCopyData || m.dwData != ids.SendData) {
                return 0;
            }
            std::string text(reinterpret_cast<const char*>(m.data.data()), m.data.size());
            Lines request = SplitLines(text.substr(0, text.find('\0')));
            testing::Record reply = testing::TextReply(reply_(request));
            link::sendCopyData(static_cast<link::Handle>(m.wParam), own->handle(), ids.ReturnData,
                               reply);
            return 1;
        });
        // `own` is filled once the window exists, because the handler needs the window's own
        // handle as the sender of each reply.
        own = &window;
        loop_ = &loop;
        started.set_value(window.handle());
        loop.run();
    }

    Reply reply_;
    std::thread thread_;
    // Atomic because the server thread writes it and the destructor reads it on the test's thread.
    std::atomic<link::Loop*> loop_{nullptr};
    link::Handle handle_ = 0;
};

class TkelcdTest : public ::testing::Test {
protected:
    // Creates the process's link environment and Qt application on first use, then clears the
    // shared KelCdData.
    void SetUp() override {
        testing::LinkEnvironment::get();
        testing::ResetKelCdData();
    }
    void TearDown() override { testing::ResetKelCdData(); }

    // A handshake as it would arrive, with the server's window in wParam and the given origin.
    link::Message handshake(std::uint64_t window, link::Origin origin) const {
        link::Message m;
        m.msg = RegisterLinkMessages().Handshake;
        m.wParam = window;
        m.origin = origin;
        return m;
    }
};

// Broadcast and sent handshakes, and a posted one with window 0, all leave the client unconnected;
// the first posted handshake with a real window connects, and a later one with window 88 does not
// replace 77.
TEST_F(TkelcdTest, OnlyAHandshakePostedDirectlyConnects) {
    Tkelcd client;
    client.WndProc(handshake(77, link::Origin::Broadcast));
    client.WndProc(handshake(77, link::Origin::Sent));
    client.WndProc(handshake(0, link::Origin::Posted));
    EXPECT_EQ(KelCdData.ServerConnected, 0);
    EXPECT_EQ(KelCdData.ServerWindow, 0u);

    client.WndProc(handshake(77, link::Origin::Posted));
    EXPECT_EQ(KelCdData.ServerConnected, 1);
    EXPECT_EQ(KelCdData.ServerWindow, 77u);

    client.WndProc(handshake(88, link::Origin::Posted));
    EXPECT_EQ(KelCdData.ServerWindow, 77u);
}

// The server thread only echoes requests; what matters is the handshake posted to the client's
// handle, waited for by running the event loop up to five seconds.
TEST_F(TkelcdTest, HandshakePostedOverTheLinkConnects) {
    Tkelcd client;
    ThreadServer server([](const Lines& request) { return request; });
    link::post(client.Handle(), RegisterLinkMessages().Handshake, server.handle(), 0);
    ASSERT_TRUE(testing::processEventsUntil([] { return KelCdData.ServerConnected == 1; }, 5s));
    EXPECT_EQ(KelCdData.ServerWindow, server.handle());
}

TEST_F(TkelcdTest, CloseMessageClosesTheForm) {
    Tkelcd client;
    QSignalSpy closed(&client, &Tkelcd::FormClosed);
    link::Message close;
    close.msg = RegisterLinkMessages().Close;
    client.WndProc(close);
    EXPECT_EQ(closed.count(), 1);
}

// Copy data tagged SendData is a request, not a reply: WndProc returns 0 and MediaChanged stays 0,
// although the size of the received data is still recorded. The same data tagged ReturnData is
// parsed, returns 1 and sets MediaChanged.
TEST_F(TkelcdTest, CopyDataOtherThanARepliesIsIgnored) {
    Tkelcd client;
    testing::Record text = testing::TextReply({"12570", "255", "3"});
    link::Message m;
    m.msg = link::kCopyData;
    m.dwData = RegisterLinkMessages().SendData;
    m.data = text;
    EXPECT_EQ(client.WndProc(m), 0);
    EXPECT_EQ(KelCdData.MediaChanged, 0);
    EXPECT_EQ(KelCdData.LastReplySize, text.size());

    m.dwData = RegisterLinkMessages().ReturnData;
    EXPECT_EQ(client.WndProc(m), 1);
    EXPECT_EQ(KelCdData.MediaChanged, 1);
}

// /bin/true exits at once without a handshake; with a 50 ms retry interval and a 600 ms limit,
// ServerNotFound must come within five seconds and name both KELCD32 and the program started.
TEST_F(TkelcdTest, ServerThatNeverAnswersGivesAClearErrorInBoundedTime) {
    TkelcdOptions options;
    options.ServerProgram = "/bin/true";  // starts, and is gone without a word
    options.HandshakeInterval = 50ms;
    options.HandshakeLimit = 600ms;
    Tkelcd client(options);
    QSignalSpy notFound(&client, &Tkelcd::ServerNotFound);
    auto start = std::chrono::steady_clock::now();
    client.Formcreate();
    ASSERT_TRUE(testing::processEventsUntil([&] { return notFound.count() > 0; }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(client.HandshakeFailed());
    EXPECT_EQ(KelCdData.ServerConnected, 0);
    QString message = notFound.at(0).at(0).toString();
    EXPECT_TRUE(message.contains("KELCD32")) << message.toStdString();
    EXPECT_TRUE(message.contains("/bin/true")) << message.toStdString();
}

// A runtime folder that cannot be written (a file here) leaves every drive
// on a disc image empty: starting the server says so, naming the folder.
TEST_F(TkelcdTest, StartingSaysWhenTheRuntimeFolderCannotBeWritten) {
    // The process's runtime folder is saved here and set back after the loop.
    const std::string before = std::getenv("KEL_RUNTIME_DIR");
    testing::TempFolder scratch;
    const std::filesystem::path file = scratch.write("not-a-folder", "plain text");
    TkelcdOptions options;
    options.ServerProgram = "/bin/true";
    // The writable folder must raise no signal; a plain file given as the runtime folder must
    // raise exactly one, naming the file and saying the drives stand empty.
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "a file");
        ::setenv("KEL_RUNTIME_DIR", (writable ? scratch.path() : file).c_str(), 1);
        Tkelcd client(options);
        QSignalSpy unusable(&client, &Tkelcd::RuntimeFolderUnusable);
        client.Formcreate();
        ASSERT_EQ(unusable.count(), writable ? 0 : 1);
        if (!writable) {
            const QString message = unusable.at(0).at(0).toString();
            EXPECT_TRUE(message.contains(QString::fromStdString(file.string())))
                << message.toStdString();
            EXPECT_TRUE(message.contains("stand empty")) << message.toStdString();
        }
    }
    ::setenv("KEL_RUNTIME_DIR", before.c_str(), 1);
}

// A program that cannot be found makes Formcreate throw EWinExecError.
TEST_F(TkelcdTest, ServerProgramThatCannotStartRaisesTheWinExecError) {
    TkelcdOptions options;
    options.ServerProgram = "NoSuchServer.Exe";
    Tkelcd client(options);
    EXPECT_THROW(client.Formcreate(), EWinExecError);
}

// Without a handshake the send fails within a second with kNoServerReply and leaves MediaChanged
// at the 1 set before it.
TEST_F(TkelcdTest, RequestBeforeTheHandshakeReturnsAtOnceAsAnError) {
    Tkelcd client;
    KelCdData.MediaChanged = 1;
    auto start = std::chrono::steady_clock::now();
    client._Send(kGroupDrive, kSubGet, 0x1A);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(KelCdData.ReplyError, 1);
    EXPECT_EQ(KelCdData.ReplyErrorCode, kNoServerReply);
    EXPECT_EQ(KelCdData.MediaChanged, 1);
}

// Each test starts with a client already connected to a ThreadServer that records every request
// and answers with its code followed by 255 and 3.
class ConnectedClient : public TkelcdTest {
protected:
    void SetUp() override {
        TkelcdTest::SetUp();
        client = std::make_unique<Tkelcd>();
        server = std::make_unique<ThreadServer>([this](const Lines& request) {
            requests.push_back(request);
            return Lines{request[0], "255", "3"};
        });
        // The handshake is posted to the client as the server would post it, carrying the server's
        // window.
        link::post(client->Handle(), RegisterLinkMessages().Handshake, server->handle(), 0);
        ASSERT_TRUE(testing::processEventsUntil([] { return KelCdData.ServerConnected; }, 5s));
    }
    // The server goes first: its destructor stops and joins its thread before the client is
    // destroyed.
    void TearDown() override {
        server.reset();
        client.reset();
        TkelcdTest::TearDown();
    }

    std::unique_ptr<Tkelcd> client;
    std::unique_ptr<ThreadServer> server;
    std::vector<Lines> requests;  // written by the server thread while a send waits
};

// _Send waits for the reply: by the time it returns, the server thread has recorded one request
// carrying drive number 3 as its second line, and the reply lines sit in Kel_Return.
TEST_F(ConnectedClient, RequestIsAnsweredAndParsedBeforeSendReturns) {
    KelCdData.DriveNumber = 3;
    client->_Send(kGroupDrive, kSubGet, 0x1A);
    EXPECT_EQ(KelCdData.ReplyError, 0);
    EXPECT_EQ(KelCdData.MediaChanged, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (Lines{"12570", "3"}));
    EXPECT_EQ(client->Kel_Return, (Lines{"12570", "255", "3"}));
}

// The send runs on a worker while this thread runs the Qt event loop that carries the reply; the
// worker is joined before the asserts, so it never outlives the test.
TEST_F(ConnectedClient, WorkerThreadRequestIsAnsweredThroughTheMainLoop) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        client->_Send(kGroupDrive, kSubGet, 0x1A);
        done = true;
    });
    bool finished = testing::processEventsUntil([&] { return done.load(); }, 10s);
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(KelCdData.ReplyError, 0);
    EXPECT_EQ(KelCdData.MediaChanged, 1);
}

// With the server window gone, the send reports kNoServerReply, and MediaChanged keeps its 0
// instead of taking a value from the old server's replies.
TEST_F(ConnectedClient, ServerGoneMeansNoReplyNotStaleData) {
    server.reset();
    KelCdData.MediaChanged = 0;
    client->_Send(kGroupDrive, kSubGet, 0x1A);
    EXPECT_EQ(KelCdData.ReplyError, 1);
    EXPECT_EQ(KelCdData.ReplyErrorCode, kNoServerReply);
    EXPECT_EQ(KelCdData.MediaChanged, 0);
}

}  // namespace
}  // namespace kel::frontend
