// The title page: the title line over the headline, what the program is and who made it, and
// the prompt at the left margin. No frame.
#include "script/tutorial.hpp"

namespace korvanel::script {

void Tutorial::TitlePage() {
  Locate(7, 53);
  PrintText("This is a PRIMER for  ");
  PutBlock(416, 102, HeadlineBlock, PutPset);
  Locate(15, 53);
  PrintText("A learning program");
  Locate(16, 53);
  PrintText("in Public Domain");
  Locate(18, 53);
  PrintText("By the korvanel authors");
  Locate(19, 53);
  PrintText("27 Lantern Quay");
  Locate(20, 53);
  PrintText("Harrowmere, Fenshire");
  PrintAt(22, LeftCol, "Press any key", RedOnBlack);
}

}  // namespace korvanel::script
