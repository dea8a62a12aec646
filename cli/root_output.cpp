#include "root_output.h"

#include <charconv>
#include <stdexcept>

#include "decimal_digits.h"

namespace ctg {

namespace {

template <typename T>
void AppendNumber(std::string& out, T value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The extended value's text is std::to_chars's, made by the fast digits
// (std::to_chars itself costs about a microsecond for an extended value).
void AppendNumber(std::string& out, Extended value) {
    char buffer[kShortestTextCapacity];
    out.append(buffer, AppendShortestText(buffer, value));
}

}  // namespace

void AppendShortest(std::string& out, double value) { AppendNumber(out, value); }

void AppendShortest(std::string& out, Extended value) { AppendNumber(out, value); }

void AppendCsvRow(std::string& out, int32_t k, const RootResult& result) {
    AppendNumber(out, k);
    out.push_back(',');
    AppendNumber(out, result.root);
    out.push_back(',');
    AppendNumber(out, result.absoluteError);
    out.push_back(',');
    AppendNumber(out, result.relativeError);
    out.push_back('\n');
}

void AppendJsonRow(std::string& out, int32_t k, const RootResult& result) {
    out.append(k == 1 ? "\n{\"k\":" : ",\n{\"k\":");
    AppendNumber(out, k);
    out.append(",\"root\":");
    AppendNumber(out, result.root);
    out.append(",\"absoluteError\":");
    AppendNumber(out, result.absoluteError);
    out.append(",\"relativeError\":");
    AppendNumber(out, result.relativeError);
    out.push_back('}');
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (b < 0x20) {
            out.append("\\u00");
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// Memo1 of the command-line program: its lines go to standard output as they
// come (in the report format) and, for the results file, into a kept copy.
class RootOutput::Memo1Panel final : public PanelText {
public:
    Memo1Panel(FdWriter* out, SpoolPanel* kept) : out_(out), kept_(kept) {}

    void AppendLine(std::string_view line) override {
        // Memo1 starts empty and only receives whole lines, so each one ends
        // with CR LF.
        AppendLines(std::string(line) + "\r\n");
    }

    void AppendLines(std::string_view lines) {
        if (out_) out_->WriteCp1251(lines);
        if (kept_) kept_->AppendLines(lines);
    }

    std::string Text() const override {
        if (!kept_) throw std::logic_error("Memo1 of the command-line program keeps no text");
        return kept_->Text();
    }

private:
    FdWriter* out_;
    SpoolPanel* kept_;
};

// The buffers of one block slot.
class RootOutput::Work final : public BlockWork {
public:
    explicit Work(RootOutput& owner) : owner_(owner) {}

    void Prepare(const RootBlock& block) override {
        text_.clear();
        for (std::string& lines : memoLines_) lines.clear();
        int64_t k = block.firstK;
        for (const RootResult& result : block.results) {
            const auto k32 = static_cast<int32_t>(k++);
            if (owner_.format_ == OutputFormat::Csv) AppendCsvRow(text_, k32, result);
            if (owner_.format_ == OutputFormat::Json) AppendJsonRow(text_, k32, result);
            if (owner_.report_) {
                // The same lines as AppendRootLines puts into the window's panels.
                memoLines_[0].append(RootLine(k32, result.root)).append("\r\n");
                memoLines_[1].append(AbsoluteErrorLine(k32, result.absoluteError)).append("\r\n");
                memoLines_[2].append(RelativeErrorLine(k32, result.relativeError)).append("\r\n");
            }
        }
    }

    void Deliver(const RootBlock& block) override {
        if (owner_.format_ != OutputFormat::Report) owner_.out_.Write(text_);
        if (owner_.report_) {
            static_cast<Memo1Panel&>(*owner_.memo1_).AppendLines(memoLines_[0]);
            owner_.memo2_.AppendLines(memoLines_[1]);
            owner_.memo3_.AppendLines(memoLines_[2]);
        }
        if (owner_.afterBlock_)
            owner_.afterBlock_(static_cast<int32_t>(block.firstK + static_cast<int64_t>(block.results.size()) - 1));
    }

private:
    RootOutput& owner_;
    std::string text_;
    std::string memoLines_[3];
};

RootOutput::RootOutput(FdWriter& out, OutputFormat format, bool keepReport, std::size_t spoolMemoryLimit)
    : out_(out),
      format_(format),
      keepReport_(keepReport),
      report_(format == OutputFormat::Report || keepReport),
      memo2_(spoolMemoryLimit),
      memo3_(spoolMemoryLimit) {
    if (keepReport_) memo1Kept_ = std::make_unique<SpoolPanel>(spoolMemoryLimit);
    memo1_ = std::make_unique<Memo1Panel>(format == OutputFormat::Report ? &out_ : nullptr, memo1Kept_.get());
}

void RootOutput::Begin(double h, double L, int32_t K) {
    if (report_) AppendHeaderLines(Panels(), h, L);
    if (format_ == OutputFormat::Csv) out_.Write(kCsvHeader);
    if (format_ == OutputFormat::Json) {
        std::string head = "{\"h\":";
        AppendShortest(head, h);
        head.append(",\"L\":");
        AppendShortest(head, L);
        head.append(",\"K\":");
        AppendNumber(head, K);
        head.append(",\"roots\":[");
        out_.Write(head);
    }
}

BlockWorkFactory RootOutput::MakeBlockWork() {
    return [this] { return std::make_unique<Work>(*this); };
}

void RootOutput::Finish(const std::string* failureMessage) {
    if (format_ == OutputFormat::Report) {
        // Memo1 has gone out already; the rest of the results file follows.
        out_.Write("\r\n");
        memo2_.CopyTo(out_);
        out_.Write("\r\n");
        memo3_.CopyTo(out_);
        out_.Write("\r\n");
    }
    if (format_ == OutputFormat::Json) {
        std::string tail = "\n]";
        if (failureMessage) {
            tail.append(",\"error\":");
            AppendJsonString(tail, *failureMessage);
        }
        tail.append("}\n");
        out_.Write(tail);
    }
    out_.Flush();
}

ReportPanels RootOutput::Panels() { return ReportPanels{*memo1_, memo2_, memo3_}; }

}  // namespace ctg
