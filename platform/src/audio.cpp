// Sound: the OpenAL device, one voice per Sound, the trace of what played, and
// what every backend's decoder keeps of a file.
#include "internal.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a loaded Sound points to. The ids stay 0 when no device was open at load
// time: such a sound is still a sound (it plays into the trace), only silent.
struct rAudioBuffer {
    ALuint source = 0;
    ALuint buffer = 0;
    std::string fileName;   // as given to LoadSound
};

namespace {

struct AudioDevice {
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
};

AudioDevice audio;

// The voice of a sound, or 0 when it has none to drive (no device, or loaded without one).
ALuint Voice(const Sound &sound) { return audio.context && sound.stream.buffer ? sound.stream.buffer->source : 0; }

void Trace(pt::Call call, const Sound &sound)
{
    if (!rlp::Tracing()) return;
    pt::Event event{};
    event.call = call;
    event.text = sound.stream.buffer->fileName;
    rlp::Record(event);
}

void ReleaseVoice(rAudioBuffer &record)
{
    if (record.source) alDeleteSources(1, &record.source);   // first: a buffer in use cannot go
    if (record.buffer) alDeleteBuffers(1, &record.buffer);
    record.source = record.buffer = 0;
}

bool Upload(rAudioBuffer &record, const std::vector<int16_t> &samples, int channels, int rate)
{
    alGetError();
    alGenBuffers(1, &record.buffer);
    alBufferData(record.buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(int16_t)), rate);
    alGenSources(1, &record.source);
    alSourcei(record.source, AL_BUFFER, static_cast<ALint>(record.buffer));
    if (alGetError() == AL_NO_ERROR) return true;
    ReleaseVoice(record);
    return false;
}

}   // namespace

namespace rlp {

bool SoundFits(const char *fileName, int64_t frames, int channels, int rate)
{
    if (channels < 1 || channels > 2) {
        TraceLog(LOG_WARNING, "SOUND: [%s] Has %i channels; only mono and stereo can play", fileName, channels);
        return false;
    }
    if (rate < 1 || rate > 384000) {
        TraceLog(LOG_WARNING, "SOUND: [%s] Has an unusable sample rate of %i Hz", fileName, rate);
        return false;
    }
    if (frames <= 0) {
        TraceLog(LOG_WARNING, "SOUND: [%s] Holds no samples", fileName);
        return false;
    }
    if (frames > maxSoundSamples / channels) {
        TraceLog(LOG_WARNING, "SOUND: [%s] Is too long to hold in memory (%lld frames)", fileName,
                 static_cast<long long>(frames));
        return false;
    }
    return true;
}

// Decoders may hand over anything, NaN and infinities included.
int16_t Pcm16FromFloat(float x)
{
    if (std::isnan(x)) return 0;
    const long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32768.0f);
    return static_cast<int16_t>(std::min(v, 32767L));
}

}   // namespace rlp

void InitAudioDevice(void)
{
    if (audio.device) {
        TraceLog(LOG_WARNING, "AUDIO: The device is already open");
        return;
    }
    audio.device = alcOpenDevice(nullptr);
    if (audio.device) {
        audio.context = alcCreateContext(audio.device, nullptr);
        if (audio.context && !alcMakeContextCurrent(audio.context)) {
            alcDestroyContext(audio.context);
            audio.context = nullptr;
        }
        if (!audio.context) {
            alcCloseDevice(audio.device);
            audio.device = nullptr;
        }
    }
    if (!audio.device) {
        TraceLog(LOG_WARNING, "AUDIO: No audio device could be opened; sounds stay silent");
        return;
    }
    ALCint frequency = 0;
    alcGetIntegerv(audio.device, ALC_FREQUENCY, 1, &frequency);
    const char *name = alcGetString(audio.device, ALC_DEVICE_SPECIFIER);
    TraceLog(LOG_INFO, "AUDIO: Device opened: %s, %i Hz", name ? name : "unnamed", frequency);
    // A browser's audio context takes long to open: what follows runs apart from it.
    rlp::BackendStartupPause();
}

void CloseAudioDevice(void)
{
    // Nothing is wrong when there was no device to open: close it quietly.
    if (!audio.device) return;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(audio.context);
    alcCloseDevice(audio.device);
    audio.context = nullptr;
    audio.device = nullptr;
    TraceLog(LOG_INFO, "AUDIO: Device closed");
}

bool IsAudioDeviceReady(void) { return audio.context != nullptr; }

Sound LoadSound(const char *fileName)
{
    Sound sound{};
    if (!fileName) {
        TraceLog(LOG_WARNING, "SOUND: No file name given");
        return sound;
    }
    std::vector<int16_t> samples;
    int channels = 0, rate = 0;
    if (!rlp::DecodeSoundFile(fileName, samples, channels, rate)) return sound;

    auto record = std::make_unique<rAudioBuffer>();
    record->fileName = fileName;
    if (audio.context && !Upload(*record, samples, channels, rate)) {
        TraceLog(LOG_WARNING, "SOUND: [%s] The audio device refused its samples", fileName);
        return sound;
    }
    sound.stream.buffer = record.release();
    sound.stream.sampleRate = static_cast<unsigned>(rate);
    sound.stream.sampleSize = 16;
    sound.stream.channels = static_cast<unsigned>(channels);
    sound.frameCount = static_cast<unsigned>(samples.size() / channels);
    TraceLog(LOG_INFO, "SOUND: [%s] Loaded (%u Hz, %u bit, %s, %u frames)", fileName, sound.stream.sampleRate,
             sound.stream.sampleSize, channels == 2 ? "stereo" : "mono", sound.frameCount);
    return sound;
}

bool IsSoundReady(Sound sound)
{
    return sound.stream.buffer && sound.frameCount > 0 && sound.stream.sampleRate > 0 && sound.stream.channels > 0;
}

void UnloadSound(Sound sound)
{
    std::unique_ptr<rAudioBuffer> record(sound.stream.buffer);
    if (record && audio.context) ReleaseVoice(*record);
}

// One voice per sound: playing it again restarts it rather than layering a copy.
void PlaySound(Sound sound)
{
    if (!sound.stream.buffer) return;
    Trace(pt::Call::PlaySound, sound);
    if (ALuint source = Voice(sound)) {
        alSourceRewind(source);
        alSourcePlay(source);
    }
}

void StopSound(Sound sound)
{
    if (!sound.stream.buffer) return;
    Trace(pt::Call::StopSound, sound);
    if (ALuint source = Voice(sound)) alSourceStop(source);
}

bool IsSoundPlaying(Sound sound)
{
    ALint state = AL_STOPPED;
    if (ALuint source = Voice(sound)) alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void SetSoundVolume(Sound sound, float volume)
{
    if (ALuint source = Voice(sound)) alSourcef(source, AL_GAIN, volume);
}
