// A second process for the link tests.
//   link_peer serve              prints its window handle, answers until told to quit
//   link_peer client HANDLE N    makes N request/reply round trips with a server peer
//   link_peer ids NAME...        prints the id of each name, registered in order
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/link/loop.h"
#include "platform/link/registered_message.h"
#include "platform/link/send.h"
#include "platform/link/window.h"
#include "tests/platform/link/peer_protocol.h"

namespace kel::link {
namespace {

// Registers the three peer message names, so the ids match those the test process registers for
// the same names. It then makes a window whose handler answers each request, prints the window's
// handle, and runs the loop until a Quit request ends it.
int serve() {
    const std::uint32_t handshake = registerMessage(peer::kHandshake);
    const std::uint32_t close = registerMessage(peer::kClose);
    const std::uint32_t sentinel = registerMessage(peer::kSentinel);
    Loop loop;
    // Set once the window exists; the handler captures it by reference, so replies carry this
    // window's handle.
    Handle self = 0;
    std::int64_t handshakesSeen = 0;
    Window window([&](const Message& m) -> std::int64_t {
        // Every request carries the requester's window handle in wParam; replies and posts go back
        // there.
        auto from = static_cast<Handle>(m.wParam);
        if (m.msg == handshake) {
            ++handshakesSeen;
            // The reply tells the requester whether its handshake arrived by broadcast or by a
            // plain post.
            post(from, handshake, self,
                 m.origin == Origin::Broadcast ? peer::kSawBroadcast : peer::kSawPost);
            return 0;
        }
        // The sentinel is posted to this window right after a broadcast, with the requester as
        // wParam. When it comes out of the queue, the requester learns how many handshakes had
        // been handled by then.
        if (m.msg == sentinel) {
            post(from, sentinel, self, handshakesSeen);
            return 0;
        }
        if (m.msg != kCopyData) {
            return 0;
        }
        // dwData picks the request kind; the value returned becomes the requester's send result.
        switch (m.dwData) {
            case peer::Checksum:
                return peer::checksum(m.data);
            // The close post is queued before the reply send, so the requester gets a posted
            // message while its own send is still waiting.
            case peer::PostThenReply:
                post(from, close, self, 0);
                [[fallthrough]];
            case peer::Reply: {
                SendResult reply = sendCopyData(from, self, peer::Reply, m.data);
                // The requester handler's result is passed back as this request's result; -1 when
                // the reply could not be delivered.
                return reply.delivered() ? reply.result : -1;
            }
            case peer::Die:
                ::_exit(3);
            case peer::Quit:
                loop.quit(0);
                return 0;
            case peer::Slow:
                std::this_thread::sleep_for(std::chrono::milliseconds(peer::kSlowMs));
                return peer::kSlowResult;
            case peer::Broadcast:
                broadcast(handshake, self, 0);
                post(self, sentinel, from, 0);
                return 0;
        }
        // An unknown kind answers -1.
        return -1;
    });
    self = window.handle();
    // The test reads this line from a pipe, where output is buffered, so it must be flushed before
    // the loop starts.
    std::printf("%u\n", self);
    std::fflush(stdout);
    return loop.run();
}

// Each round sends a request that starts with this window's handle; the server echoes it back to
// this window, whose handler keeps the bytes and returns their count. A good round therefore has a
// result equal to the request's length and identical bytes.
int client(Handle server, int count) {
    std::vector<std::byte> lastReply;
    Window window([&](const Message& m) -> std::int64_t {
        lastReply.assign(m.data.begin(), m.data.end());
        return static_cast<std::int64_t>(m.data.size());
    });
    for (int i = 0; i < count; ++i) {
        std::string request = std::to_string(window.handle()) + " request " + std::to_string(i);
        auto bytes = std::as_bytes(std::span(request));
        // Cleared so that a missing echo cannot match the previous round's bytes.
        lastReply.clear();
        SendResult r = sendCopyData(server, window.handle(), peer::Reply, bytes);
        if (!r.delivered() || r.result != static_cast<std::int64_t>(request.size()) ||
            !std::equal(lastReply.begin(), lastReply.end(), bytes.begin(), bytes.end())) {
            std::fprintf(stderr, "link_peer client: round trip %d went wrong\n", i);
            return 1;
        }
    }
    return 0;
}

}  // namespace
}  // namespace kel::link

int main(int argc, char** argv) {
    // With no arguments the mode is empty, and the usage message is printed with exit code 2.
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve") {
        return kel::link::serve();
    }
    if (mode == "client" && argc == 4) {
        // The handle is read as a decimal number, in the form serve prints it.
        return kel::link::client(static_cast<kel::link::Handle>(std::strtoul(argv[2], nullptr, 10)),
                                 std::atoi(argv[3]));
    }
    if (mode == "ids") {
        for (int i = 2; i < argc; ++i) {
            std::printf("%u\n", kel::link::registerMessage(argv[i]));
        }
        return 0;
    }
    std::fprintf(stderr, "usage: link_peer serve | client HANDLE COUNT | ids NAME...\n");
    return 2;
}
