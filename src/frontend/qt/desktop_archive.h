#pragma once
// Game images inside archives for the desktop program: "archive|member" paths and whole
// archives, with the member chooser when several members could be the game.
#include <string>

class QWidget;

// Sets up the temporary folder the members are extracted to, and removes what an earlier run
// left there.
void DesktopArchive_Start();
// The path the loader reads (physical) and the one the user sees and the recent list keeps
// (logical: "archive|member"); a plain file is both. False with why set when nothing can be
// loaded (also when the chooser is cancelled: why is then empty).
bool DesktopArchive_Resolve(QWidget* parent, const std::string& given, std::string& logical,
                            std::string& physical, std::string& why);
