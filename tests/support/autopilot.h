// A small autopilot that plays the game through the test facility: it reads
// the crawler and the obstacle field and decides which keys each head holds in
// the next pass. Good enough to pass walls, barriers, pits and bars for
// minutes; not a perfect player.
#pragma once

#include <vector>

class Game;

namespace test {

// Appends the keys to hold during the next pass of a running game, which will
// advance by `dt`. Jumps are pressed for one pass only, so each is a fresh press.
void AutopilotKeys(const Game &game, float dt, std::vector<int> &keys);

// Keeps the game playing for as long as it is asked: Enter on the title screen,
// the autopilot in a run and R after one.
void KeepPlaying(const Game &game, float dt, std::vector<int> &keys);

// Initialises the game and leaves it playing on its own: no frame cap, every
// pass `dt` long, the keys from KeepPlaying. Run from where assets/ is.
void StartPlaying(Game &game, float dt);

}   // namespace test
