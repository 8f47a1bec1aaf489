// The five sound effects, program-wide, and the audio device's lifetime.
#pragma once

#include "raylib.h"

extern Sound jumpSound;
extern Sound slideSound;
extern Sound hitSound;
extern Sound startSound;
extern Sound scoreSound;

void LoadSounds();   // opens the audio device, then loads the five files
void UnloadSounds();   // releases the five sounds, then closes the device

void PlayJumpSound();
void PlaySlideSound();
void PlayHitSound();
void PlayStartSound();
void PlayScoreSound();
