// kelcd-client: sends one request to the drive server as a front end would
// and prints the reply, or writes its bytes to FILE. Usage:
//   kelcd-client [--out FILE] CODE [PARAM...]
// CODE and PARAMs are decimal, or hex after 0x. The server is started by file
// name, found by the handshake and closed with code 0 after. The exit code is
// 1 when the request failed (a reply with a status) or had no reply, 2 for
// bad arguments.
#include <algorithm>
#include <charconv>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/client/link_client.h"
#include "server/request_codes.h"

namespace {

constexpr std::chrono::seconds kConnectTimeout{15};

struct Options {
    std::optional<std::string> outFile;
    std::vector<std::string> lines;  // decimal: the code, then the parameters
};

// Decimal with an optional minus, or hex after 0x: a leading zero is no
// octal prefix ("010" is ten).
std::optional<long long> parseNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Options> parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            options.outFile = argv[++i];
        } else if (auto value = parseNumber(arg)) {
            options.lines.push_back(std::to_string(*value));
        } else {
            std::cerr << "kelcd-client: not a number: " << arg << "\n";
            return std::nullopt;
        }
    }
    if (options.lines.empty()) {
        std::cerr << "usage: kelcd-client [--out FILE] CODE [PARAM...]\n";
        return std::nullopt;
    }
    return options;
}

bool writeReply(const std::string& file, const std::vector<std::uint8_t>& reply) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(reply.data()),
              static_cast<std::streamsize>(reply.size()));
    return static_cast<bool>(out);
}

// A text reply starts with the request's code line and holds one NUL, at its
// end; anything else is sector bytes.
std::optional<std::vector<std::string>> textLines(const std::vector<std::uint8_t>& reply,
                                                  const std::string& code) {
    if (reply.empty() || std::find(reply.begin(), reply.end(), 0) != reply.end() - 1) {
        return std::nullopt;
    }
    std::vector<std::string> lines = kel::server::LinkClient::lines(reply);
    if (lines.empty() || lines.front() != code) {
        return std::nullopt;
    }
    return lines;
}

// A failed request's status line is not counted in its last line.
bool carriesStatus(const std::vector<std::string>& lines) {
    const std::string& last = lines.back();
    std::size_t count = 0;
    auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), count);
    return error == std::errc() && end == last.data() + last.size() && count < lines.size();
}

// Shows the reply; false when it says that the request failed.
bool showReply(const Options& options, const std::vector<std::uint8_t>& reply) {
    const std::optional<std::vector<std::string>> lines = textLines(reply, options.lines.front());
    if (options.outFile) {
        if (!writeReply(*options.outFile, reply)) {
            std::cerr << "kelcd-client: cannot write " << *options.outFile << "\n";
            return false;
        }
        std::cout << reply.size() << "\n";
    } else if (lines) {
        for (const std::string& line : *lines) {
            std::cout << line << "\n";
        }
    } else {
        std::cout << "sector reply of " << reply.size() << " bytes (--out FILE keeps them)\n";
    }
    if (lines && *lines == options.lines) {
        // What no handler knows comes back as the request's own lines, whose
        // last parameter would pass for a count line after a status.
        std::cerr << "kelcd-client: the server does not serve request " << options.lines.front()
                  << " (it answered with the request itself)\n";
        return false;
    }
    if (lines && carriesStatus(*lines)) {
        std::cout.flush();  // the reply before the word on it, where both share a file
        std::cerr << "kelcd-client: the request failed with status " << (*lines)[lines->size() - 2]
                  << "\n";
        return false;
    }
    return true;
}

int run(const Options& options) {
    kel::server::LinkClient client;
    std::string error;
    if (!client.connect(kConnectTimeout, error)) {
        std::cerr << "kelcd-client: " << error << "\n";
        return 1;
    }
    std::optional<std::vector<std::uint8_t>> reply = client.request(options.lines);
    bool succeeded = false;
    if (!reply) {
        std::cerr << "kelcd-client: no reply\n";
    } else {
        succeeded = showReply(options, *reply);
    }
    const std::string exitCode = std::to_string(kel::kExit);
    if (options.lines.front() != exitCode) {
        client.request({exitCode});
    }
    return succeeded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = parseArguments(argc, argv);
    if (!options) {
        return 2;
    }
    try {
        return run(*options);
    } catch (const std::exception& failure) {
        // A link folder whose path is too long for a socket, among others.
        std::cerr << "kelcd-client: " << failure.what() << "\n";
        return 1;
    }
}
