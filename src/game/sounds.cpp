#include "game/sounds.h"

#include <string>

Sound jumpSound{};
Sound slideSound{};
Sound hitSound{};
Sound startSound{};
Sound scoreSound{};

namespace {

// assets/sounds/ under the working directory when it is there: a build run from
// the repository root, and the web page, whose packed data has it. Otherwise
// the installed sounds, found from the program's own folder
// (VORLINGO_DATA_FROM_PROGRAM, set by the build from the install layout), so
// that the game starts from any folder, and from a package unpacked anywhere.

std::string SoundFolder()
{
    const std::string here = "assets/sounds/";
    if (DirectoryExists(here.c_str())) return here;
    const std::string installed = std::string(GetApplicationDirectory()) + VORLINGO_DATA_FROM_PROGRAM "/sounds/";
    return DirectoryExists(installed.c_str()) ? installed : here;
}

}   // namespace

// A file that fails to load leaves an empty Sound, which plays as silence.
void LoadSounds()
{
    InitAudioDevice();
    const std::string folder = SoundFolder();
    jumpSound = LoadSound((folder + "jump.wav").c_str());
    slideSound = LoadSound((folder + "slide.wav").c_str());
    hitSound = LoadSound((folder + "hit.wav").c_str());
    startSound = LoadSound((folder + "start.wav").c_str());
    scoreSound = LoadSound((folder + "score.wav").c_str());
}

void UnloadSounds()
{
    UnloadSound(jumpSound);
    UnloadSound(slideSound);
    UnloadSound(hitSound);
    UnloadSound(startSound);
    UnloadSound(scoreSound);
    CloseAudioDevice();
}

void PlayJumpSound() { PlaySound(jumpSound); }
void PlaySlideSound() { PlaySound(slideSound); }
void PlayHitSound() { PlaySound(hitSound); }
void PlayStartSound() { PlaySound(startSound); }
void PlayScoreSound() { PlaySound(scoreSound); }
