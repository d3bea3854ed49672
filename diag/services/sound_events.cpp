/*
 * Maps an event name to its per-user registry key and plays, without waiting, the WAV file named
 * by that key's unnamed value. A missing key or an empty value ends silently.
 */
#include "diag/services/sound_events.h"

#include "platform/audio/wav_playback.h"
#include "platform/registry/key.h"

namespace kel::diag {

std::string EventSoundKeyPath(std::string_view eventName) {
    return "AppEvents\\Schemes\\Apps\\QuillonApp\\MORVALE-" + std::string(eventName) + "\\.Current";
}

void PlayEventSound(std::string_view eventName) {
    const registry::Result<registry::Key> key =
        registry::Key::openExisting(registry::Root::CurrentUser, EventSoundKeyPath(eventName));
    if (!key) {
        return;
    }
    // The empty name reads the key's unnamed value, which holds the file path.
    const std::optional<std::string> file = key.value().readString("");
    if (!file || file->empty()) {
        return;
    }
    audio::playWavFileAsync(*file);
}

void PlayMessageSound(std::uint32_t styleWord) {
    // Any nonzero style word, even kAutoAnswer alone, picks Prompt.
    PlayEventSound(styleWord == 0 ? "Message" : "Prompt");
}

}  // namespace kel::diag
