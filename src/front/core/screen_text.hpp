// The screen's text, for people who read it rather than see it and for runs that are read or
// searched later: line by line in reading order, in UTF-8. In text mode the cells; in the
// graphics mode what the program wrote there, with each picture named by its file
// ("picture KORVANEL.BAX") where it begins: on the text row its upper part is on (the row
// that holds the point half a cell below its top), at the column of its left edge. A cell
// whose character is drawn in its background's colour reads as a blank.
#pragma once

#include <string>
#include <vector>

#include "pc/host.hpp"

namespace korvanel::front {

// One line for each row of the screen, down to the last that holds anything; each as the
// row lays it out (its blanks at the left kept), without blanks at the end.
std::vector<std::string> ScreenLines(const pc::ScreenView& view);

// The lines, each ended by a newline: what `--shots DIR` writes in DIR/NN.txt.
std::string ScreenText(const pc::ScreenView& view);

}  // namespace korvanel::front
