// Naming a file that the player could not open.
#pragma once

#include <string>

// Empty when path opens for reading; otherwise where it was looked for and
// why it did not open ("/games/data/rot.cwk: No such file or directory").
std::string FileOpenProblem(const std::string& path);
