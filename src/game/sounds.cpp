#include "game/sounds.h"

Sound jumpSound{};
Sound slideSound{};
Sound hitSound{};
Sound startSound{};
Sound scoreSound{};

// A file that fails to load leaves an empty Sound, which plays as silence.
void LoadSounds()
{
    InitAudioDevice();
    jumpSound = LoadSound("assets/sounds/jump.wav");
    slideSound = LoadSound("assets/sounds/slide.wav");
    hitSound = LoadSound("assets/sounds/hit.wav");
    startSound = LoadSound("assets/sounds/start.wav");
    scoreSound = LoadSound("assets/sounds/score.wav");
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
