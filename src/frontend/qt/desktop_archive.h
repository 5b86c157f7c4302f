#pragma once
// Game images inside archives for the desktop program: "archive|member" paths and whole
// archives, with the member chooser when several members could be the game.
#include <functional>
#include <string>

class QWidget;

// Sets up the temporary folder the members are extracted to, and removes what an earlier run
// left there.
void DesktopArchive_Start();
// The path the loader reads (physical) and the one the user sees and the recent list keeps
// (logical: "archive|member"); a plain file is both. False with why set when nothing can be
// loaded (also when the chooser is cancelled: why is then empty). The window's events go on
// meanwhile; quitting (if given) true gives up the wait.
bool DesktopArchive_Resolve(QWidget* parent, const std::string& given, std::string& logical,
                            std::string& physical, std::string& why,
                            const std::function<bool()>& quitting = nullptr);
// An extraction given up at a quit is still running: the program ends without its static
// destructors, which the worker may still use.
bool DesktopArchive_Busy();
