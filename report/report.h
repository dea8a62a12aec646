// The report of a calculation: the lines of the three panels and the loop that
// appends them. The window's Calculate and the command-line program both use
// this engine, so their texts cannot drift apart.
//
//   Memo1: "Корни уравнения W=h*ctg(W*L)"       Memo2: "Абсолютные погрешности:"
//          "h=1    L=1"                          "d(1)=8.97719398817998E-17"
//          "W(1)=0.86033358901938"        Memo3: "Относитенльные погрешности:"
//                                                "f(1)=1.04344...E-16"
// All texts are Windows-1251 bytes; numbers go through RealToText and
// IntegerToText with the current decimal separator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "panel_text.h"
#include "root_finder.h"

namespace ctg {

// The three panels of a report, in file order.
struct ReportPanels {
    PanelText& memo1;  // roots
    PanelText& memo2;  // absolute errors
    PanelText& memo3;  // relative errors
};

// The report lines (Windows-1251).
std::string RootsHeaderLine();                        // "Корни уравнения W=h*ctg(W*L)"
std::string ParametersLine(double h, double L);       // "h=" h "    L=" L
std::string AbsoluteErrorsHeaderLine();               // "Абсолютные погрешности:"
std::string RelativeErrorsHeaderLine();               // "Относитенльные погрешности:"
std::string RootLine(int32_t k, double root);                      // "W(" k ")=" W
std::string AbsoluteErrorLine(int32_t k, double absoluteError);    // "d(" k ")=" d
std::string RelativeErrorLine(int32_t k, Extended relativeError);  // "f(" k ")=" f

// Appends the two header lines of Memo1, then the header of Memo2, then that
// of Memo3.
void AppendHeaderLines(const ReportPanels& panels, double h, double L);

// Appends the three lines of root k, in the order Memo1, Memo2, Memo3.
void AppendRootLines(const ReportPanels& panels, int32_t k, const RootResult& result);

// For k = 1 ... K (none when K <= 0): FindRoot, then the three lines of root k,
// then afterRoot(k) if given. A failure at root k propagates and leaves the
// lines of roots 1 ... k-1.
void AppendRootLoop(const ReportPanels& panels, double h, double L, int32_t K,
                    const std::function<void(int32_t k)>& afterRoot = {});

// "h" + edit1Text + "L" + edit2Text + ".txt", the field texts character for
// character (Windows-1251).
std::string ResultsFileName(std::string_view edit1Text, std::string_view edit2Text);

// Writes Memo1's text, CR LF, Memo2's, CR LF, Memo3's, CR LF to the file `name`
// (Windows-1251, resolved against the current directory; converted to UTF-8 for
// the file system), created or emptied. Fails with InOutError.
void WriteResultsFile(std::string_view name, const ReportPanels& panels);

}  // namespace ctg
