// bax view: a block shown on the emulated PC's screen in a window, put as PUT puts it.
#pragma once

#include <filesystem>

namespace korvanel::bax {

// Shows the first block of the file centred on the 640 x 350 screen until a key is pressed
// or the window is closed. Throws Error when the file holds no block that fits the screen
// or no window can be opened.
void ViewInWindow(const std::filesystem::path& file);

}  // namespace korvanel::bax
