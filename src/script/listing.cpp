// The listing page: the four program lines that load and place the headline, then four
// highlight steps. Each step writes pieces of the listing again, at their own places and
// with their own characters, in a bright colour and draws a callout; the next step writes
// them back in light grey. The callouts stay and pile up.
#include "script/tutorial.hpp"

namespace korvanel::script {

void Tutorial::PageFive() {
  PrintAt(5, 13, "BASIC PROGRAM LANGUAGE", GreyOnBlack);
  PrintAt(6, LeftCol, "These statements can be copied into your program literally.", GreyOnBlack);
  PrintAt(7, LeftCol, "In this instance, KORVANEL.BAX is the Image file.", GreyOnBlack);
  PrintAt(9, LeftCol, " DIM KRV%(1546)              '(1) An array is named to hold the",
          GreyOnBlack);
  PrintAt(10, LeftCol, "       .                     '    image. It's dimension is one",
          GreyOnBlack);
  PrintAt(11, LeftCol, "       .                     '    half the Bytes in the image.",
          GreyOnBlack);
  PrintAt(12, LeftCol, "       . ", GreyOnBlack);
  PrintAt(13, LeftCol, "       . ", GreyOnBlack);
  PrintAt(14, LeftCol, "       .                     '    BASIC finds a safe place and",
          GreyOnBlack);
  PrintAt(15, LeftCol, " DEF SEG = VARSEG(KRV%(0))   '    loads the file to the array.",
          GreyOnBlack);
  // The load line holds quotation marks, so it is built at the cursor.
  Locate(16, 15);
  PrintText("BLOAD ", false);
  PrintText("\"", false);
  PrintText("KORVANEL.BAX", false);
  PrintText("\"", false);
  PrintText(", VARPTR(KRV%(0))");
  PrintAt(17, LeftCol, "       .", GreyOnBlack);
  PrintAt(18, LeftCol, "       .", GreyOnBlack);
  PrintAt(19, LeftCol, "       .", GreyOnBlack);
  PrintAt(20, LeftCol, "       .", GreyOnBlack);
  PrintAt(21, LeftCol, " PUT(82, 3),KRV%, PSET       '(2) Put the contents of array KRV%",
          GreyOnBlack);
  PrintAt(22, LeftCol, "                             '    on screen, starting at (82, 3)",
          GreyOnBlack);
  PrintAt(23, LeftCol, "                             '    or any legal X, Y coordinates.",
          GreyOnBlack);
  PrintAt(23, LeftCol, "Press any key", RedOnBlack);
  WaitKey();

  // 1: the array name, in all four lines.
  FillBox(270, 100, 570, 180, Red);
  DrawBox(270, 100, 570, 180, White);
  PrintAt(9, 37, "The program uses the array name", GreyOnRed);
  PrintAt(10, 37, "KRV% to identify the graphic", GreyOnRed);
  PrintAt(11, 37, "image.  Note that KRV% is used", GreyOnRed);
  PrintAt(12, 37, "in each of the four program lines.", GreyOnRed);
  PrintAt(9, 19, "KRV%", LightRedOnBlack);
  PrintAt(15, 32, "KRV%", LightRedOnBlack);
  PrintAt(16, 44, "KRV%", LightRedOnBlack);
  PrintAt(21, 26, "KRV%", LightRedOnBlack);
  WaitKey();

  // 2: the dimension.
  PrintAt(9, 19, "KRV%", GreyOnBlack);
  PrintAt(15, 32, "KRV%", GreyOnBlack);
  PrintAt(16, 44, "KRV%", GreyOnBlack);
  PrintAt(21, 26, "KRV%", GreyOnBlack);
  PrintAt(9, 23, "(1546)", LightCyanOnBlack);
  FillBox(236, 131, 475, 177, Cyan);
  DrawBox(236, 131, 475, 177, White);
  PrintAt(11, 33, "Array dimension is 1/2 the ", BlackOnCyan);
  PrintAt(12, 33, "KORVANEL image file bytes.", BlackOnCyan);
  WaitKey();

  // 3: the file name, quotation marks included, through the print colour.
  PrintAt(9, 23, "(1546)", GreyOnBlack);
  FillBox(252, 148, 467, 185, Green);
  DrawBox(252, 148, 467, 185, White);
  PrintAt(12, 35, "The Image file name is", BlackOnGreen);
  PrintAt(13, 35, "only needed once.", BlackOnGreen);
  SetColour(10);
  Locate(16, 21);
  PrintText("\"", false);
  PrintText("KORVANEL.BAX", false);
  PrintText("\"", false);
  WaitKey();

  // 4: the place of the put; it stays white to the end of the page.
  SetColour(7);
  Locate(16, 21);
  PrintText("\"", false);
  PrintText("KORVANEL.BAX", false);
  PrintText("\"", false);
  DrawBox(211, 231, 549, 270, White);
  DrawBox(212, 232, 548, 269, White);
  PrintAt(18, 30, "PUT coordinates position the top left", GreyOnBlack);
  PrintAt(19, 30, "corner of the image for video display.", GreyOnBlack);
  SetColour(15);
  Locate(21, 15);
  PrintText("PUT(82, 3)");
  // The next page's image is read here, before the wait that leads to it.
  LoadImageFile("p11.bax", P11Block);
}

}  // namespace korvanel::script
