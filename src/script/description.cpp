// The description page: the two hops from disk to screen, then the second hop shown live,
// the headline moved from the top of the page into the red box.
#include "script/tutorial.hpp"

namespace korvanel::script {

void Tutorial::PageFour() {
  // A blank strip of the top band, taken before anything is written below the frame: black
  // with the frame's top edge on row 27. Put over the headline, it wipes it.
  GetBlock(282, 0, 169, 34, SavedAreaBlock);
  PrintAt(4, 13, "DESCRIPTION", GreyOnBlack);
  Locate(5, 14);
  PrintText("The image will be ", false);
  PrintText("\"", false);
  PrintText("PUT", false);
  PrintText("\"", false);
  PrintText(" on screen.");
  PrintAt(6, LeftCol, "The destination is reached in two hops;  from disk to", GreyOnBlack);
  PrintAt(7, LeftCol, "memory then from memory to a place you choose, on screen.", GreyOnBlack);
  PrintAt(9, LeftCol, "The program makes the two hops like this:", GreyOnBlack);
  PrintAt(11, LeftCol, "   1.   Name an array to recieve the image in memory.", GreyOnBlack);
  PrintAt(12, LeftCol, "        Tell BASIC to locate a safe place for the", GreyOnBlack);
  PrintAt(13, LeftCol, "        array and BLOAD the image into it.", GreyOnBlack);
  PrintAt(15, LeftCol, "   2.   PUT the image (the array) on the screen.", GreyOnBlack);
  PrintAt(17, LeftCol, "The PUT Statement can display the headline word down", GreyOnBlack);
  PrintAt(18, LeftCol, "here as easily as the top of the", GreyOnBlack);
  PrintAt(19, LeftCol, "page or elsewhere.  The white dot", GreyOnBlack);
  PrintAt(20, LeftCol, "is at PUT coordinates (380,245).", GreyOnBlack);
  DrawBox(377, 242, 550, 280, Red);
  FillBox(375, 240, 379, 244, White);
  PrintAt(19, 52, "Press any key", RedOnBlack);
  WaitKey();
  PutBlock(82, 0, SavedAreaBlock, PutPset);
  PutBlock(380, 245, HeadlineBlock, PutPset);
  PrintAt(22, LeftCol, "Press any key", RedOnBlack);
}

}  // namespace korvanel::script
