#pragma once
// Game images inside archives: "games.zip|game.nds", "games.zip" (its one candidate), nested too.
#include <string>

// Deletes what an earlier run left in the temporary folder and this run's files at exit.
void GameArchive_StartTemporaryFiles();
// The file to load (a temporary copy for an archive member) and the name the game goes by;
// false with why set, a sentence to follow "cannot load '<given>': ".
bool GameArchive_Resolve(const std::string& given, std::string& logical, std::string& physical,
                         std::string& why);
