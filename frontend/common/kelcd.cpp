/*
 * Links the front end to the drive server. Formcreate starts the server program and a timer that
 * broadcasts the handshake, carrying this object's window handle, until the server posts its own
 * handle back or the handshake limit passes. WndProc dispatches every message of the link window.
 * A copy-data record tagged as a reply is handed to AcceptReply. Senddata sends each request
 * record to the window recorded by the handshake, so requests need a completed handshake first.
 */
#include "kelcd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "frontend/common/kel_cd_data.h"
#include "frontend/common/launchers.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/link/send.h"
#include "server/server_start.h"

namespace kel::frontend {
namespace {

std::string durationText(std::chrono::milliseconds duration) {
    // Whole seconds read as seconds, others as milliseconds: 15000 gives "15 seconds", 1500 gives
    // "1500 ms".
    if (duration.count() % 1000 == 0) {
        return std::to_string(duration.count() / 1000) + " seconds";
    }
    return std::to_string(duration.count()) + " ms";
}

// The server keeps its log and the disc-image drives' shared state in the
// runtime folder: where it cannot write there, those drives stand empty.
std::optional<std::string> runtimeFolderProblem() {
    const std::filesystem::path folder = paths::runtimeDir();
    // O_TMPFILE makes an unnamed file that goes away on close, so the probe leaves nothing behind
    // in the folder.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    if (errno == EOPNOTSUPP || errno == EISDIR) {
        return std::nullopt;  // a file system without unnamed files says nothing
    }
    return "The folder " + folder.string() + " cannot be written (" + std::strerror(errno) +
           "): drives on disc images stand empty and the drive server keeps no log.";
}

}  // namespace

Tkelcd::Tkelcd(TkelcdOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), ids_(RegisterLinkMessages()) {
    // A partly registered set of message ids would leave some messages unrecognised.
    if (!ids_.complete()) {
        throw std::runtime_error("cannot register the drive-server link messages");
    }
    window_ = std::make_unique<link::Window>(
        [this](const link::Message& message) { return WndProc(message); });
    Timer1.setInterval(options_.HandshakeInterval);
    connect(&Timer1, &QTimer::timeout, this, &Tkelcd::Timer1Timer);
}

Tkelcd::~Tkelcd() = default;

void Tkelcd::Formcreate() {
    // A window from an earlier handshake must not take the new server's requests.
    KelCdData.ServerWindow = 0;
    handshakeFailed_ = false;
    ExecProgram(options_.ServerProgram, ServerStartExtras(Handle()));
    // The clock starts before the timer so that the timer's limit check always runs on a valid
    // clock.
    handshakeClock_.start();
    Timer1.start();
    if (std::optional<std::string> problem = runtimeFolderProblem()) {
        log::warning("kel", *problem);
        emit RuntimeFolderUnusable(QString::fromStdString(*problem));
    }
}

void Tkelcd::Timer1Timer() {
    if (KelCdData.ServerConnected) {
        Timer1.stop();
        return;
    }
    // Checked before the broadcast, so no handshake goes out once the limit has passed.
    if (handshakeClock_.isValid() &&
        std::chrono::milliseconds(handshakeClock_.elapsed()) >= options_.HandshakeLimit) {
        Timer1.stop();
        handshakeFailed_ = true;
        std::string text = "No answer from the drive server KELCD32 (started as \"" +
                           options_.ServerProgram + "\") within " +
                           durationText(options_.HandshakeLimit) + ".";
        log::warning("kel", text);
        emit ServerNotFound(QString::fromStdString(text));
        return;
    }
    link::broadcast(ids_.Handshake, Handle(), 0);
}

std::int64_t Tkelcd::WndProc(const link::Message& message) {
    if (message.msg == ids_.Handshake) {
        // Only the server posts its handshake directly; a broadcast one comes
        // from another front end looking for its own server.
        if (message.origin == link::Origin::Posted && KelCdData.ServerConnected == 0 &&
            message.wParam != 0 && message.wParam <= UINT32_MAX) {
            KelCdData.ServerWindow = static_cast<std::uint32_t>(message.wParam);
            KelCdData.ServerConnected = 1;
            Timer1.stop();
        }
        return 0;
    }
    if (message.msg == ids_.Close) {
        Timer1.stop();
        emit FormClosed();
        return 0;
    }
    if (message.msg == link::kCopyData) {
        return FormCopyData(message);
    }
    return 0;
}

std::int64_t Tkelcd::FormCopyData(const link::Message& message) {
    // A record not tagged as a reply only has its size noted and is declined with 0.
    if (message.dwData != ids_.ReturnData) {
        KelCdData.LastReplySize = static_cast<std::uint32_t>(message.data.size());
        return 0;
    }
    AcceptReply(message.data);
    return 1;
}

void Tkelcd::Senddata() {
    std::vector<std::byte> record = RequestRecord();
    link::SendResult result =
        link::sendCopyData(KelCdData.ServerWindow, Handle(), ids_.SendData, record);
    // An undelivered request is only logged.
    if (!result.delivered()) {
        log::warning("kel", "request " + std::to_string(KelCdData.CurrentRequestCode) +
                                " not delivered to the drive server (window " +
                                std::to_string(KelCdData.ServerWindow) + ")");
    }
}

}  // namespace kel::frontend
