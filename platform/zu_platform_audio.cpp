// The device stand-in's audio output: one SDL audio device in the format the
// engine asks for, whose thread pulls samples through the engine's render
// callback. Like the device's output unit it is made once and then only
// started and stopped.
#include "zu_platform.h"

#include <SDL.h>

#include <atomic>

namespace {

// Frames per render call: 23 ms at 11025 Hz. Smaller slices wake the audio
// thread more often; larger ones make a stop wait longer for a running call.
const int RENDERFRAMES = 256;

struct platformaudio {
    bool subsystem;           // SDL's audio subsystem is up
    SDL_AudioDeviceID device; // 0 while not open
    int rate, channels, bits;
    zu_tplatformrender render;
    void *context;
};

platformaudio audio = {};
std::atomic<int> renderdelay{0};
std::atomic<int> rendercalls{0};
std::atomic<int> rendering{0};

void SDLCALL pull(void *userdata, Uint8 *stream, int len)
{
    platformaudio *a = static_cast<platformaudio *>(userdata);
    rendering.store(1);
    int delay = renderdelay.load(std::memory_order_relaxed);
    if (delay > 0) SDL_Delay((Uint32)delay);
    if (a->render != nullptr)
        a->render(a->context, stream, len);
    else
        SDL_memset(stream, 0, (size_t)len);
    rendercalls.fetch_add(1);
    rendering.store(0);
}

void closedevice(platformaudio *a)
{
    if (a->device != 0) SDL_CloseAudioDevice(a->device);
    a->device = 0;
    a->rate = a->channels = a->bits = 0;
}

} // namespace

void *zu_platform_audiofind(void)
{
    if (!audio.subsystem) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
        audio.subsystem = true;
    }
    return &audio;
}

int zu_platform_audioinitialize(void *unit, int rate, int channels, int bits, zu_tplatformrender render, void *context)
{
    platformaudio *a = static_cast<platformaudio *>(unit);
    if (a == nullptr || !a->subsystem || rate <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return -1;
    if (a->device != 0 && a->rate == rate && a->channels == channels && a->bits == bits) {
        // The open device is reused; its thread sees the new callback only
        // between two calls.
        SDL_LockAudioDevice(a->device);
        a->render = render;
        a->context = context;
        SDL_UnlockAudioDevice(a->device);
        return 0;
    }
    closedevice(a);
    a->render = render;
    a->context = context;
    SDL_AudioSpec want = {}, have = {};
    want.freq = rate;
    want.format = bits == 16 ? AUDIO_S16SYS : AUDIO_S8;
    want.channels = (Uint8)channels;
    want.samples = RENDERFRAMES;
    want.callback = pull;
    want.userdata = a;
    // No changes allowed: SDL converts to what the output really takes.
    a->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (a->device == 0) return -1;
    a->rate = have.freq;
    a->channels = channels;
    a->bits = bits;
    return 0;
}

int zu_platform_audiogetrate(void *unit)
{
    platformaudio *a = static_cast<platformaudio *>(unit);
    return a != nullptr && a->device != 0 ? a->rate : 0;
}

int zu_platform_audiostart(void *unit)
{
    platformaudio *a = static_cast<platformaudio *>(unit);
    if (a == nullptr || a->device == 0) return -1;
    SDL_PauseAudioDevice(a->device, 0);
    return 0;
}

void zu_platform_audiostop(void *unit)
{
    platformaudio *a = static_cast<platformaudio *>(unit);
    if (a == nullptr || a->device == 0) return;
    SDL_PauseAudioDevice(a->device, 1);
    // The lock is held around every callback: taking it waits for a
    // running one to return, and paused, no further one starts.
    SDL_LockAudioDevice(a->device);
    SDL_UnlockAudioDevice(a->device);
}

void zu_platform_audiouninitialize(void *unit)
{
    platformaudio *a = static_cast<platformaudio *>(unit);
    if (a != nullptr) closedevice(a);
}

void zu_platform_testaudioclose(void)
{
    closedevice(&audio);
    audio.render = nullptr;
    audio.context = nullptr;
    if (audio.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio.subsystem = false;
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

void zu_platform_testaudiodelay(int ms) { renderdelay.store(ms > 0 ? ms : 0, std::memory_order_relaxed); }

int zu_platform_testaudiocalls(int *running)
{
    if (running != nullptr) *running = rendering.load();
    return rendercalls.load();
}

void zu_platform_benchmixaudio(void *destination, const void *source, int bytes, int volume)
{
    SDL_MixAudioFormat(static_cast<Uint8 *>(destination), static_cast<const Uint8 *>(source), AUDIO_S16SYS,
                       (Uint32)bytes, volume);
}
