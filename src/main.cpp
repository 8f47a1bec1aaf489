#include "game/game.h"

int main()
{
    Game game;
    game.Init();
    game.Run();
    game.Shutdown();
    return 0;
}
