// The further-images page, with an image set into a gap of a line by exclusive-or, and the
// closing page with its two-column list of programs.
#include "script/tutorial.hpp"

namespace korvanel::script {

// Draws over the frame PageSixOpening has just made and needs P11Block, which PageFive loads as
// its last step. It returns without a pause; the wait is in the NewPage call that follows in Run.
void Tutorial::PageSix() {
  PrintAt(5, LeftCol, "If there are other images to display, repeat the steps:", GreyOnBlack);
  PrintAt(6, LeftCol, "     (1) Dimension another array name for the next image.", GreyOnBlack);
  PrintAt(7, LeftCol, "         Request BASIC to find space and BLOAD the next", GreyOnBlack);
  PrintAt(8, LeftCol, "         image filename into it's array.", GreyOnBlack);
  PrintAt(9, LeftCol, "     (2) PUT the contents of the new array on the screen", GreyOnBlack);
  PrintAt(10, LeftCol, "         at the exact (X,Y) location you wish.  Here is", GreyOnBlack);
  // From column 14 the 30 characters before the gap reach column 43, so the gap is columns 44 to
  // 48, x 344 to 383 at 8 pixels a column. That leaves 35 pixels from x 349; rewording the line
  // moves the gap but not the picture.
  PrintAt(11, LeftCol, "         Array P11 squeezed in     at (349, 146).", GreyOnBlack);
  // Into the five-space gap of row 11; over black it shows as stored.
  PutBlock(349, 146, P11Block, PutXor);
  // Row 12 stays empty because the picture hangs below its line: 22 pixel rows from y 146 end at
  // 167, and row 13 starts at 168.
  PrintAt(13, LeftCol, "There are only a few rules: ", GreyOnBlack);
  PrintAt(14, LeftCol, "      o  At the top of the program use a SCREEN Statement", GreyOnBlack);
  PrintAt(15, LeftCol, "         for graphics.  SCREEN 9 for EGA/VGA; 12 for VGA.", GreyOnBlack);
  PrintAt(16, LeftCol, "      o  The two lines, DEF SEG and BLOAD must be kept", GreyOnBlack);
  PrintAt(17, LeftCol, "         together.  DO NOT put anything between those lines.", GreyOnBlack);
  PrintAt(18, LeftCol, "      o  The image must be PUT where it does not spill off", GreyOnBlack);
  PrintAt(19, LeftCol, "         the side or bottom of the screen.", GreyOnBlack);
  PrintAt(21, LeftCol, "You are now on your way to be a BASIC graphics expert.", GreyOnBlack);
  PrintAt(23, LeftCol, "Press any key", RedOnBlack);
}

void Tutorial::PageSeven() {
  PrintAt(6, LeftCol, "BASIC Statements used:", GreyOnBlack);
  // Column 19 is LeftCol's 14 plus an indent of 5, as a fixed number: changing LeftCol moves the
  // headings but not the list.
  PrintAt(8, 19, "SCREEN,  DIM,  BLOAD,  PUT,  VARSEG,  VARPTR", WhiteOnBlack);
  PrintAt(10, LeftCol, "For BLOAD examples and help with graphic conversion to", GreyOnBlack);
  PrintAt(11, LeftCol, "BSAVE/BLOAD format, look for these programs:", GreyOnBlack);
  // Names padded to ten cells, so the descriptions line up in column 29.
  PrintAt(13, 19, "TALVIRIN  ", WhiteOnBlack);
  PrintAt(13, 29, "- Makes BSAVEd graphic clips from PCX.", GreyOnBlack);
  PrintAt(14, 19, "QUENDOR   ", WhiteOnBlack);
  PrintAt(14, 29, "- Converts Windows BitMaps to BSAVEd.", GreyOnBlack);
  PrintAt(15, 19, "MIRVALE   ", WhiteOnBlack);
  PrintAt(15, 29, "- Converts Windows Icons to BSAVEd.", GreyOnBlack);
  // A short name needs no padding here, since the description's own call sets column 29.
  PrintAt(16, 19, " ZU", WhiteOnBlack);
  PrintAt(16, 29, "- Viewer for any BSAVEd graphic clip.", GreyOnBlack);
  PrintAt(17, 19, "PELOMARE  ", WhiteOnBlack);
  PrintAt(17, 29, "- Great one page Graphics/Text example.", GreyOnBlack);
  PrintAt(18, 19, "FRUX", WhiteOnBlack);
  PrintAt(18, 29, "- Animation with BLOAD and PUT.  Source code.", GreyOnBlack);
  PrintAt(20, LeftCol, "All are written in QuickBASIC and use graphic BLOADing to", GreyOnBlack);
  PrintAt(21, LeftCol, "improve appearance and utility.  The clip art is reusable.", GreyOnBlack);
  // Run waits for this key itself, then clears the screen and ends the program.
  PrintAt(23, LeftCol, "Press any key", RedOnBlack);
}

}  // namespace korvanel::script
