// Colour markup printing: the door's one routine for printing text.
//
// A pair of marker characters around a word prints it in the marker's colour:
//   @ 11   ^ 12   | 13   { 14   } 15   ~ 9   ` 10
// "*" just before the opening marker gives the dim colour (minus 8), "%"
// makes it blink, "%*" or "*%" both. A marker without a partner later in the
// text prints as itself.
#pragma once

#include <string>
#include <string_view>

#include "doorkit/door.h"

namespace galeview::doorkit {

// The ten arguments that follow the text, in their fixed order.
struct MarkupArgs {
    int fg = 15;          // base foreground 0-15
    int bg = 0;           // base background 0-7
    int blink = 0;        // nonzero: the base-coloured text blinks
    int bell = 0;         // nonzero: the caller also gets a bell after the text
    int row = 0;          // nonzero: print at this row; 0 keeps CursorRow
    int col = 0;          // nonzero: print at this column; 0 keeps CursorCol
    int newline = 0;      // nonzero: NewLines(1) afterwards
    int centre = 0;       // 1: centre on the 80-column line
    int caseChange = 0;   // 1: upper case, -1: lower case (written back to text)
    int markup = 1;       // nonzero: interpret colour markup
};

// Prints text with the arguments on both channels and moves the cursor state.
// A case change is written back to text. Clears MarkupOff.
void PrintMarkup(Door& d, std::string& text, const MarkupArgs& a);
// The same for a text the caller does not keep.
void PrintMarkup(Door& d, std::string_view text, const MarkupArgs& a);

// The two forms of a text that PrintMarkup works out before printing:
// coloured is the text in its colour sequences with the marked parts
// coloured, plain is what shows without colour (modifiers and paired markers
// removed; its length is how far the cursor moves).
struct MarkupForms {
    std::string coloured;
    std::string plain;
};
// markupOff: markers are not coloured (as with MarkupOff set), though the
// modifiers still leave the plain form.
MarkupForms RenderMarkup(const Door& d, std::string_view text, const MarkupArgs& a, bool markupOff);

}  // namespace galeview::doorkit
