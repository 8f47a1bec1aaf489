/*
 * Owns the one Game object and returns PlayGame's result as exit code.
 */
#include "game/game.h"

int main()
{
    Game game;
    return PlayGame(game);
}
