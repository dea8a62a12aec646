// The decimal separator: one single-byte (Windows-1251) character, process-wide,
// read by ParseReal and RealToText at every call and by the window's key
// filters at every key press. It is replaced only between two calculations
// (start-up, a change of the user's regional settings, or a command-line
// option), never while one runs, so it needs no lock.
#pragma once

namespace ctg {

// The current separator ("." until something sets it).
char DecimalSeparator();

// Makes c the separator.
void SetDecimalSeparator(char c);

}  // namespace ctg
