#include "report.h"

#include "number_text.h"

namespace ctg {

namespace {

// The report literals, Windows-1251 bytes. The Cyrillic words are split off
// from what follows them so that no hex escape runs into a following letter.
constexpr std::string_view kRootsHeader =
    "\xCA\xEE\xF0\xED\xE8" " " "\xF3\xF0\xE0\xE2\xED\xE5\xED\xE8\xFF" " W=h*ctg(W*L)";
constexpr std::string_view kAbsoluteErrorsHeader =
    "\xC0\xE1\xF1\xEE\xEB\xFE\xF2\xED\xFB\xE5" " " "\xEF\xEE\xE3\xF0\xE5\xF8\xED\xEE\xF1\xF2\xE8" ":";
// The misspelt word is the system's own text; stored results files carry it.
constexpr std::string_view kRelativeErrorsHeader =
    "\xCE\xF2\xED\xEE\xF1\xE8\xF2\xE5\xED\xEB\xFC\xED\xFB\xE5" " " "\xEF\xEE\xE3\xF0\xE5\xF8\xED\xEE\xF1\xF2\xE8" ":";

static_assert(kRootsHeader.size() == 28);
static_assert(kAbsoluteErrorsHeader.size() == 23);
static_assert(kRelativeErrorsHeader.size() == 27);

// A per-root line: prefix, the text of k, ")=", the text of the value.
// Written into a buffer on the stack, so a line costs no allocation.
class PerRootLine {
    static constexpr int kPrefixSize = 2;  // "W(", "d(", "f("

public:
    PerRootLine(const char (&prefix)[kPrefixSize + 1], int32_t k, Extended value) {
        char* p = buffer_;
        for (int i = 0; i < kPrefixSize; ++i) *p++ = prefix[i];
        p = WriteIntegerText(p, k);
        *p++ = ')';
        *p++ = '=';
        end_ = WriteRealText(p, value);
    }
    std::string_view View() const { return {buffer_, static_cast<size_t>(end_ - buffer_)}; }
    std::string Text() const { return std::string(View()); }

private:
    char buffer_[kPrefixSize + kIntegerTextCapacity + 2 + kRealTextCapacity];
    char* end_;
};

}  // namespace

std::string RootsHeaderLine() { return std::string(kRootsHeader); }

std::string ParametersLine(double h, double L) {
    // Rendered from the stored doubles, not from the typed texts: 1.50 shows as 1.5.
    std::string line = "h=";
    line += RealToText(h);
    line += "    L=";
    line += RealToText(L);
    return line;
}

std::string AbsoluteErrorsHeaderLine() { return std::string(kAbsoluteErrorsHeader); }

std::string RelativeErrorsHeaderLine() { return std::string(kRelativeErrorsHeader); }

std::string RootLine(int32_t k, double root) { return PerRootLine("W(", k, root).Text(); }

std::string AbsoluteErrorLine(int32_t k, double absoluteError) {
    return PerRootLine("d(", k, absoluteError).Text();
}

std::string RelativeErrorLine(int32_t k, Extended relativeError) {
    return PerRootLine("f(", k, relativeError).Text();
}

void AppendHeaderLines(const ReportPanels& panels, double h, double L) {
    panels.memo1.AppendLine(kRootsHeader);
    panels.memo1.AppendLine(ParametersLine(h, L));
    panels.memo2.AppendLine(kAbsoluteErrorsHeader);
    panels.memo3.AppendLine(kRelativeErrorsHeader);
}

void AppendRootLines(const ReportPanels& panels, int32_t k, const RootResult& result) {
    panels.memo1.AppendLine(PerRootLine("W(", k, result.root).View());
    panels.memo2.AppendLine(PerRootLine("d(", k, result.absoluteError).View());
    panels.memo3.AppendLine(PerRootLine("f(", k, result.relativeError).View());
}

void AppendRootLoop(const ReportPanels& panels, double h, double L, int32_t K,
                    const std::function<void(int32_t k)>& afterRoot) {
    // k never passes K, so k + 1 cannot overflow even for K = 2147483647.
    for (int32_t k = 1; k <= K; ++k) {
        const RootResult result = FindRoot(k, h, L);
        AppendRootLines(panels, k, result);
        if (afterRoot) afterRoot(k);
        if (k == K) break;
    }
}

std::string ResultsFileName(std::string_view edit1Text, std::string_view edit2Text) {
    std::string name = "h";
    name += edit1Text;
    name += "L";
    name += edit2Text;
    name += ".txt";
    return name;
}

}  // namespace ctg
