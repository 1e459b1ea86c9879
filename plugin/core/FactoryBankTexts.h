#pragma once

// The three factory banks, each a complete bank file: one line of plain ASCII JSON with no line
// break at its end. Constant-initialised, so they can be read from any thread at any time.
extern const char artistBankText[];       // "Tavish Orrin", 25 programs
extern const char secondArtistBankText[]; // "Rowan Kestell", 7 programs
extern const char vendorBankText[];       // "Orvo Duvaz", 13 programs
